#pragma once

// What the parts of AuthService share: readers of the token endpoint's
// answers and refusals, the route names and request flags, and the Firebase
// instance as a flow holds it across a suspension.

#include "core/async.h"
#include "core/http_failure.h"
#include "core/service_locator.h"
#include "firebase/firebase_app.h"
#include "firebase/firebase_auth.h"
#include "services/session/access_token_claims.h"
#include "services/session/auth_service.h"

#include <QString>

#include <optional>

namespace auth_internals {

using core::HttpFailure;


inline const QString kLoginRoute = QStringLiteral("/login-view");
inline const QString kRetriedExtra = QStringLiteral("retried");
inline const QString kSkipAuthExtra = QStringLiteral("skipAuth");

inline std::optional<QString> textAt(const std::optional<core::JsonDocument> &body, const char *key)
{
    if (!body || !body->is_object())
        return std::nullopt;
    const core::JsonValue value = body->root().member(key);
    if (!value.is_string())
        return std::nullopt;
    return value.text();
}

inline const std::optional<core::JsonDocument> &bodyOf(const HttpFailure &failure)
{
    static const std::optional<core::JsonDocument> none;
    return failure.response() ? failure.response()->body : none;
}

// The refusal says the refresh grant is no good: "invalid_grant" as the error of
// a map body, or as (part of) a text body.
inline bool isInvalidGrant(const HttpFailure &failure)
{
    const std::optional<core::JsonDocument> &body = bodyOf(failure);
    if (!body)
        return false;
    const core::JsonValue error = body->is_object() ? body->root().member("error") : body->root();
    return error.is_string() && error.utf8().find("invalid_grant") != std::string_view::npos;
}

inline bool _isRefreshTokenAlreadyRedeemed(const HttpFailure &failure)
{
    const std::optional<QString> description = textAt(bodyOf(failure), "error_description");
    return description && description->toLower().contains(QStringLiteral("already been redeemed"));
}

inline bool _isTherapistWebBlocked(const HttpFailure &failure)
{
    return textAt(bodyOf(failure), "error") == QStringLiteral("therapist_web_not_allowed");
}

inline FirebaseAuth *firebaseAuth()
{
    if (!FirebaseApp::exists() || !core::locator().isRegistered<FirebaseAuth>())
        return nullptr;
    return &core::locator().get<FirebaseAuth>();
}

// A Firebase instance looked up before a suspension. While a flow waits for a
// browser or the network the locator may replace or destroy it (sign-out of a
// test rig, the host's teardown); the flow then reads nullptr here instead of
// calling into freed memory.
class HeldFirebase
{
public:
    explicit HeldFirebase(FirebaseAuth *auth)
        : _auth(auth), _lifetime(auth ? auth->lifetime() : core::AliveToken::Guard(std::make_shared<bool>(false)))
    {
    }

    FirebaseAuth *get() const { return _lifetime ? _auth : nullptr; }

    // The instance, or the flow ends with `failureText` when it went away.
    FirebaseAuth &require(const QString &failureText) const
    {
        FirebaseAuth *auth = get();
        if (!auth)
            throw AuthFlowError(failureText);
        return *auth;
    }

private:
    FirebaseAuth *_auth;
    core::AliveToken::Guard _lifetime;
};


inline std::optional<AccessTokenClaims> claimsOf(const std::optional<QString> &token)
{
    if (!token || token->isEmpty())
        return std::nullopt;
    return AccessTokenClaims::read(*token);
}

} // namespace auth_internals
