#include "platform/audio_module.h"
#include "platform/audio_module_recorder.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
const QString kMissing =
    QStringLiteral("No se pudo abrir el micrófono: falta el módulo de audio de Halvora. Reinstalá el programa.");
const QString kOtherBuild = QStringLiteral(
    "No se pudo abrir el micrófono: el módulo de audio de Halvora es de otra versión. Reinstalá el programa.");
const QString kUnloadable = QStringLiteral(
    "No se pudo abrir el micrófono: el módulo de audio de Halvora no se pudo cargar. Reinstalá el programa.");

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

bool mapped(const char *name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}
} // namespace

// The program's audio module: loaded only from the program's own folder, only
// when built with this program, and its absence is told to the person.
class TestAudioModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if !defined(Q_OS_LINUX)
        QSKIP("reads the mapped libraries from /proc");
#endif
    }

    // A recorder over a missing module: the microphone check lets the open
    // say why, and the open fails with the reason the person reads.
    void aMissingModuleFailsTheOpenWithItsReason()
    {
        QTemporaryDir empty;
        AudioModule module(empty.path());
        AudioModuleRecorder recorder(module);
        QVERIFY(recorder.hasPermission());
        QString reason;
        try {
            testing_support::runSync(recorder.startStream(RecordConfig{}));
        } catch (const RecorderError &error) {
            reason = QString::fromUtf8(error.what());
        }
        QCOMPARE(reason, kMissing);
        testing_support::runSync(recorder.pause());
        testing_support::runSync(recorder.resume());
        testing_support::runSync(recorder.stop());
        QVERIFY(!mapped("libhalvora_audio"));
    }

    // The library reaches Qt Multimedia only through the module, and the
    // module only when asked.
    void loadsTheModuleBesideTheProgramOnlyWhenAsked()
    {
        AudioModule module(programFolder());
        QVERIFY2(!mapped("libQt6Multimedia"), "Qt Multimedia is loaded before the module is");
        QVERIFY(!mapped("libhalvora_audio"));
        QVERIFY2(module.load(), qPrintable(module.error()));
        QVERIFY(module.error().isEmpty());
        QVERIFY(mapped("libhalvora_audio"));
        QVERIFY(mapped("libQt6Multimedia"));
        std::unique_ptr<Recorder> recorder = module.createRecorder();
        QVERIFY(recorder && recorder->states());
        // One library however often it is asked for.
        AudioModule again(programFolder());
        QVERIFY(again.load());
    }

    void refusesAnyOtherModule_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("plantedFile");
        QTest::addColumn<QString>("error");
        // The real module sits in the working folder and on the library
        // path (ctest sets LD_LIBRARY_PATH to the program's folder): neither
        // is the program's folder, so neither is used.
        QTest::newRow("none in the folder") << QString() << QString() << kMissing;
        QTest::newRow("a relative folder") << QStringLiteral(".") << QString() << kMissing;
        QTest::newRow("another program version")
            << programFolder() + QStringLiteral("/audio-module-other-version") << QString() << kOtherBuild;
        QTest::newRow("another interface")
            << programFolder() + QStringLiteral("/audio-module-other-interface") << QString() << kOtherBuild;
        QTest::newRow("not a library") << QString() << QStringLiteral("no soy una biblioteca") << kUnloadable;
    }

    void refusesAnyOtherModule()
    {
        QFETCH(QString, folder);
        QFETCH(QString, plantedFile);
        QFETCH(QString, error);
        QTemporaryDir empty;
        if (folder.isEmpty())
            folder = empty.path();
        if (!plantedFile.isEmpty()) {
            QFile planted(QDir(folder).filePath(AudioModule::fileName()));
            QVERIFY(planted.open(QIODevice::WriteOnly));
            planted.write(plantedFile.toUtf8());
        }
        QVERIFY(QDir::setCurrent(programFolder()));
        QVERIFY(QFile::exists(AudioModule::fileName()));

        AudioModule module(folder);
        QVERIFY(!module.load());
        QCOMPARE(module.error(), error);
        bool refused = false;
        try {
            module.require();
        } catch (const RecorderError &failure) {
            refused = QString::fromUtf8(failure.what()) == error;
        }
        QVERIFY(refused);
        // Asked again, it answers the same without trying again.
        QVERIFY(!module.load());
        QCOMPARE(module.error(), error);
    }

};

QTEST_MAIN(TestAudioModule)
#include "test_audio_module.moc"
