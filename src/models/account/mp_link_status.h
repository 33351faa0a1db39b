#pragma once

#include "app_export.h"
#include "core/instant.h"
#include "core/json.h"

#include <QString>

#include <optional>

namespace models {

// The state of the therapist's Mercado Pago link as the server reports it.
// The default value is the unlinked state: nothing known, nothing linked.
class APP_EXPORT MpLinkStatus
{
public:
    MpLinkStatus() = default;

    // Booleans count only when they are the JSON true; instants that are
    // missing, empty or not dates are absent. A text key holding anything but
    // text or null (`collectionMode` included) throws core::JsonTypeError.
    static MpLinkStatus fromJson(const core::Json &json);

    bool isLinked() const { return _isLinked; }
    const std::optional<QString> &status() const { return _status; }
    const std::optional<QString> &mpUserId() const { return _mpUserId; }
    const std::optional<core::Instant> &accessExpiresAt() const { return _accessExpiresAt; }
    const std::optional<core::Instant> &revokedAt() const { return _revokedAt; }
    bool isBusinessAccount() const { return _isBusinessAccount; }
    bool canChangeCollectionMode() const { return _canChangeCollectionMode; }
    const std::optional<QString> &collectorProfessionalId() const { return _collectorProfessionalId; }

    bool isRevoked() const { return _status == QStringLiteral("Revoked"); }
    bool isExpiringSoon() const { return _status == QStringLiteral("ExpiringSoon"); }

    // "Activa", "Por vencer", "Revocada", "Error" or "Sin vincular".
    QString statusLabel() const;

    friend bool operator==(const MpLinkStatus &, const MpLinkStatus &) = default;

private:
    bool _isLinked = false;
    std::optional<QString> _status;
    std::optional<QString> _mpUserId;
    std::optional<core::Instant> _accessExpiresAt;
    std::optional<core::Instant> _revokedAt;
    bool _isBusinessAccount = false;
    bool _canChangeCollectionMode = false;
    std::optional<QString> _collectorProfessionalId;
};

} // namespace models
