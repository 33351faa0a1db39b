/*
 * Writes a 2.5 second WAV file under names that strain the path conversion, then opens it through
 * one native path with a plain standard stream, the duration reader, and the format parser with
 * its range reader. Qt creates the file from its own string, so a conversion that altered the name
 * would leave the readers without a file.
 */
#include "platform/native_path.h"

#include "audio/wav_file_ops_io.h"
#include "services/recording/wav_duration_io.h"
#include "support/upload_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

// A path as Qt names it, opened by the standard library's file functions:
// every reader of a WAV file the therapist picked (its length, its format,
// its audio) goes through it, whatever the name holds.
class TestNativePath : public QObject
{
    Q_OBJECT

private slots:
    void everyReaderOpensTheNamedFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("prueba.wav");
        QTest::newRow("an accent") << QStringLiteral("prueba sesión.wav");
        QTest::newRow("eñe, umlaut and a dash") << QStringLiteral("Ñandú – pingüino.wav");
        QTest::newRow("a folder with accents") << QStringLiteral("Grabaciones de María José/sesión 1.wav");
        QTest::newRow("beyond Latin") << QStringLiteral("сессия 🎙.wav");
    }
    void everyReaderOpensTheNamedFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // One row has a folder inside its name, and QFile does not create folders, so the parent
        // is made first.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(testing_support::wavOf(testing_support::pcmOf(2.5, false)));
        // Closing writes out what Qt still buffers; the readers below open the file on their own.
        file.close();

        const std::filesystem::path native = nativePath(path);
        std::ifstream in(native, std::ios::binary);
        QVERIFY(in.is_open());
        const std::optional<std::chrono::milliseconds> length = readWavDuration(native);
        QVERIFY(length);
        QCOMPARE(length->count(), 2500);
        const WavInfo info = parseFile(native);
        QCOMPARE(info.durationMs(), qint64(2500));
        // The first 1,000 ms at 16,000 samples of 2 bytes a second make 32,000 bytes.
        QCOMPARE(qint64(readPcmRange(native, info, 0, 1000).size()), qint64(32'000));
    }
};

QTEST_MAIN(TestNativePath)
#include "test_native_path.moc"
