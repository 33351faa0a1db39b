/*
 * Covers a signed-in session after idle time or a long absence, and lifts the cover once the
 * person has proved who they are. Session changes, activity, recordings and lifecycle events feed
 * a small set of flags, from which _scheduleIdle decides whether the idle timer may run. Unlocking
 * starts with the device authenticator; only when that turns out unusable does _prove accept a
 * password or provider proof. Each prompt takes a number from _attempt, so an answer that comes
 * after the session ended is dropped. Listeners are told through _notify after the flags are set.
 */
#include "services/session/privacy_lock_service.h"

#include "core/app_time.h"
#include "core/service_locator.h"
#include "platform/device_authenticator.h"
#include "platform/local_device_authenticator.h"
#include "services/session/auth_privacy_session.h"
#include "services/session/auth_service.h"
#include "services/session/sign_out_flow.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPrivacyLock, "halvora.privacylock")

} // namespace

// Wires the service to the real session, authenticator, scheduler and clock. AuthService must
// already be registered in the locator.
PrivacyLockService::PrivacyLockService()
    : PrivacyLockService(std::make_unique<AuthPrivacySession>(core::locator().get<AuthService>()),
                         std::make_unique<platform::LocalDeviceAuthenticator>(), core::appScheduler(), core::appClock())
{
}

PrivacyLockService::PrivacyLockService(std::unique_ptr<PrivacySession> session,
                                       std::unique_ptr<platform::DeviceAuthenticator> authenticator,
                                       core::Scheduler &scheduler, const core::Clock &clock)
    : _session(std::move(session)),
      _authenticator(std::move(authenticator)),
      _scheduler(scheduler),
      _clock(clock)
{
    // Registered before the first check starts, so a session change during that check is heard.
    // The callback holds a bare this, which is why the destructor takes it back.
    _session->setSessionListener([this](bool signedIn) { _onSessionChanged(signedIn); });
    _ready = core::SharedTask<void>(_prime());
}

// Suspended coroutines hold their own share of the _alive flag, so they can still read it after
// this object is gone and stop before touching a member.
PrivacyLockService::~PrivacyLockService()
{
    *_alive = false;
    _session->setSessionListener({});
}

// Settles once the first session check is over. A check that fails is logged and counts as signed
// out, not as an error for the waiting caller.
core::Task<> PrivacyLockService::ready() const
{
    return _ready.result();
}

IdentityProofKind PrivacyLockService::proofKind() const
{
    return _session->proofKind();
}

std::optional<QString> PrivacyLockService::sessionEmail() const
{
    return _session->email();
}

core::Task<> PrivacyLockService::_prime()
{
    const std::shared_ptr<bool> alive = _alive;
    bool signedIn = false;
    try {
        signedIn = co_await _session->ensureSession();
        if (!*alive)
            co_return;
        // Asked again because ensureSession's answer may be outdated by the time this coroutine
        // resumes.
        signedIn = signedIn && _session->isAuthenticated();
    } catch (...) {
        if (!*alive)
            co_return;
        qCWarning(lcPrivacyLock) << "Session check failed:" << core::errorText(std::current_exception());
        signedIn = false;
    }
    _onSessionChanged(signedIn);
}

void PrivacyLockService::_onSessionChanged(bool signedIn)
{
    // Set before anything else, since _scheduleIdle reads it.
    _authenticated = signedIn;
    if (signedIn) {
        // A token refresh while locked keeps the lock.
        _scheduleIdle();
        _notify();
    } else {
        _disarm();
    }
}

// Restarts the countdown from its full length, or just stops it when a condition fails. That makes
// it fit to call after any change of the flags, provided they are already set.
void PrivacyLockService::_scheduleIdle()
{
    _cancelIdle();
    if (_authenticated && !_captureActive && !_locked && !_backgroundedAt)
        _idleTimer = _scheduler.once(idleTimeoutMs, [this] { _onIdle(); });
}

void PrivacyLockService::_cancelIdle()
{
    _idleTimer.cancel();
}

void PrivacyLockService::_onIdle()
{
    // The handle of a fired one-shot timer is spent; forget it without touching
    // the timer that is running this call.
    _idleTimer = core::TimerHandle();
    // The spent handle had to be dropped first because _lock cancels the idle timer as well.
    if (_authenticated && !_captureActive && !_backgroundedAt && !_locked)
        _lock();
}

void PrivacyLockService::_lock()
{
    const bool wasLocked = _locked;
    _locked = true;
    if (!wasLocked) {
        // Every new lock tries the authenticator again.
        _deviceLockAvailable = true;
        _proofError.clear();
        // Counts new locks only. Coming back after a long absence to a cover that is already on
        // keeps the number, the proof error and the way of unlocking.
        ++_lockGeneration;
    }
    _cancelIdle();
    _notify();
}

// Returns to the unlocked state of no session. A running capture keeps its flag, because
// setCaptureActive alone changes it.
void PrivacyLockService::_disarm()
{
    // A prompt still open belongs to the ended session: its answer must not
    // touch whatever comes next.
    ++_attempt;
    _cancelIdle();
    _backgroundedAt.reset();
    _locked = false;
    _unlocking = false;
    _deviceLockAvailable = true;
    _proofError.clear();
    _notify();
}

// Neither ends the prompt nor notifies: the caller clears _unlocking and tells the listeners once.
// The lock and the background mark must be cleared before _scheduleIdle, which starts no timer
// while either is set.
void PrivacyLockService::_clearLock()
{
    _locked = false;
    _backgroundedAt.reset();
    _deviceLockAvailable = true;
    _proofError.clear();
    _scheduleIdle();
}

// Activity behind the cover or in the background postpones nothing.
void PrivacyLockService::noteActivity()
{
    if (_authenticated && !_locked && !_backgroundedAt && !_unlocking)
        _scheduleIdle();
}

void PrivacyLockService::setCaptureActive(bool active)
{
    // A repeated value must not restart the idle countdown.
    if (active == _captureActive)
        return;
    // A recording holds off new locks but does not lift one already on. When it ends, the idle
    // time starts again in full.
    _captureActive = active;
    if (active)
        _cancelIdle();
    else
        _scheduleIdle();
}

void PrivacyLockService::onLifecycle(core::AppLifecycleState state)
{
    switch (state) {
    case core::AppLifecycleState::Hidden:
    case core::AppLifecycleState::Paused:
        // Time in the background during a recording is not counted.
        if (!_captureActive)
            _background();
        break;
    case core::AppLifecycleState::Resumed:
        _enterForeground();
        break;
    case core::AppLifecycleState::Inactive:
    case core::AppLifecycleState::Detached:
        // Losing the focus to another program is not the background.
        break;
    }
}

void PrivacyLockService::_background()
{
    // The authentication prompt itself may take the window out of the foreground.
    if (!_authenticated || _unlocking)
        return;
    // Hidden and Paused may follow one another. The first mark stays, so the absence counts from
    // its beginning.
    if (!_backgroundedAt)
        _backgroundedAt = BackgroundMark{_clock.nowUtcMs(), _clock.monotonicMs()};
    // From here on the absence is judged on return against backgroundTimeoutMs, not by the idle
    // timer.
    _cancelIdle();
    if (_locked)
        _notify();
}

void PrivacyLockService::_enterForeground()
{
    const std::optional<BackgroundMark> since = _backgroundedAt;
    // Cleared before any branch, because a mark left behind would keep _scheduleIdle from starting
    // the timer.
    _backgroundedAt.reset();
    if (!_authenticated) {
        _disarm();
        return;
    }
    // The cover is still on while a prompt is open, so the prompt's answer decides.
    if (_unlocking)
        return;
    if (!since) {
        _scheduleIdle();
        return;
    }
    // Both clocks are asked: a wall clock set back, or a monotonic clock that
    // stood still while the computer slept, must not shorten the absence.
    const qint64 elapsed = std::max(_clock.nowUtcMs() - since->utcMs, _clock.monotonicMs() - since->monotonicMs);
    // Ten minutes away with the wall clock set back an hour gives -50 and 10, so 10 count. Thirty
    // minutes away, of which the monotonic clock saw one, count as 30. An absence of exactly the
    // limit locks.
    if (elapsed >= backgroundTimeoutMs) {
        _lock();
        return;
    }
    _notify();
    if (!_locked)
        _scheduleIdle();
}

// Asks the device authenticator. The result is not returned but shows in the lock state and
// through the listeners.
core::Task<> PrivacyLockService::unlock()
{
    if (!_locked || _unlocking)
        co_return;
    // Without a usable authenticator the cover asks for proof of identity; a
    // bare press never lifts it.
    if (!_deviceLockAvailable)
        co_return;
    const std::shared_ptr<bool> alive = _alive;
    // If attempt 4 is open when the session ends, _disarm raises the counter to 5 and the answer
    // to 4 no longer matches.
    const int attempt = ++_attempt;
    // The alive flag is tested first, since _attempt is read through this.
    const auto current = [this, alive, attempt] { return *alive && _attempt == attempt; };
    _unlocking = true;
    _proofError.clear();
    _notify();
    try {
        const platform::DeviceAuthAvailability availability = co_await _authenticator->availability();
        // _unlocking is left alone here: _disarm has already reset it, or a later attempt owns it,
        // or the object is gone.
        if (!current())
            co_return;
        bool verified = false;
        if (availability != platform::DeviceAuthAvailability::available) {
            // This is what opens the way for _prove, which refuses while the device authenticator
            // counts as usable.
            _deviceLockAvailable = false;
        } else if (_authenticated) {
            const platform::DeviceAuthOutcome outcome = co_await _authenticator->authenticate(unlockReason());
            if (!current())
                co_return;
            switch (outcome) {
            case platform::DeviceAuthOutcome::verified:
                verified = true;
                break;
            case platform::DeviceAuthOutcome::notEnrolled:
            case platform::DeviceAuthOutcome::notAvailable:
                _deviceLockAvailable = false;
                break;
            // The cover stays and the authenticator stays usable, so another press can try again.
            case platform::DeviceAuthOutcome::failed:
            case platform::DeviceAuthOutcome::cancelled:
            case platform::DeviceAuthOutcome::error:
                break;
            }
        }
        if (verified && _authenticated && _locked)
            _clearLock();
    } catch (...) {
        if (current()) {
            _unlocking = false;
            _notify();
        }
        throw;
    }
    // Cleared after the lock and before the notification, so listeners see both flags settled.
    _unlocking = false;
    _notify();
}

core::Task<bool> PrivacyLockService::unlockWithPassword(QString password)
{
    return _prove(true, std::move(password));
}

core::Task<bool> PrivacyLockService::unlockWithProvider()
{
    return _prove(false, QString());
}

// Shared by both proofs. It needs a lock, no open prompt and an authenticator that unlock has
// found unusable; otherwise it returns false without telling listeners.
core::Task<bool> PrivacyLockService::_prove(bool withPassword, QString password)
{
    if (!_locked || _unlocking || _deviceLockAvailable)
        co_return false;
    const IdentityProofKind kind = _session->proofKind();
    if (kind == IdentityProofKind::none)
        co_return false;
    // The proof must match the account's kind: a provider proof for a password account compares
    // false with true and is refused, and so is a password for a provider account.
    if (withPassword != (kind == IdentityProofKind::password))
        co_return false;
    if (withPassword && password.isEmpty()) {
        _proofError = QStringLiteral("Ingresá tu contraseña.");
        _notify();
        co_return false;
    }
    const std::shared_ptr<bool> alive = _alive;
    const int attempt = ++_attempt;
    const auto current = [this, alive, attempt] { return *alive && _attempt == attempt; };
    _unlocking = true;
    _proofError.clear();
    _notify();
    IdentityProofResult result;
    try {
        if (withPassword)
            result = co_await _session->provePassword(std::move(password));
        else
            result = co_await _session->proveWithProvider();
    } catch (...) {
        if (current()) {
            _unlocking = false;
            _notify();
        }
        throw;
    }
    if (!current())
        co_return false;
    _unlocking = false;
    // The session and the lock are checked again after the wait. A cancelled proof leaves no error
    // text, while a failed one shows its own.
    const bool lifted = result.verified && _authenticated && _locked;
    if (lifted)
        _clearLock();
    else if (!result.verified)
        _proofError = result.cancelled ? QString() : result.errorText;
    _notify();
    co_return lifted;
}

// Only asks; the caller has to call signOut after a yes.
core::Task<bool> PrivacyLockService::confirmSignOut(core::DialogService &dialogs)
{
    // Work still waiting for this account is asked about as "Tu cuenta" asks.
    const bool confirmed = co_await SignOutFlow::confirm(dialogs);
    co_return confirmed;
}

// Leaves the lock flags alone: they are reset when the session listener reports the session's end.
core::Task<> PrivacyLockService::signOut()
{
    co_await _session->logout();
}

int PrivacyLockService::addListener(std::function<void()> listener)
{
    // Numbers are not reused after a removal, so _notify cannot take a new listener for a removed
    // one.
    const int id = _nextListenerId++;
    _listeners.append({id, std::move(listener)});
    return id;
}

void PrivacyLockService::removeListener(int id)
{
    for (qsizetype i = 0; i < _listeners.size(); ++i) {
        if (_listeners[i].id == id) {
            _listeners.removeAt(i);
            return;
        }
    }
}

void PrivacyLockService::_notify()
{
    // A listener may remove itself (or another) while being told.
    const QList<Listener> listeners = _listeners;
    for (const Listener &listener : listeners) {
        // With listeners 1, 2 and 3, if 1 removes 2, then 2 is skipped and 3 is still told. One
        // added during the round is not in the copy and hears the next change.
        const bool stillThere = std::any_of(_listeners.cbegin(), _listeners.cend(),
                                            [&](const Listener &l) { return l.id == listener.id; });
        if (stillThere && listener.call)
            listener.call();
    }
}
