#include "services/patient_side/intake_draft_store.h"

#include "core/owner_gone.h"
#include "core/service_locator.h"
#include "platform/durable_file.h"
#include "platform/secure_store.h"
#include "services/recording/sealed_audio_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcIntakeDraft, "halvora.intake.draft")

namespace {

SecureStore *locatorSecureStore()
{
    auto &locator = core::locator();
    return locator.isRegistered<SecureStore>() ? &locator.get<SecureStore>() : nullptr;
}

} // namespace

IntakeDraftStore::IntakeDraftStore() : IntakeDraftStore(Options{QString(), &locatorSecureStore}) {}

IntakeDraftStore::IntakeDraftStore(Options options)
    : _options(std::move(options)), _keyring(_options.secureStore, QString::fromLatin1(kSecureStoreKey),
               // A keyring that answers "no key" while drafts sealed with the
               // stored one are here is locked, not empty: the key is kept.
               SessionAudioKeyring::SealedData::inFolder([this] { return _root(); }, QStringLiteral("*.draft"),
                                                         QStringLiteral("intake_draft_key.fingerprint")))
{
}

IntakeDraftStore::~IntakeDraftStore() = default;

QString IntakeDraftStore::_root()
{
    QString root = _options.rootPath;
    if (root.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (base.isEmpty())
            throw FileError(FileError::Kind::other, QStringLiteral("intake_drafts"),
                            QStringLiteral("no application-support directory"));
        root = base + QStringLiteral("/intake_drafts");
    }
    return QDir::cleanPath(QDir(root).absolutePath());
}

core::Task<bool> IntakeDraftStore::keptForThisRunOnly()
{
    co_return co_await _keyring.isForThisRunOnly();
}

QString IntakeDraftStore::pathFor(const QString &accountId)
{
    const QByteArray digest = QCryptographicHash::hash(accountId.toLower().toUtf8(), QCryptographicHash::Sha256);
    return _root() + QLatin1Char('/') + QString::fromLatin1(digest.toHex()) + QStringLiteral(".draft");
}

core::Task<> IntakeDraftStore::save(QString accountId, models::IntakeDraft draft)
{
    if (accountId.isEmpty())
        co_return;
    if (draft.isEmpty()) {
        remove(accountId);
        co_return;
    }
    const auto alive = _alive.guard();
    const quint64 generation = ++_generation;
    _saving.insert(accountId, generation);
    std::optional<AudioKey> key;
    std::exception_ptr keyFailure;
    try {
        key = co_await _keyring.key();
    } catch (...) {
        keyFailure = std::current_exception();
    }
    core::ensureAlive(alive);
    // Written below or never: either way no longer on its way.
    if (_saving.value(accountId) == generation)
        _saving.remove(accountId);
    if (keyFailure)
        std::rethrow_exception(keyFailure);
    // A later save (or a removal) came while the key loaded: it holds the
    // newer answers.
    if (generation != _generation)
        co_return;
    const QByteArray sealed = SealedAudioFile::seal(*key, draft.toJson());
    try {
        const QString path = pathFor(accountId);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw FileError(FileError::Kind::other, path, QStringLiteral("cannot create the folder"));
        const QString temporary = path + QStringLiteral(".tmp");
        // Written whole and moved into place, so a crash leaves the previous
        // draft or this one. Not forced to the disk: it is rewritten on every
        // change, and losing the last second of typing to a power cut is the
        // lesser harm than a stall per keystroke.
        DurableFile::writeAll(temporary, sealed, false);
        DurableFile::replace(temporary, path);
    } catch (const std::exception &error) {
        qCWarning(lcIntakeDraft).noquote() << QStringLiteral("Could not keep the intake draft: ")
                                                  + QString::fromUtf8(error.what());
    }
}

core::Task<std::optional<models::IntakeDraft>> IntakeDraftStore::read(QString accountId)
{
    std::optional<models::IntakeDraft> none;
    if (accountId.isEmpty())
        co_return none;
    QString path;
    try {
        path = pathFor(accountId);
    } catch (const std::exception &) {
        co_return none;
    }
    QFile file(path);
    if (!file.exists())
        co_return none;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcIntakeDraft).noquote() << QStringLiteral("Could not read the intake draft: ") + file.errorString();
        co_return none;
    }
    const QByteArray sealed = file.readAll();
    file.close();
    const auto alive = _alive.guard();
    const AudioKey key = co_await _keyring.key();
    core::ensureAlive(alive);
    try {
        const QByteArray plain = SealedAudioFile::unseal(key, sealed);
        std::optional<models::IntakeDraft> draft = models::IntakeDraft::fromJson(plain);
        if (!draft)
            qCWarning(lcIntakeDraft) << "The kept intake draft is malformed";
        co_return draft;
    } catch (const SealedAudioError &) {
        // Sealed with a key this run does not have (secure storage was away
        // when it was written) or altered: nothing to show.
        qCWarning(lcIntakeDraft) << "The kept intake draft does not open";
    }
    co_return none;
}

bool IntakeDraftStore::holds(const QString &accountId)
{
    if (accountId.isEmpty())
        return false;
    if (_saving.contains(accountId))
        return true;
    try {
        return QFile::exists(pathFor(accountId));
    } catch (const std::exception &) {
        return false;
    }
}

void IntakeDraftStore::remove(const QString &accountId)
{
    ++_generation;
    _saving.remove(accountId);
    if (accountId.isEmpty())
        return;
    try {
        const QString path = pathFor(accountId);
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcIntakeDraft) << "Could not remove the intake draft";
    } catch (const std::exception &error) {
        qCWarning(lcIntakeDraft).noquote() << QStringLiteral("Could not remove the intake draft: ")
                                                  + QString::fromUtf8(error.what());
    }
}
