/*
 * Reads the payment link's state from JSON and turns its status into a Spanish label. Flags are
 * read leniently and text strictly, through small helpers that work on an object already checked
 * by fromJson().
 */
#include "models/account/mp_link_status.h"

#include "time/clinic_time.h"

namespace models {

namespace {

bool isTrue(const core::Json &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

std::optional<QString> text(const core::Json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw core::JsonTypeError::wrongKind(QString::fromLatin1(key), QStringLiteral("text"), *it);
    return QString::fromStdString(it->get<std::string>());
}

// Goes through text(), so a number here throws, while text that does not parse as a date merely
// leaves the instant unset.
std::optional<core::Instant> instant(const core::Json &json, const char *key)
{
    const std::optional<QString> value = text(json, key);
    if (!value)
        return std::nullopt;
    return ClinicTime::tryParseUtc(*value);
}

} // namespace

MpLinkStatus MpLinkStatus::fromJson(const core::Json &json)
{
    MpLinkStatus status;
    // A reply that is not an object, null included, counts as unlinked instead of throwing.
    if (!json.is_object())
        return status;
    status._isLinked = isTrue(json, "isLinked");
    status._status = text(json, "status");
    status._mpUserId = text(json, "mpUserId");
    status._accessExpiresAt = instant(json, "accessExpiresAt");
    status._revokedAt = instant(json, "revokedAt");
    status._isBusinessAccount = isTrue(json, "isBusinessAccount");
    status._canChangeCollectionMode = isTrue(json, "canChangeCollectionMode");
    status._collectorProfessionalId = text(json, "collectorProfessionalId");
    // Not kept, but a value that is not text makes the reply unreadable.
    text(json, "collectionMode");
    return status;
}

// Compares exactly, case included. An unset or unknown status matches none of the cases and reads
// "Sin vincular", even when isLinked() is true, since the flag is not consulted.
QString MpLinkStatus::statusLabel() const
{
    if (_status == QStringLiteral("Active"))
        return QStringLiteral("Activa");
    if (_status == QStringLiteral("ExpiringSoon"))
        return QStringLiteral("Por vencer");
    if (_status == QStringLiteral("Revoked"))
        return QStringLiteral("Revocada");
    if (_status == QStringLiteral("Error"))
        return QStringLiteral("Error");
    return QStringLiteral("Sin vincular");
}

} // namespace models
