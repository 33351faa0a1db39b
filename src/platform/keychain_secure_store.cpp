#include "platform/keychain_secure_store.h"

#include "core/promise.h"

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

SecureStoreError failureOf(const QKeychain::Job &job)
{
    return SecureStoreError(QStringLiteral("Secure storage error %1: %2")
                                .arg(int(job.error()))
                                .arg(job.errorString())
                                .toStdString());
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : _service(std::move(service)) {}

core::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(_service, key);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failureOf(*job);
    co_return job->textData();
}

core::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(_service, key);
    job->setTextData(value);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        throw failureOf(*job);
}

core::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(_service, key);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failureOf(*job);
}

} // namespace platform
