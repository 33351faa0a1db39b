#pragma once

#include "app_export.h"
#include "core/app_lifecycle.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/scheduler.h"
#include "services/session/privacy_session.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace core {
class DialogService;
}

namespace platform {
class DeviceAuthenticator;
}

// Hides clinical information when the therapist walks away: while a session is
// signed in, the application locks after three minutes without activity and
// when it comes back after three minutes or more in the background, except
// while a recording captures audio. It only holds the lock's state; the cover,
// the automatic prompt and the detection of activity belong to the lock host.
//
// Unlocking goes through the computer's authenticator (Windows Hello). Where
// there is none, the cover is never lifted without proof: the account's
// password, or the account's provider sign-in yielding the same account; an
// account with neither can only sign out.
class APP_EXPORT PrivacyLockService
{
public:
    static constexpr qint64 idleTimeoutMs = 180'000;
    static constexpr qint64 backgroundTimeoutMs = 180'000;
    static constexpr int idleMinutes = 3;
    static QString unlockReason() { return QStringLiteral("Desbloqueá para ver la información clínica"); }

    // Product: the session over AuthService, the computer's authenticator and
    // the application's scheduler and clock, all from the locator.
    PrivacyLockService();
    PrivacyLockService(std::unique_ptr<PrivacySession> session,
                       std::unique_ptr<platform::DeviceAuthenticator> authenticator, core::Scheduler &scheduler,
                       const core::Clock &clock);
    ~PrivacyLockService();
    PrivacyLockService(const PrivacyLockService &) = delete;
    PrivacyLockService &operator=(const PrivacyLockService &) = delete;

    // ---- Read by the host and its covers
    bool isLocked() const { return _locked; }
    bool isUnlocking() const { return _unlocking; }
    bool deviceLockAvailable() const { return _deviceLockAvailable; }
    int lockGeneration() const { return _lockGeneration; }
    bool isAuthenticated() const { return _authenticated; }
    bool isCaptureActive() const { return _captureActive; }
    bool hasIdleTimer() const { return _idleTimer.isActive(); }
    // How the person proves the session is theirs when the computer has no
    // usable authenticator.
    IdentityProofKind proofKind() const;
    std::optional<QString> sessionEmail() const;
    // The text of the last failed proof, until the next attempt or lock.
    QString proofError() const { return _proofError; }

    // ---- Reported by the host
    void noteActivity();
    void onLifecycle(core::AppLifecycleState state);

    // An unlock attempt through the authenticator (the host's automatic prompt
    // or the cover's button). Without a usable authenticator it does nothing:
    // the cover asks for proof instead.
    core::Task<> unlock();
    // Unlocks when the password proves the session is this person's.
    core::Task<bool> unlockWithPassword(QString password);
    // Unlocks when the provider's sign-in yields the session's account.
    core::Task<bool> unlockWithProvider();
    // The cover's "Cerrar sesión" asks first the application's one sign-out
    // question (recordings not yet sent) in `dialogs`: false when the
    // therapist chose to stay.
    core::Task<bool> confirmSignOut(core::DialogService &dialogs);
    // Then the session's end.
    core::Task<> signOut();

    // The recording screen: true just before capture or playback starts, false
    // when it stops, fails to start or the screen goes away.
    void setCaptureActive(bool active);

    // Listeners are told of every change, in the order they were added.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

    // The start-up session check (kept; nobody has to await it).
    core::Task<> ready() const;

private:
    core::Task<> _prime();
    void _onSessionChanged(bool signedIn);
    void _scheduleIdle();
    void _cancelIdle();
    void _onIdle();
    void _lock();
    void _disarm();
    void _clearLock();
    void _background();
    void _enterForeground();
    void _notify();
    core::Task<bool> _prove(bool withPassword, QString password);

    std::unique_ptr<PrivacySession> _session;
    std::unique_ptr<platform::DeviceAuthenticator> _authenticator;
    core::Scheduler &_scheduler;
    const core::Clock &_clock;

    bool _authenticated = false;
    bool _captureActive = false;
    bool _locked = false;
    bool _unlocking = false;
    bool _deviceLockAvailable = true;
    // When the application went to the background (UTC and monotonic
    // milliseconds); absent in the foreground.
    struct BackgroundMark {
        qint64 utcMs;
        qint64 monotonicMs;
    };
    std::optional<BackgroundMark> _backgroundedAt;
    int _lockGeneration = 0;
    // Counts unlock attempts and session ends; an attempt acts on its answer
    // only while it is still the latest.
    int _attempt = 0;
    core::TimerHandle _idleTimer;
    QString _proofError;

    struct Listener {
        int id;
        std::function<void()> call;
    };
    QList<Listener> _listeners;
    int _nextListenerId = 1;
    core::SharedTask<void> _ready;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
