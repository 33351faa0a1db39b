/*
 * Keeps a note's section texts in sealed files, one for each pair of account and session. A write
 * turns the texts into compact JSON, waits for the key, seals the bytes and swaps the file in
 * through a temporary one; a read goes the other way. The wait for the key is the one point where
 * either suspends, so writes are numbered per path and a write that was overtaken gives up there.
 * Folder and file errors end in a logged warning or an empty result.
 */
#include "services/notes/secciones_sin_guardar_store.h"

#include "core/owner_gone.h"
#include "core/service_locator.h"
#include "platform/durable_file.h"
#include "platform/secure_store.h"
#include "services/recording/sealed_audio_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcNoteTexts, "halvora.notes.unsaved")

namespace {

// Asks the locator on each call and answers null when no secure store is registered, instead of
// calling get for a type that is not there.
SecureStore *locatorSecureStore()
{
    auto &locator = core::locator();
    return locator.isRegistered<SecureStore>() ? &locator.get<SecureStore>() : nullptr;
}

} // namespace

SeccionesSinGuardarStore::SeccionesSinGuardarStore()
    : SeccionesSinGuardarStore(Options{QString(), &locatorSecureStore})
{
}

// _keyring is built from _options.secureStore, since the argument has been moved from by then;
// _options must therefore stay declared before _keyring. The "*.texts" pattern has to match the
// suffix pathFor gives its files.
SeccionesSinGuardarStore::SeccionesSinGuardarStore(Options options)
    : _options(std::move(options)), _keyring(_options.secureStore, QString::fromLatin1(kSecureStoreKey),
               // A keyring that answers "no key" while texts sealed with the
               // stored one are here is locked, not empty: the key is kept.
               SessionAudioKeyring::SealedData::inFolder([this] { return _root(); }, QStringLiteral("*.texts"),
                                                         QStringLiteral("note_text_key.fingerprint")))
{
}

SeccionesSinGuardarStore::~SeccionesSinGuardarStore() = default;

QString SeccionesSinGuardarStore::_root()
{
    QString root = _options.rootPath;
    if (root.isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (base.isEmpty())
            throw FileError(FileError::Kind::other, QStringLiteral("note_texts"),
                            QStringLiteral("no application-support directory"));
        root = base + QStringLiteral("/note_texts");
    }
    // An absolute, cleaned path gives one spelling per file, which matters because _generations is
    // keyed by that string.
    return QDir::cleanPath(QDir(root).absolutePath());
}

QString SeccionesSinGuardarStore::pathFor(const QString &cuenta, const QString &sesionId)
{
    // The account is lowercased, so "ANA" and "ana" share a file, while the session id keeps its
    // case. The line break between them keeps the pairs "ab", "c" and "a", "bc" from hashing
    // alike.
    const QByteArray name = cuenta.toLower().toUtf8() + '\n' + sesionId.toUtf8();
    const QByteArray digest = QCryptographicHash::hash(name, QCryptographicHash::Sha256);
    return _root() + QLatin1Char('/') + QString::fromLatin1(digest.toHex()) + QStringLiteral(".texts");
}

core::Task<> SeccionesSinGuardarStore::guardar(QString cuenta, QString sesionId, QHash<QString, QString> textos)
{
    if (cuenta.isEmpty() || sesionId.isEmpty())
        co_return;
    QString path;
    try {
        path = pathFor(cuenta, sesionId);
    } catch (const std::exception &error) {
        qCWarning(lcNoteTexts).noquote() << QStringLiteral("Could not keep the unsaved note text: ")
                                                + QString::fromUtf8(error.what());
        co_return;
    }
    // Removals take a number too. If write 1 waits for the key and an empty call then takes number
    // 2 and deletes the file, write 1 wakes, sees 2 and returns without bringing the old text
    // back.
    const quint64 generation = ++_generations[path];
    if (textos.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            qCWarning(lcNoteTexts) << "Could not remove the unsaved note text";
        co_return;
    }
    QJsonObject secciones;
    for (auto it = textos.cbegin(); it != textos.cend(); ++it)
        secciones.insert(it.key(), it.value());
    const QByteArray plain = QJsonDocument(QJsonObject{{QStringLiteral("secciones"), secciones}}).toJson(
        QJsonDocument::Compact);
    const auto alive = _alive.guard();
    const AudioKey key = co_await _keyring.key();
    // The store may be gone after the wait, so this check must come before any member is used.
    core::ensureAlive(alive);
    if (_generations.value(path) != generation)
        co_return;
    const QByteArray sealed = SealedAudioFile::seal(key, plain);
    try {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            throw FileError(FileError::Kind::other, path, QStringLiteral("cannot create the folder"));
        // Writing beside the target first means a write that fails partway leaves the earlier
        // texts in place.
        const QString temporary = path + QStringLiteral(".tmp");
        DurableFile::writeAll(temporary, sealed, true);
        DurableFile::replace(temporary, path);
    } catch (const std::exception &error) {
        qCWarning(lcNoteTexts).noquote() << QStringLiteral("Could not keep the unsaved note text: ")
                                                + QString::fromUtf8(error.what());
    }
}

core::Task<QHash<QString, QString>> SeccionesSinGuardarStore::leer(QString cuenta, QString sesionId)
{
    QHash<QString, QString> none;
    if (cuenta.isEmpty() || sesionId.isEmpty())
        co_return none;
    QString path;
    try {
        path = pathFor(cuenta, sesionId);
    } catch (const std::exception &) {
        co_return none;
    }
    QFile file(path);
    if (!file.exists())
        co_return none;
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcNoteTexts).noquote() << QStringLiteral("Could not read the unsaved note text: ")
                                                + file.errorString();
        co_return none;
    }
    // The bytes are read before the wait, so a save or removal during it does not change this
    // result. A missing file has already returned without asking for the key.
    const QByteArray sealed = file.readAll();
    file.close();
    const auto alive = _alive.guard();
    const AudioKey key = co_await _keyring.key();
    core::ensureAlive(alive);
    try {
        const QByteArray plain = SealedAudioFile::unseal(key, sealed);
        // JSON without a "secciones" object gives an empty map, and a value that is not a string
        // is skipped on its own without losing the others.
        const QJsonObject secciones = QJsonDocument::fromJson(plain).object().value(QStringLiteral("secciones")).toObject();
        QHash<QString, QString> textos;
        for (auto it = secciones.constBegin(); it != secciones.constEnd(); ++it)
            if (it.value().isString())
                textos.insert(it.key(), it.value().toString());
        co_return textos;
    } catch (const SealedAudioError &) {
        qCWarning(lcNoteTexts) << "The kept note text does not open";
    }
    co_return none;
}
