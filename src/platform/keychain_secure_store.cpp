#include "platform/keychain_secure_store.h"

#include "core/promise.h"
#include "platform/keyring_unlock.h"
#include "platform/session_bus.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace platform {

namespace {

struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

template<typename JobType>
std::unique_ptr<JobType, DeleteLater> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<JobType, DeleteLater> job(new JobType(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and waits for it; the job reports its own outcome.
core::Task<> run(QKeychain::Job *job)
{
    core::VoidPromise finished;
    QObject::connect(job, &QKeychain::Job::finished, job, [finished](QKeychain::Job *) mutable { finished.resolve(); });
    job->start();
    co_await finished.wait();
    QObject::disconnect(job, nullptr, nullptr, nullptr);
}

// Whether the computer has no keyring to talk to (Linux without a Secret
// Service, or without a session bus), as opposed to a keyring that failed.
bool noKeyring(const QKeychain::Job &job)
{
    if (job.error() == QKeychain::NoBackendAvailable)
        return true;
#ifdef Q_OS_LINUX
    // Without a session bus no keyring can be reached at all.
    if (job.error() == QKeychain::OtherError && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
#endif
    const QString text = job.errorString();
    return text.contains(QLatin1String("org.freedesktop.secrets"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("D-Bus"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("DBus"), Qt::CaseInsensitive);
}

const QString kNoKeyring = QStringLiteral("this computer has no keyring to keep the session in (%1), so the "
                                          "session lives in memory only and the next start asks to sign in again.");

// A keyring that failed, or none to answer: nothing of a value was kept in
// the second case, whatever was asked of it.
[[noreturn]] void throwFailureOf(const QKeychain::Job &job)
{
    const QString message = QStringLiteral("Secure storage error %1: %2").arg(int(job.error())).arg(job.errorString());
    if (noKeyring(job))
        throw NoKeyringError((kNoKeyring.arg(QStringLiteral("no Secret Service is running")) + QLatin1Char(' ')
                              + message).toStdString());
    throw SecureStoreError(message.toStdString());
}

// Without a session bus no keyring can answer: a job would only start the
// bus connection's thread to learn so.
void ensureReachable()
{
    if (!sessionBusReachable())
        throw NoKeyringError(kNoKeyring.arg(QStringLiteral("no session bus to reach one")).toStdString());
}

// The keyring stays locked and the person closed its unlock prompt in this
// run: a job would only show the prompt once more.
const char *const kLocked = "the system keyring is locked and its unlock prompt was closed; it is not asked "
                            "again until it is unlocked";

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

bool KeychainSecureStore::reachable() const
{
    return sessionBusReachable();
}

core::Task<bool> KeychainSecureStore::unlockPromptAnswered(std::function<void()> promptShown)
{
    bool readable = true;
    if (sessionBusReachable())
        readable = co_await KeyringUnlock::ready(promptShown);
    co_return readable;
}

core::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    ensureReachable();
    // The store may go while the keyring's prompt waits for the person.
    const QString service = _service;
    // Closing the prompt of a read leaves the keyring locked and the value
    // unknown; a read that is not asked again answers the same.
    std::optional<QString> unknown;
    if (!co_await KeyringUnlock::ready())
        co_return unknown;
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throwFailureOf(*job);
    co_return job->textData();
}

core::Task<> KeychainSecureStore::write(QString key, QString value)
{
    ensureReachable();
    const QString service = _service;
    if (!co_await KeyringUnlock::ready())
        throw SecureStoreError(kLocked);
    auto job = makeJob<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throwFailureOf(*job);
}

core::Task<> KeychainSecureStore::remove(QString key)
{
    ensureReachable();
    const QString service = _service;
    if (!co_await KeyringUnlock::ready())
        throw SecureStoreError(kLocked);
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throwFailureOf(*job);
}

} // namespace platform
