/*
 * Checks that readWavDuration gives whole milliseconds for a well-formed WAV file and nothing for
 * one it cannot measure. Each table row builds its bytes in memory, mostly through
 * WavAudio::wrapPcm16; the test writes them to a file of its own in a temporary directory and
 * reads them back by path. An absent duration is compared as -1.
 */
#include "audio/wav_audio.h"
#include "services/recording/wav_duration_io.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray canonicalWav(int pcmBytes, int channels = 1, int rate = 16000)
{
    const auto wav = WavAudio::wrapPcm16(std::vector<std::uint8_t>(std::size_t(pcmBytes), 0), channels, rate);
    return QByteArray(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
}
} // namespace

class TestWavDurationIo : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;

private slots:
    void duration_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("expected"); // -1: none
        QTest::newRow("2 s of 16 kHz mono") << canonicalWav(64000) << qint64(2000);
        // 16 kHz mono 16-bit sound takes 32 bytes a millisecond: 64031 / 32 is 2000.97, and the
        // fraction is dropped.
        QTest::newRow("rounded down") << canonicalWav(64031) << qint64(2000);
        QTest::newRow("stereo 44.1 kHz") << canonicalWav(176400 / 2, 2, 44100) << qint64(500);
        QTest::newRow("header only") << canonicalWav(0) << qint64(-1);
        QTest::newRow("zero byte rate") << canonicalWav(100, 0) << qint64(-1);
        QTest::newRow("not RIFF") << QByteArray(100, 'x') << qint64(-1);
        QTest::newRow("RIFF but not WAVE") << canonicalWav(100).replace(8, 4, "AVI ") << qint64(-1);
        QTest::newRow("shorter than a header") << canonicalWav(0).left(40) << qint64(-1);
    }
    void duration()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, expected);
        const QString path = _dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_') + ".wav");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
        // Closing writes out what QFile still buffers, so that the reader, which gets only the
        // path, finds the whole file.
        f.close();
        const auto duration = readWavDuration(std::filesystem::path(path.toStdU16String()));
        QCOMPARE(duration ? qint64(duration->count()) : qint64(-1), expected);
    }

    void missingFileIsNone()
    {
        QVERIFY(!readWavDuration(std::filesystem::path(_dir.filePath(QStringLiteral("nowhere.wav")).toStdU16String())));
    }
};

QTEST_GUILESS_MAIN(TestWavDurationIo)
#include "test_wav_duration_io.moc"
