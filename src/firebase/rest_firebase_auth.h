#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/http_transport.h"
#include "core/json.h"
#include "firebase/firebase_auth.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace core {
class HttpClient;
}
class SecureStore;

// Firebase Authentication over its public REST API (no Firebase SDK exists for
// our toolchains): sign-in with a provider's credential ("accounts:
// signInWithIdp"), ID-token renewal through the token service, display name,
// deletion and sign-out. The signed-in user survives restarts as the platform
// SDKs' would: its refresh token lives in secure storage under its own key and
// is removed at sign-out. Tokens never reach the logs.
class APP_EXPORT RestFirebaseAuth final : public FirebaseAuth
{
public:
    static constexpr char kStorageKey[] = "firebase_user";
    static constexpr qint64 kConnectTimeoutMs = 20'000;
    static constexpr qint64 kReceiveTimeoutMs = 60'000;
    // An ID token is renewed this long before it expires.
    static constexpr qint64 kExpiryMarginMs = 60'000;

    struct Dependencies {
        core::Transport *transport = nullptr;
        const core::Clock *clock = nullptr;
        SecureStore *storage = nullptr;
        QString apiKey;
        QUrl authBaseUrl;        // ".../identitytoolkit/v1/"
        QUrl secureTokenBaseUrl; // ".../securetoken/v1/"
    };

    // Product: the settings' addresses, the Firebase app's API key, the
    // application's wire and secure storage.
    RestFirebaseAuth();
    explicit RestFirebaseAuth(Dependencies dependencies);
    ~RestFirebaseAuth() override;

    // Completes when the stored user has been read.
    core::Task<> loaded();

    std::optional<FirebaseUser> currentUser() const override;
    core::Task<std::optional<QString>> getIdToken(bool forceRefresh) override;
    core::Task<> signOut() override;
    core::Task<FirebaseUser> signInWithCredential(FirebaseCredential credential) override;
    core::Task<> reauthenticateWithCredential(FirebaseCredential credential) override;
    core::Task<> updateDisplayName(QString displayName) override;
    core::Task<> deleteUser() override;
    core::Task<> revokeTokenWithAuthorizationCode(QString authorizationCode) override;

    // The error code the flows know for one of the REST API's messages.
    static QString codeForMessage(const QString &restMessage);

private:
    struct ProductParts {
        std::unique_ptr<SecureStore> storage;
        std::unique_ptr<core::Transport> transport;
        Dependencies deps;
    };
    static ProductParts productParts();
    explicit RestFirebaseAuth(ProductParts parts);
    void start();

    struct Session {
        FirebaseUser user;
        QString idToken;
        QString refreshToken;
        qint64 idTokenExpiresAtMs = 0;
    };

    core::Task<> load();
    core::Task<core::Json> call(QString path, core::Json body);
    core::Task<Session> signInWithIdp(FirebaseCredential credential);
    core::Task<> store();
    void forget();

    std::unique_ptr<SecureStore> _ownedStorage;
    std::unique_ptr<core::Transport> _ownedTransport;
    Dependencies _deps;
    std::unique_ptr<core::HttpClient> _auth;
    std::unique_ptr<core::HttpClient> _secureToken;
    std::optional<Session> _session;
    core::SharedTask<void> _loaded;
};
