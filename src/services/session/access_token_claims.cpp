/*
 * Decodes the middle part of a three-part token into a JSON object and answers typed questions
 * about it. Reading either yields a complete object or nothing, so the accessors can rely on
 * having an object and need only check the claim they look up.
 */
#include "services/session/access_token_claims.h"

#include <QByteArray>

#include <cmath>
#include <limits>

std::optional<AccessTokenClaims> AccessTokenClaims::read(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    // Without the abort option Qt skips invalid characters and would return bytes from a damaged
    // token.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    std::optional<core::Json> claims = core::parseJson(*decoded);
    if (!claims || !claims->is_object())
        return std::nullopt;
    return AccessTokenClaims(std::move(*claims));
}

std::optional<qint64> AccessTokenClaims::expiresAtSeconds() const
{
    const auto it = _claims.find("exp");
    if (it == _claims.end() || !it->is_number())
        return std::nullopt;
    // An unsigned value beyond the qint64 maximum is held at that maximum; a plain conversion
    // would make it negative.
    if (it->is_number_integer())
        return it->is_number_unsigned() ? qint64(std::min<quint64>(it->get<quint64>(), quint64(std::numeric_limits<qint64>::max())))
                                        : it->get<qint64>();
    const double value = it->get<double>();
    // Infinite, NaN and huge values are turned away first, since converting a double that qint64
    // cannot hold is undefined.
    if (!std::isfinite(value) || std::abs(value) > 9.0e15)
        return std::nullopt;
    // Cutting goes towards zero: 1700000000.9 becomes 1700000000.
    return qint64(std::trunc(value));
}

std::optional<QString> AccessTokenClaims::text(std::string_view claim) const
{
    const auto it = _claims.find(claim);
    if (it == _claims.end() || !it->is_string())
        return std::nullopt;
    const QString value = QString::fromStdString(it->get<std::string>());
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

bool AccessTokenClaims::hasRole(const QString &role) const
{
    const auto it = _claims.find("role");
    if (it == _claims.end())
        return false;
    const std::string wanted = role.toStdString();
    if (it->is_string())
        return it->get<std::string>() == wanted;
    // Items of other types in the list are passed over and do not spoil a later match.
    if (it->is_array()) {
        for (const auto &item : *it)
            if (item.is_string() && item.get<std::string>() == wanted)
                return true;
    }
    return false;
}
