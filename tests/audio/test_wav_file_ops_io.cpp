/*
 * Writes small WAV files to a temporary directory and checks how they are parsed and how a time
 * range is read back from them. The helpers assemble a file from the inside out: fmtBody() and
 * rampData() make bodies, chunk() adds an id and a size, and riff() wraps the result. parseFile()
 * must run before a range can be read from a real file, because the WavInfo it returns tells
 * readPcmRange() where the audio lies and how long it is.
 */
#include "audio/wav_file_ops_io.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    b[0] = char(v & 0xff);
    b[1] = char(v >> 8);
    return b;
}

// A negative declaredSize means the true body size; another value lets a test write a size that
// the file does not hold. An odd body gets one zero byte after it that the size leaves out, as
// RIFF requires, so "abc" takes 8 + 3 + 1 = 12 bytes. The id must have four characters, hence the
// space in "fmt ".
QByteArray chunk(const char *id, const QByteArray &body, qint64 declaredSize = -1, bool pad = true)
{
    const quint32 size = declaredSize >= 0 ? quint32(declaredSize) : quint32(body.size());
    QByteArray c = QByteArray(id, 4) + le32(size) + body;
    if (pad && body.size() % 2 == 1)
        c += '\0';
    return c;
}

// The byte rate and frame size are derived from the other fields, so each row has to vary just the
// field it is about. The extra bytes are zeros appended to the 16-byte body.
QByteArray fmtBody(quint16 format, quint16 channels, quint32 rate, quint16 bits, int extra = 0)
{
    QByteArray b = le16(format) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) +
        le16(quint16(channels * bits / 8)) + le16(bits);
    return b + QByteArray(extra, '\0');
}

// The RIFF size covers the form name and the chunks, which is why 4 is added.
QByteArray riff(const QByteArray &chunks, const char *form = "WAVE")
{
    return QByteArray("RIFF") + le32(quint32(chunks.size() + 4)) + QByteArray(form, 4) + chunks;
}

// Frames whose samples count up, so a range read shows where it started.
QByteArray rampData(int frames, int channels)
{
    QByteArray data;
    // The values wrap at 65,536, so a stereo ramp repeats after 32,768 frames. A one-second file
    // at 44.1 kHz goes past that point, and two positions exactly that far apart would look alike.
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            data += le16(quint16(f * channels + c));
    return data;
}

// Goes through UTF-16 rather than a narrow string, so a temporary path with non-ASCII characters
// does not depend on the local encoding.
std::filesystem::path toPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

} // namespace

class TestWavFileOpsIo : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    int _counter = 0;

    // The counter gives every call a new name, since all rows share one directory. The QFile
    // closes as the function returns, so the bytes are flushed before the caller parses the file.
    std::filesystem::path write(const QByteArray &bytes)
    {
        const QString path = _dir.filePath(QStringLiteral("f%1.wav").arg(++_counter));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write the test file");
        f.write(bytes);
        return toPath(path);
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Error texts are compared word for word, so rewording a message in the parser means
        // changing its row here.
        QTest::addColumn<QString>("error"); // empty: parses
        QTest::addColumn<QList<qint64>>("info"); // rate, channels, dataOffset, dataLength, durationMs

        const QByteArray pcm = rampData(1600, 1); // 100 ms at 16 kHz
        // The audio begins at 44: 12 bytes of RIFF header, 8 + 16 for the fmt chunk and 8 for the
        // data chunk header.
        QTest::newRow("canonical 16 kHz mono") << riff(chunk("fmt ", fmtBody(1, 1, 16000, 16)) + chunk("data", pcm))
                                               << QString() << QList<qint64>{16000, 1, 44, 3200, 100};
        QTest::newRow("fmt body of 18 bytes") << riff(chunk("fmt ", fmtBody(1, 1, 16000, 16, 2)) + chunk("data", pcm))
                                              << QString() << QList<qint64>{16000, 1, 46, 3200, 100};
        QTest::newRow("fmt body of 14 bytes")
            << riff(chunk("fmt ", fmtBody(1, 1, 16000, 16).left(14)) + chunk("data", pcm))
            << QStringLiteral("El encabezado fmt del WAV está incompleto.") << QList<qint64>{};
        // The padded LIST chunk takes 12 bytes, moving the audio from 44 to 56. A parser that
        // ignored the padding would look for the next chunk one byte too early.
        QTest::newRow("odd chunk before data is padded")
            << riff(chunk("fmt ", fmtBody(1, 1, 16000, 16)) + chunk("LIST", QByteArray("abc")) + chunk("data", pcm))
            << QString() << QList<qint64>{16000, 1, 56, 3200, 100};
        QTest::newRow("extra chunks before fmt")
            << riff(chunk("JUNK", QByteArray(28, 'j')) + chunk("fmt ", fmtBody(1, 1, 16000, 16)) + chunk("data", pcm))
            << QString() << QList<qint64>{16000, 1, 80, 3200, 100};
        // The declared 100,000 bytes are cut to the 501 present. At 32 bytes per millisecond that
        // is 15.6 ms, reported as 15.
        QTest::newRow("data declares more than the file holds")
            << riff(chunk("fmt ", fmtBody(1, 1, 16000, 16)) + chunk("data", pcm.left(501), 100000, false)) << QString()
            << QList<qint64>{16000, 1, 44, 501, 15};
        QTest::newRow("stereo 44.1 kHz") << riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) +
                                                 chunk("data", rampData(44100, 2)))
                                         << QString() << QList<qint64>{44100, 2, 44, 176400, 1000};
        // The parser cannot stop at the data chunk, nor demand that the format come first. With
        // data leading, the audio begins at 12 + 8 = 20.
        QTest::newRow("fmt after data is still found")
            << riff(chunk("data", pcm) + chunk("fmt ", fmtBody(1, 1, 16000, 16))) << QString()
            << QList<qint64>{16000, 1, 20, 3200, 100};
        QTest::newRow("8-bit") << riff(chunk("fmt ", fmtBody(1, 1, 8000, 8)) + chunk("data", pcm))
                               << QStringLiteral("El WAV debe ser PCM de 16 bits. Recibido formato 1, 8 bits.")
                               << QList<qint64>{};
        QTest::newRow("24-bit") << riff(chunk("fmt ", fmtBody(1, 1, 48000, 24)) + chunk("data", pcm))
                                << QStringLiteral("El WAV debe ser PCM de 16 bits. Recibido formato 1, 24 bits.")
                                << QList<qint64>{};
        QTest::newRow("float") << riff(chunk("fmt ", fmtBody(3, 1, 48000, 32)) + chunk("data", pcm))
                               << QStringLiteral("El WAV debe ser PCM de 16 bits. Recibido formato 3, 32 bits.")
                               << QList<qint64>{};
        // Format 65534 is refused even though its samples are 16 bits wide, so the format number
        // has to be 1 as well.
        QTest::newRow("extensible") << riff(chunk("fmt ", fmtBody(0xFFFE, 2, 48000, 16, 24)) + chunk("data", pcm))
                                    << QStringLiteral(
                                           "El WAV debe ser PCM de 16 bits. Recibido formato 65534, 16 bits.")
                                    << QList<qint64>{};
        QTest::newRow("0 channels") << riff(chunk("fmt ", fmtBody(1, 0, 16000, 16)) + chunk("data", pcm))
                                    << QStringLiteral("El WAV declara 0 canales o una frecuencia de 0 Hz.")
                                    << QList<qint64>{};
        QTest::newRow("zero rate") << riff(chunk("fmt ", fmtBody(1, 1, 0, 16)) + chunk("data", pcm))
                                   << QStringLiteral("El WAV declara 0 canales o una frecuencia de 0 Hz.")
                                   << QList<qint64>{};
        QTest::newRow("RIFF but not WAVE")
            << riff(chunk("fmt ", fmtBody(1, 1, 16000, 16)), "AVI ")
            << QStringLiteral("Solo se aceptan archivos WAV (RIFF/WAVE).") << QList<qint64>{};
        QTest::newRow("not RIFF") << QByteArray("ID3\x03 not audio at all")
                                  << QStringLiteral("Solo se aceptan archivos WAV (RIFF/WAVE).") << QList<qint64>{};
        // The explicit length of 10 keeps the zero bytes, which would otherwise end the string
        // after five characters.
        QTest::newRow("shorter than 12 bytes")
            << QByteArray("RIFF\x10\0\0\0WA", 10) << QStringLiteral("El archivo WAV es demasiado corto.")
            << QList<qint64>{};
        QTest::newRow("fmt without data")
            << riff(chunk("fmt ", fmtBody(1, 1, 16000, 16)))
            << QStringLiteral("El WAV no tiene un bloque de audio válido.") << QList<qint64>{};
        QTest::newRow("data without fmt")
            << riff(chunk("data", pcm)) << QStringLiteral("El WAV no tiene un bloque de audio válido.")
            << QList<qint64>{};
        // Three bytes cannot hold an 8-byte chunk header, so the scan ends there and the file
        // counts as having no audio block.
        QTest::newRow("chunk header cut off")
            << riff(chunk("fmt ", fmtBody(1, 1, 16000, 16)) + QByteArray("dat"))
            << QStringLiteral("El WAV no tiene un bloque de audio válido.") << QList<qint64>{};
    }
    void parse()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QFETCH(QList<qint64>, info);
        const auto path = write(file);
        try {
            const WavInfo parsed = parseFile(path);
            // Guards the rows that expect an error: without it, a file that parsed by mistake
            // would go on to be compared with an empty info list.
            QVERIFY2(error.isEmpty(), "expected a format error");
            QCOMPARE((QList<qint64>{parsed.sampleRate, parsed.channels, parsed.dataOffset, parsed.dataLength,
                                    parsed.durationMs()}),
                     info);
            QCOMPARE(parsed.bitsPerSample, qint64(16));
        } catch (const WavFormatException &e) {
            // Covers the opposite slip too. A row that should parse has an empty error, so an
            // unexpected message fails the comparison.
            QCOMPARE(QString::fromStdString(e.message()), error);
        }
    }

    void unreadableFileIsAFileError()
    {
        bool threw = false;
        try {
            // No test writes this name, as write() uses f1.wav, f2.wav and so on. A missing file
            // must surface as a filesystem error, distinct from the format exception for bad
            // content.
            parseFile(toPath(_dir.filePath(QStringLiteral("missing.wav"))));
        } catch (const std::filesystem::filesystem_error &) {
            threw = true;
        }
        QVERIFY(threw);
    }

    void durationGuards()
    {
        WavInfo info;
        info.dataLength = 320000;
        info.sampleRate = 16000;
        info.channels = 1;
        // 320,000 bytes at 16,000 * 2 bytes per second make 10 s.
        QCOMPARE(info.durationMs(), qint64(10000));
        // With zero channels or a zero rate the divisor would be 0, so the duration must come back
        // as 0 instead.
        info.channels = 0;
        QCOMPARE(info.durationMs(), qint64(0));
        info.channels = 1;
        info.sampleRate = 0;
        QCOMPARE(info.durationMs(), qint64(0));
    }

    void ranges_data()
    {
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<qint64>("endMs");
        QTest::addColumn<int>("firstFrame");
        QTest::addColumn<int>("frames");
        // stereo 44.1 kHz, 1 s of audio
        QTest::newRow("first 10 ms") << qint64(0) << qint64(10) << 0 << 441;
        // One millisecond is 44.1 frames. The start rounds down to frame 44 and the end, 132.3, to
        // frame 132, which leaves 88 whole frames. Cutting inside a frame would swap the channels
        // or split a sample.
        QTest::newRow("starts on a whole frame") << qint64(1) << qint64(3) << 44 << 88;
        // 990 ms is frame 43,659 exactly. The requested 5 s end is cut to the 44,100 frames
        // present, leaving 441.
        QTest::newRow("cut at the data end") << qint64(990) << qint64(5000) << 43659 << 441;
        QTest::newRow("empty when start >= end") << qint64(500) << qint64(500) << 0 << 0;
        QTest::newRow("empty past the end") << qint64(2000) << qint64(3000) << 0 << 0;
    }
    void ranges()
    {
        QFETCH(qint64, startMs);
        QFETCH(qint64, endMs);
        QFETCH(int, firstFrame);
        QFETCH(int, frames);
        const QByteArray data = rampData(44100, 2);
        // The LIST chunk after the audio is there to be avoided: a read that ran past the data end
        // would bring back its 'x' bytes.
        const auto path = write(
            riff(chunk("fmt ", fmtBody(1, 2, 44100, 16)) + chunk("data", data) + chunk("LIST", QByteArray(16, 'x'))));
        const WavInfo info = parseFile(path);
        const auto bytes = readPcmRange(path, info, startMs, endMs);
        // A stereo frame is 4 bytes, two channels of 2 bytes.
        QCOMPARE(qsizetype(bytes.size()), qsizetype(frames) * 4);
        if (frames > 0)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())),
                     data.mid(firstFrame * 4, frames * 4));
    }

    void emptyRangeDoesNotOpen()
    {
        WavInfo info;
        info.sampleRate = 16000;
        info.channels = 1;
        info.dataOffset = 44;
        info.dataLength = 32000;
        // The info describes a valid second of audio, so the empty result comes from the reversed
        // range alone. The file does not exist, which shows that the range is checked before the
        // file is needed.
        QVERIFY(readPcmRange(toPath(_dir.filePath(QStringLiteral("gone.wav"))), info, 300, 200).empty());
    }
};

QTEST_GUILESS_MAIN(TestWavFileOpsIo)
#include "test_wav_file_ops_io.moc"
