#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/http_transport.h"
#include "core/json.h"
#include "core/scheduler.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace platform {
class LoopbackListener;
class SecureRandom;
}

// The result of a completed Google sign-in.
struct APP_EXPORT WindowsGoogleTokens {
    QString idToken;
    QString accessToken;
};

// Google sign-in on the desktop, where Google offers no sign-in client: the
// authorization-code flow for native applications in the system browser, with
// a one-shot listener on 127.0.0.1 for the browser's return and PKCE (S256).
// Only a return that carries this flow's state decides it; anything else that
// reaches the port is answered 400 and changes nothing, so no other program on
// the computer can end the sign-in or put its text on the screen. The client
// secret and every token stay out of the logs.
class APP_EXPORT WindowsGoogleAuthService
{
public:
    static constexpr qint64 kCallbackTimeoutMs = 300'000;
    static constexpr qint64 kConnectTimeoutMs = 20'000;
    static constexpr qint64 kReceiveTimeoutMs = 60'000;

    struct Dependencies {
        core::Transport *transport = nullptr;
        const core::Clock *clock = nullptr;
        core::Scheduler *scheduler = nullptr;
        platform::SecureRandom *random = nullptr;
        // Opens an address in the external browser; true when it was opened.
        std::function<bool(const QUrl &)> openUrl;
        // Brings the application's main window to the front.
        std::function<void()> bringToFront;
    };

    explicit WindowsGoogleAuthService(Dependencies dependencies);

    // Google's ID and access token, or nothing when the person refused consent.
    // Settings are read (and trimmed) when the flow starts.
    core::Task<std::optional<WindowsGoogleTokens>> signIn();

    // The authorization code, or nothing when the person refused; fails after
    // 300 s or with Google's error.
    core::Task<std::optional<QString>> _waitForCallback(platform::LoopbackListener *listener, QString expectedState);
    core::Task<core::Json> _exchangeCode(QString clientId, QString secret, QString code, QString redirectUri,
                                         QString verifier);
    static QByteArray _completionPage(bool isError, const QString &errorText);
    QString _randomUrlSafe(int byteCount);

    // The authorization address, its parameters in the documented order.
    static QUrl authorizationUrl(const QString &endpoint, const QString &clientId, const QString &redirectUri,
                                 const QString &codeChallenge, const QString &state);
    static QString codeChallengeOf(const QString &verifier);

private:
    Dependencies _deps;
    // Coroutines check it after each suspension (core::OwnerGone once gone).
    core::AliveToken _alive;
};
