// Every store that seals what it keeps on this computer with a key from the
// system keyring follows one rule: a keyring that answers "no key" while
// files sealed with the stored key are on the disk is locked, not empty. The
// stored key is then never replaced, this run seals with a key of its own,
// and the kept texts open again at the next start that reads the keyring.

#include "services/recording/session_audio_keyring.h"

#include "fakes/fake_secure_store.h"
#include "services/notes/secciones_sin_guardar_store.h"
#include "services/patient_side/intake_draft_store.h"
#include "support/run_sync.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using testing_support::runSync;

namespace {

const QString kAccount = QStringLiteral("6f1c0b9e-2a3d-4e5f-8a9b-0c1d2e3f4a5b");
const QString kOtherAccount = QStringLiteral("7a2d1c0f-3b4e-4f60-9bac-1d2e3f4a5b6c");
const QString kSesion = QStringLiteral("s-1");

// One run of a text store over a computer's folder and keychain: keeps a text
// for an account and reads it back (none when it does not open).
struct TextStoreRun {
    std::function<void(const QString &account, const QString &text)> keep;
    std::function<std::optional<QString>(const QString &account)> read;
};

using StoreFactory = std::function<TextStoreRun(const QString &root, FakeSecureStore *keychain)>;

TextStoreRun noteTexts(const QString &root, FakeSecureStore *keychain)
{
    auto store = std::make_shared<SeccionesSinGuardarStore>(
        SeccionesSinGuardarStore::Options{root + QStringLiteral("/note_texts"), [keychain] { return keychain; }});
    return TextStoreRun{
        [store](const QString &account, const QString &text) {
            const QHash<QString, QString> textos{{QStringLiteral("S"), text}};
            runSync(store->guardar(account, kSesion, textos));
        },
        [store](const QString &account) -> std::optional<QString> {
            const QHash<QString, QString> textos = runSync(store->leer(account, kSesion));
            return textos.isEmpty() ? std::nullopt : std::optional<QString>(textos.value(QStringLiteral("S")));
        }};
}

TextStoreRun intakeDrafts(const QString &root, FakeSecureStore *keychain)
{
    auto store = std::make_shared<IntakeDraftStore>(
        IntakeDraftStore::Options{root + QStringLiteral("/intake_drafts"), [keychain] { return keychain; }});
    return TextStoreRun{
        [store](const QString &account, const QString &text) {
            models::IntakeDraft draft;
            draft.patientName = text;
            runSync(store->save(account, draft));
        },
        [store](const QString &account) -> std::optional<QString> {
            const std::optional<models::IntakeDraft> draft = runSync(store->read(account));
            return draft ? std::optional<QString>(draft->patientName) : std::nullopt;
        }};
}

} // namespace

Q_DECLARE_METATYPE(StoreFactory)

class TestSessionAudioKeyring : public QObject
{
    Q_OBJECT

private slots:
    void aLockedKeyringNeverCostsTheKeptTexts_data()
    {
        QTest::addColumn<StoreFactory>("open");
        QTest::addColumn<QString>("keyName");
        QTest::newRow("unsaved note texts")
            << StoreFactory(&noteTexts) << QString::fromLatin1(SeccionesSinGuardarStore::kSecureStoreKey);
        QTest::newRow("intake drafts") << StoreFactory(&intakeDrafts)
                                       << QString::fromLatin1(IntakeDraftStore::kSecureStoreKey);
    }

    void aLockedKeyringNeverCostsTheKeptTexts()
    {
        QFETCH(StoreFactory, open);
        QFETCH(QString, keyName);
        QTemporaryDir computer;
        FakeSecureStore keychain;

        // A run with the keyring at hand keeps a text.
        {
            TextStoreRun first = open(computer.path(), &keychain);
            first.keep(kAccount, QStringLiteral("Lo que escribió antes"));
            QCOMPARE(first.read(kAccount), std::optional<QString>(QStringLiteral("Lo que escribió antes")));
        }
        const QString storedKey = keychain.values.value(keyName);
        QVERIFY(!storedKey.isEmpty());
        const int writes = keychain.writes;

        // The next start finds the keyring locked: it answers "no key".
        keychain.answersNoKey = true;
        {
            TextStoreRun locked = open(computer.path(), &keychain);
            QCOMPARE(locked.read(kAccount), std::nullopt);
            // What this run keeps is sealed with a key of its own.
            locked.keep(kOtherAccount, QStringLiteral("Escrito con el llavero bloqueado"));
            QCOMPARE(locked.read(kOtherAccount),
                     std::optional<QString>(QStringLiteral("Escrito con el llavero bloqueado")));
        }
        QCOMPARE(keychain.values.value(keyName), storedKey);
        QCOMPARE(keychain.writes, writes);

        // A start with the keyring unlocked opens the first text again.
        keychain.answersNoKey = false;
        TextStoreRun unlocked = open(computer.path(), &keychain);
        QCOMPARE(unlocked.read(kAccount), std::optional<QString>(QStringLiteral("Lo que escribió antes")));
        QCOMPARE(keychain.values.value(keyName), storedKey);
    }

    // A first run (nothing sealed on the disk) still makes and saves its key.
    void aFirstRunSavesItsKey_data() { aLockedKeyringNeverCostsTheKeptTexts_data(); }
    void aFirstRunSavesItsKey()
    {
        QFETCH(StoreFactory, open);
        QFETCH(QString, keyName);
        QTemporaryDir computer;
        FakeSecureStore keychain;
        keychain.answersNoKey = true; // an empty keyring answers the same way
        {
            TextStoreRun first = open(computer.path(), &keychain);
            first.keep(kAccount, QStringLiteral("Primera vez"));
        }
        QCOMPARE(keychain.writes, 1);
        keychain.answersNoKey = false;
        QVERIFY(keychain.values.contains(keyName));
        TextStoreRun next = open(computer.path(), &keychain);
        QCOMPARE(next.read(kAccount), std::optional<QString>(QStringLiteral("Primera vez")));
    }
};

QTEST_GUILESS_MAIN(TestSessionAudioKeyring)
#include "test_session_audio_keyring.moc"
