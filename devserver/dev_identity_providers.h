#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The outside identity providers as the stand-in plays them: Google's OAuth
// endpoints (one signed-in Google account that consents or refuses), Apple's
// hand-off through the service, and the part of Firebase Authentication's REST
// API the application uses. Tokens are opaque texts known only to this server.
// Nothing here is real; the API key, client and secrets are values of this
// development server only.
class DevIdentityProviders
{
public:
    static QString firebaseApiKey() { return QStringLiteral("dev-firebase-api-key"); }
    static QString googleClientId() { return QStringLiteral("dev-desktop.apps.googleusercontent.com"); }
    static QString googleClientSecret() { return QStringLiteral("dev-google-client-secret"); }

    // ---- Google
    // The Google account the browser is signed in with, and whether it consents.
    QString googleEmail = QStringLiteral("demo@halvora.app");
    QString googleName = QStringLiteral("Lucía Fernández");
    bool googleConsents = true;
    // When set, the code exchange must carry this secret.
    std::optional<QString> requiredGoogleSecret;

    struct GoogleCode {
        QString clientId;
        QString redirectUri;
        QString challenge;
        QString email;
        bool used = false;
    };
    QString issueGoogleCode(const GoogleCode &code);
    std::optional<GoogleCode> takeGoogleCode(const QString &code);
    QString issueGoogleIdToken(const QString &email);
    std::optional<QString> googleEmailFor(const QString &idToken) const;
    QString issueGoogleAccessToken();
    bool isGoogleAccessToken(const QString &token) const { return _googleAccessTokens.contains(token); }

    // ---- Apple
    struct AppleStart {
        QString returnUrl;
        QString nonceHash;
        QString state;
        QString handoffChallenge;
    };
    struct AppleHandoff {
        QString challenge;
        QString idToken;
        QString code;
        QString userJson;
        QString state;
        bool redeemed = false;
    };
    struct AppleIdToken {
        QString email;
        QString nonceHash;
    };
    QString startApple(const AppleStart &start);
    std::optional<AppleStart> appleStart(const QString &sessionId) const;
    QString lastAppleSession() const { return _lastAppleSession; }
    // Apple authorised `email` for the session: a hand-off handle for the
    // service to redeem later.
    QString completeApple(const QString &sessionId, const QString &email, const QString &userJson = {});
    // An ID token for the session's nonce, as Apple would put in the callback.
    QString issueAppleIdToken(const QString &sessionId, const QString &email);
    std::optional<AppleHandoff> handoff(const QString &handle) const;
    void markRedeemed(const QString &handle);
    std::optional<AppleIdToken> appleIdToken(const QString &token) const;

    // ---- Firebase
    struct FirebaseAccount {
        QString uid;
        QString devUserId;
        QString email;
        QString displayName;
        QString providerId;
    };
    // E-mails that already belong to another provider: signInWithIdp asks for
    // confirmation instead of signing in.
    QSet<QString> conflictingEmails;
    std::optional<FirebaseAccount> firebaseAccountOfUser(const QString &devUserId) const;
    std::optional<FirebaseAccount> firebaseAccount(const QString &uid) const;
    FirebaseAccount saveFirebaseAccount(FirebaseAccount account);
    void removeFirebaseAccount(const QString &uid);
    QString issueFirebaseRefreshToken(const QString &uid);
    std::optional<QString> uidForRefreshToken(const QString &token) const;
    void rememberIdToken(const QString &idToken, const QString &uid) { _firebaseIdTokens.insert(idToken, uid); }
    std::optional<QString> uidForIdToken(const QString &idToken) const;
    QList<FirebaseAccount> firebaseAccounts() const { return _firebaseAccounts.values(); }

    // ---- Account deletion
    QStringList deletedUserIds;

private:
    QString next(const char *prefix);

    int _serial = 0;
    QHash<QString, GoogleCode> _googleCodes;
    QHash<QString, QString> _googleIdTokens;
    QSet<QString> _googleAccessTokens;
    QHash<QString, AppleStart> _appleStarts;
    QString _lastAppleSession;
    QHash<QString, AppleHandoff> _appleHandoffs;
    QHash<QString, AppleIdToken> _appleIdTokens;
    QHash<QString, FirebaseAccount> _firebaseAccounts;
    QHash<QString, QString> _firebaseRefreshTokens;
    QHash<QString, QString> _firebaseIdTokens;
};
