#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QString>

#include <optional>

// The claims of the service's access token, read without any signature check:
// they only steer what the application shows (the server enforces roles). A
// token has readable claims when it has exactly three parts separated by "."
// and the second is unpadded base64url of UTF-8 JSON holding an object.
class APP_EXPORT AccessTokenClaims
{
public:
    static std::optional<AccessTokenClaims> read(const QString &token);

    // "exp" in whole seconds since 1970 (a fraction is cut off); nothing when it
    // is missing or not a number.
    std::optional<qint64> expiresAtSeconds() const;
    // The claim when it is a non-empty text.
    std::optional<QString> text(std::string_view claim) const;
    // "role" equals `role`, or is a list holding it.
    bool hasRole(const QString &role) const;

    const core::Json &json() const { return _claims; }

private:
    explicit AccessTokenClaims(core::Json claims) : _claims(std::move(claims)) {}

    core::Json _claims;
};
