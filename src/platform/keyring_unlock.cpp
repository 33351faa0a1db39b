/*
 * Tells keyring jobs whether they may run, by asking the Secret Service over D-Bus if its default
 * keyring is locked and, when it is, showing its unlock prompt. Callers share one Gate: the first
 * to find the lock leaves a promise there and drives the prompt, and those who come meanwhile wait
 * on that promise. A prompt that did not unlock is remembered there too, until a later check no
 * longer finds the keyring locked. Builds other than Linux with Qt D-Bus answer true at once.
 */
#include "platform/keyring_unlock.h"

#include "platform/session_bus.h"

#if defined(Q_OS_LINUX) && defined(HALVORA_HAVE_QTDBUS)
#include "core/promise.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>
#endif

namespace platform {

#if defined(Q_OS_LINUX) && defined(HALVORA_HAVE_QTDBUS)

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kSecretsPath = QStringLiteral("/org/freedesktop/secrets");
// The keyring new items go to, and the one the session's items live in.
const QString kDefaultKeyring = QStringLiteral("/org/freedesktop/secrets/aliases/default");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");

// One answer of the Secret Service, awaited without blocking the window.
core::Task<QDBusMessage> call(QDBusMessage message)
{
    core::Promise<QDBusMessage> answered;
    // A service that stays silent ends the wait after 25 s with an error message, so callers check
    // the reply's type.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, 25000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered](QDBusPendingCallWatcher *finished) mutable {
                         answered.resolve(finished->reply());
                         // The watcher is still emitting this signal, so it cannot be deleted on
                         // the spot.
                         finished->deleteLater();
                     });
    const QDBusMessage reply = co_await answered.wait();
    co_return reply;
}

// Whether the default keyring is locked; nothing when the Secret Service
// cannot tell (none running, no default keyring).
core::Task<std::optional<bool>> defaultKeyringLocked()
{
    QDBusMessage get = QDBusMessage::createMethodCall(kSecrets, kDefaultKeyring,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = co_await call(get);
    std::optional<bool> locked;
    // Get wraps the property in a variant, so the bool sits inside a QDBusVariant. An error reply
    // leaves the result empty, which ready() treats as not locked.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        locked = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
    co_return locked;
}

// Hears how the keyring's prompt ended.
class PromptOutcome : public QObject
{
    Q_OBJECT

public:
    // True when the prompt was closed, the opposite of what askToUnlock() returns.
    core::Promise<bool> dismissed;

public slots:
    void completed(bool wasDismissed, const QDBusVariant &) { dismissed.resolve(wasDismissed); }
};

// Shows the keyring's own unlock prompt; true when the keyring is unlocked.
core::Task<bool> askToUnlock(std::function<void()> promptShown)
{
    QDBusMessage unlock = QDBusMessage::createMethodCall(kSecrets, kSecretsPath,
                                                         QStringLiteral("org.freedesktop.Secret.Service"),
                                                         QStringLiteral("Unlock"));
    const QList<QDBusObjectPath> keyrings{QDBusObjectPath(kDefaultKeyring)};
    unlock << QVariant::fromValue(keyrings);
    const QDBusMessage reply = co_await call(unlock);
    bool unlocked = false;
    // A usable reply carries two values: the keyrings already unlocked and the path of a prompt,
    // where "/" stands for no prompt.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        co_return unlocked;
    const QString prompt = qvariant_cast<QDBusObjectPath>(reply.arguments().at(1)).path();
    if (prompt == QLatin1String("/")) {
        unlocked = true; // unlocked without asking anyone
        co_return unlocked;
    }
    auto outcome = std::make_unique<PromptOutcome>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const char *slot = SLOT(completed(bool,QDBusVariant));
    // Subscribed before Prompt is called, so that a Completed sent straight away is not missed.
    if (!bus.connect(kSecrets, prompt, kPromptInterface, QStringLiteral("Completed"), outcome.get(), slot))
        co_return unlocked;
    QDBusMessage show = QDBusMessage::createMethodCall(kSecrets, prompt, kPromptInterface, QStringLiteral("Prompt"));
    show << QString();
    if (promptShown)
        promptShown();
    const QDBusMessage shown = co_await call(show);
    if (shown.type() == QDBusMessage::ReplyMessage) {
        const core::Promise<bool> dismissed = outcome->dismissed;
        // The 25 s limit covers the Prompt call alone; the person may take as long as they like to
        // answer.
        const bool wasDismissed = co_await dismissed.wait();
        unlocked = !wasDismissed;
    }
    bus.disconnect(kSecrets, prompt, kPromptInterface, QStringLiteral("Completed"), outcome.get(), slot);
    co_return unlocked;
}

// What this run knows of the keyring's lock: the prompt on screen, if any,
// and whether the person closed it while the keyring stays locked.
struct Gate {
    // Set only while one caller is inside askToUnlock(); the others wait on a copy of it.
    std::optional<core::Promise<bool>> asking;
    bool declined = false;
};

Gate &gate()
{
    static Gate state;
    return state;
}

// Call only while gate().asking is set, since it is dereferenced without a test.
core::Task<bool> answerOfThePromptShown()
{
    // Copied before the wait, because the asking caller empties gate().asking before it resolves
    // the promise.
    const core::Promise<bool> pending = *gate().asking;
    const bool unlocked = co_await pending.wait();
    co_return unlocked;
}

} // namespace

core::Task<bool> KeyringUnlock::ready(std::function<void()> promptShown)
{
    bool mayRun = true;
    // The reachability test comes first so that sessionBus(), which opens the connection, is not
    // touched without a bus. Jobs may run then, and report their own failure.
    if (!sessionBusReachable() || !QDBusConnection::sessionBus().isConnected())
        co_return mayRun;
    if (gate().asking) {
        if (promptShown)
            promptShown();
        mayRun = co_await answerOfThePromptShown();
        co_return mayRun;
    }
    const std::optional<bool> locked = co_await defaultKeyringLocked();
    // Forgetting the refusal here lets a keyring that is locked again later show its prompt once
    // more.
    if (!locked || !*locked) {
        gate().declined = false;
        co_return mayRun;
    }
    // Looked at again because another caller may have put up the prompt while this one waited for
    // the lock state.
    if (gate().asking) {
        if (promptShown)
            promptShown();
        mayRun = co_await answerOfThePromptShown();
        co_return mayRun;
    }
    // Checked only after a fresh look at the lock, so unlocking the keyring elsewhere ends the
    // refusal.
    if (gate().declined) {
        mayRun = false;
        co_return mayRun;
    }
    core::Promise<bool> pending;
    // Nothing is awaited between the check of asking above and this line, so two callers cannot
    // both start a prompt.
    gate().asking = pending;
    mayRun = co_await askToUnlock(promptShown);
    // The gate is settled before the promise resolves, so a waiter that calls ready() again finds
    // the final state and not a finished prompt.
    gate().asking.reset();
    gate().declined = !mayRun;
    pending.resolve(mayRun);
    co_return mayRun;
}

#else

// No prompt exists here, so promptShown is never called.
core::Task<bool> KeyringUnlock::ready(std::function<void()> promptShown)
{
    Q_UNUSED(promptShown);
    const bool ready = true;
    co_return ready;
}

#endif

} // namespace platform

#if defined(Q_OS_LINUX) && defined(HALVORA_HAVE_QTDBUS)
#include "keyring_unlock.moc"
#endif
