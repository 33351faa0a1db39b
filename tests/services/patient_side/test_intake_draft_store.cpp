/*
 * Saves intake drafts through IntakeDraftStore, reads them back, and looks at the raw files in
 * between to see that nothing typed can be read there. A Computer holds what outlasts the program,
 * a temporary folder and a fake keychain, and its run() gives a new store over both, so calling
 * run() again plays a restart. Saves and reads are tasks: runSync drives one to its end, while
 * start leaves it in flight so that several can overlap. The tests share no state, since every one
 * makes its own Computer.
 */
#include "services/patient_side/intake_draft_store.h"

#include "fakes/fake_secure_store.h"
#include "support/run_sync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using models::IntakeDraft;
using models::RespuestaPreguntaDto;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {

const QString kAccount = QStringLiteral("6f1c0b9e-2a3d-4e5f-8a9b-0c1d2e3f4a5b");
const QString kOtherAccount = QStringLiteral("7a2d1c0f-3b4e-4f60-9bac-1d2e3f4a5b6c");

// Only the first name varies, which lets a test tell one save from another. The fixed values
// double as the words the sealing test looks for on disk.
IntakeDraft draftNamed(const QString &name)
{
    IntakeDraft draft;
    draft.formId = QStringLiteral("form-1");
    draft.patientName = name;
    draft.patientSurname = QStringLiteral("Ibarra");
    draft.patientPhone = QStringLiteral("+598 99 123 456");
    draft.modality = QStringLiteral("Me da igual");
    RespuestaPreguntaDto::Fields text;
    text.preguntaId = QStringLiteral("q-1");
    // Accents, guillemets, a dash and an emoji outside the basic plane (two UTF-16 units, four
    // UTF-8 bytes) make the round trip fail if any step narrows the text.
    text.texto = QStringLiteral("Duermo mal desde marzo; «me despierto» a las 4 — 😴");
    RespuestaPreguntaDto::Fields ticks;
    // A question without an id is keyed by its own wording, so the store has to keep spaces and
    // punctuation in a key.
    ticks.preguntaId = QStringLiteral("¿Qué te trae? (sin id)");
    ticks.valores = {QStringLiteral("Ansiedad"), QStringLiteral("Sueño")};
    draft.answers = {{text.preguntaId, RespuestaPreguntaDto(text)}, {ticks.preguntaId, RespuestaPreguntaDto(ticks)}};
    return draft;
}

// Must outlive the stores that run() hands out, because their keychain callback holds this
// object's address. Declaring the Computer first in a test ensures that.
struct Computer {
    QTemporaryDir data;
    FakeSecureStore keychain;
    bool keychainAway = false;

    // One run of the program: a store of its own over this computer's
    // folder and keychain.
    std::unique_ptr<IntakeDraftStore> run()
    {
        // The keychain is passed as a callback that looks at keychainAway when it is called. A
        // null pointer is how the store learns that there is no keychain.
        return std::make_unique<IntakeDraftStore>(IntakeDraftStore::Options{
            data.path() + QStringLiteral("/intake_drafts"),
            [this]() -> SecureStore * { return keychainAway ? nullptr : &keychain; }});
    }

    QByteArray everythingOnDisk() const
    {
        // File names are gathered along with contents, as an account id in a name would give away
        // as much as one inside the file. A folder that does not exist yet yields an empty array.
        QByteArray all;
        const QDir folder(data.path() + QStringLiteral("/intake_drafts"));
        for (const QFileInfo &entry : folder.entryInfoList(QDir::Files)) {
            all += entry.fileName().toUtf8();
            QFile file(entry.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly))
                all += file.readAll();
        }
        return all;
    }

    int files() const
    {
        return int(QDir(data.path() + QStringLiteral("/intake_drafts")).entryList(QDir::Files).size());
    }
};

} // namespace

class TestIntakeDraftStore : public QObject
{
    Q_OBJECT

private slots:
    void aDraftOutlivesTheRunThatKeptItSealed()
    {
        Computer computer;
        const IntakeDraft draft = draftNamed(QStringLiteral("Camila"));
        {
            // The inner scope destroys the first store before the next is made, so the draft can
            // come back only from the folder and the keychain, not from memory.
            auto firstRun = computer.run();
            runSync(firstRun->save(kAccount, draft));
        }
        auto nextRun = computer.run();
        const std::optional<IntakeDraft> back = runSync(nextRun->read(kAccount));
        // QVERIFY leaves the test when it fails, so the dereference below runs only when there is
        // a draft.
        QVERIFY(back);
        QCOMPARE(*back, draft);

        const QByteArray disk = computer.everythingOnDisk();
        // An empty folder would pass all the searches below, so first make sure that something was
        // written.
        QVERIFY(!disk.isEmpty());
        for (const QString &secret : {QStringLiteral("Camila"), QStringLiteral("Ibarra"), QStringLiteral("marzo"),
                                      QStringLiteral("Ansiedad"), QStringLiteral("99 123"), kAccount})
            QVERIFY2(!disk.contains(secret.toUtf8()), qPrintable(secret));
        // Its key lives in the keychain, apart from the audio's.
        QVERIFY(computer.keychain.values.contains(QString::fromLatin1(IntakeDraftStore::kSecureStoreKey)));
        QVERIFY(!computer.keychain.values.contains(QString::fromLatin1(SessionAudioKeyring::kSecureStoreKey)));
    }

    void eachAccountHasItsOwnDraft()
    {
        Computer computer;
        auto store = computer.run();
        runSync(store->save(kAccount, draftNamed(QStringLiteral("Camila"))));
        runSync(store->save(kOtherAccount, draftNamed(QStringLiteral("Bruno"))));
        QCOMPARE(runSync(store->read(kAccount))->patientName, QStringLiteral("Camila"));
        QCOMPARE(runSync(store->read(kOtherAccount))->patientName, QStringLiteral("Bruno"));
        // remove is a plain call with nothing to wait for, and the very next read must already
        // find no draft.
        store->remove(kAccount);
        QVERIFY(!runSync(store->read(kAccount)));
        QCOMPARE(runSync(store->read(kOtherAccount))->patientName, QStringLiteral("Bruno"));
        // Two accounts made two files and one was removed; the other must be left alone.
        QCOMPARE(computer.files(), 1);
        // Nothing typed is nothing to keep.
        runSync(store->save(kOtherAccount, IntakeDraft()));
        // Saving an empty draft deletes the file kept for that account instead of sealing an empty
        // one over it.
        QCOMPARE(computer.files(), 0);
    }

    // Typing while the keychain is still answering: the last answers are the
    // ones kept, and a removal meanwhile (the intake was sent) writes nothing.
    void theLastOfQuickSavesWins_data()
    {
        QTest::addColumn<bool>("removedMeanwhile");
        QTest::newRow("three saves") << false;
        QTest::newRow("three saves, then sent") << true;
    }

    void theLastOfQuickSavesWins()
    {
        QFETCH(bool, removedMeanwhile);
        Computer computer;
        // Set before any save starts, so that all three are under way while the keychain has yet
        // to answer.
        computer.keychain.holdReads = true;
        auto store = computer.run();
        // start returns with the save still pending; runSync would wait here for an answer that
        // comes only with releaseReads().
        auto first = start(store->save(kAccount, draftNamed(QStringLiteral("C"))));
        auto second = start(store->save(kAccount, draftNamed(QStringLiteral("Ca"))));
        auto third = start(store->save(kAccount, draftNamed(QStringLiteral("Cam"))));
        if (removedMeanwhile)
            store->remove(kAccount);
        computer.keychain.releaseReads();
        // The overtaken saves have to finish as well; one left hanging would make this wait fail.
        QVERIFY(spinUntil([&] { return first->done && second->done && third->done; }));
        // Read by a new store, so the answer is what reached the disk and not what the first store
        // remembers.
        const std::optional<IntakeDraft> kept = runSync(computer.run()->read(kAccount));
        if (removedMeanwhile) {
            QVERIFY(!kept);
            // A leftover file that cannot be opened would also read as no draft, so the file count
            // is checked too.
            QCOMPARE(computer.files(), 0);
        } else {
            QVERIFY(kept);
            QCOMPARE(kept->patientName, QStringLiteral("Cam"));
        }
    }

    // Without a keychain the draft is sealed with a key of this run only: the
    // next run cannot open it, and nothing was ever in the clear.
    void withoutAKeychainNothingIsWrittenInTheClear()
    {
        Computer computer;
        computer.keychainAway = true;
        auto store = computer.run();
        runSync(store->save(kAccount, draftNamed(QStringLiteral("Camila"))));
        // The run that sealed the draft still holds its key and can open it.
        QCOMPARE(runSync(store->read(kAccount))->patientName, QStringLiteral("Camila"));
        QVERIFY(!computer.everythingOnDisk().contains("Camila"));
        QVERIFY(!runSync(computer.run()->read(kAccount)));
    }

    void anAlteredDraftReadsAsNone()
    {
        Computer computer;
        auto store = computer.run();
        runSync(store->save(kAccount, draftNamed(QStringLiteral("Camila"))));
        QFile file(store->pathFor(kAccount));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // XOR with a non-zero value is sure to change the byte (0x00 becomes 0x5a) and keeps the
        // length, so the contents are the only thing that differs.
        bytes[bytes.size() - 3] = char(bytes[bytes.size() - 3] ^ 0x5a);
        // readAll left the position at the end; without going back, the write would append a
        // second copy instead of replacing the bytes.
        file.seek(0);
        file.write(bytes);
        // Closing flushes the altered bytes before another store reads the file.
        file.close();
        QVERIFY(!runSync(computer.run()->read(kAccount)));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestIntakeDraftStore)
#include "test_intake_draft_store.moc"
