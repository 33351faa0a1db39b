/*
 * Exercises sealed recordings on real files in a temporary folder: sealing and unsealing whole
 * byte arrays, appending in pieces, reading ranges back, and refusing altered or cut data. Most
 * tests build a recording from seeded noise through the append helper, change its raw bytes on
 * disk if needed, then open a new Reader and compare with the plain audio. One key and one folder
 * serve the whole run, while a counter gives each recording its own path. Damage is handled in two
 * ways here: a whole sealed array that is cut must throw, while a recording file with a torn end
 * still opens with the records before it.
 */
#include "platform/durable_file.h"
#include "services/recording/sealed_audio_file.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr qint64 R = SealedAudioFile::kRecordSize;
constexpr qint64 H = SealedAudioFile::kHeaderSize;

QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed makes the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(generator.generate() & 0xff);
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that can't be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write");
    f.write(bytes);
}

// Only SealedAudioError counts as a refusal; another exception type passes through and fails the
// test instead of looking like a pass.
bool refused(const std::function<void()> &action)
{
    try {
        action();
    } catch (const SealedAudioError &) {
        return true;
    }
    return false;
}
} // namespace

class TestSealedAudioFile : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;
    AudioKey _key = SealedAudioFile::generateKey();
    int _n = 0;

    // Only makes a name; the file does not exist until something is written to it.
    QString freshPath() { return _dir.filePath(QStringLiteral("rec%1.pcm").arg(++_n)); }

    // A recording of `total` bytes appended in pieces of `piece`.
    QString record(const QByteArray &audio, qint64 piece)
    {
        const QString path = freshPath();
        // One state is carried through all the appends of a recording, as in a single run. Empty
        // audio never enters the loop, so no file is made.
        SealedAudioFile::AppendState state;
        for (qint64 at = 0; at < audio.size(); at += piece)
            SealedAudioFile::append(
                _key, path, QByteArrayView(audio).sliced(at, std::min<qint64>(piece, audio.size() - at)), state);
        return path;
    }

private slots:
    void wholeFilesRoundTrip_data()
    {
        QTest::addColumn<int>("size");
        // The sizes sit on both sides of the 4096-byte record boundary; the largest is 546 full
        // records plus 3628 bytes.
        for (int size : {0, 1, 4095, 4096, 4097, 2'240'044})
            QTest::addRow("%d bytes", size) << size;
    }
    void wholeFilesRoundTrip()
    {
        QFETCH(int, size);
        const QByteArray plain = noise(size, quint32(size));
        const QByteArray sealed = SealedAudioFile::seal(_key, plain);
        // Below 64 bytes the search proves nothing: an empty array is found in anything and a
        // single byte may turn up by chance, so those sizes pass by the second condition.
        QVERIFY(!sealed.contains(plain.left(64)) || size < 64);
        QCOMPARE(SealedAudioFile::unseal(_key, sealed), plain);
        // Two seals of the same audio share nothing but the format.
        QVERIFY(SealedAudioFile::seal(_key, plain).mid(12) != sealed.mid(12));
    }

    void appendedPiecesReadBackAtAnyOffset_data()
    {
        QTest::addColumn<int>("piece");
        QTest::newRow("20 ms pieces") << 640;
        // 4099 is three bytes over a record, so the pieces start 3, 6, 9 bytes into later records
        // and the boundary drifts.
        QTest::newRow("odd pieces across records") << 4099;
        QTest::newRow("exact records") << 4096;
    }
    void appendedPiecesReadBackAtAnyOffset()
    {
        QFETCH(int, piece);
        const QByteArray audio = noise(32000 * 3 + 17, 7);
        const QString path = record(audio, piece);
        // 96017 bytes make 23 full records and 1809 left over, so the file must measure H + 23 * R
        // + 1849: the short last record takes 40 bytes beyond its audio.
        QCOMPARE(QFileInfo(path).size(), H + (audio.size() / 4096) * R + (audio.size() % 4096) + 40);
        QCOMPARE(SealedAudioFile::plainLengthForSize(QFileInfo(path).size()), qint64(audio.size()));
        const SealedAudioFile::Reader reader(_key, path);
        QCOMPARE(reader.length(), qint64(audio.size()));
        QCOMPARE(reader.read(0, audio.size()), audio);
        // The end is exclusive. In order: across a boundary, one byte, exactly the third record,
        // up to the end, past the end (clamped to 17 bytes) and before the start (clamped to 10).
        for (auto [from, to] : {std::pair<qint64, qint64>{4095, 4097},
                                {1, 2},
                                {8192, 12288},
                                {50000, 96017},
                                {96000, 200000},
                                {-5, 10}}) {
            QCOMPARE(
                reader.read(from, to),
                audio.mid(std::max<qint64>(from, 0), std::min<qint64>(to, audio.size()) - std::max<qint64>(from, 0)));
        }
        QVERIFY(reader.read(500, 400).isEmpty());
    }

    // The cut at 10000 falls 1808 bytes into the third record, so the second append has to
    // continue a partly filled record using only what is on disk.
    void appendingAfterReopeningContinuesTheFile()
    {
        const QByteArray audio = noise(20000, 9);
        const QString path = freshPath();
        SealedAudioFile::AppendState first;
        SealedAudioFile::append(_key, path, QByteArrayView(audio).first(10000), first);
        SealedAudioFile::AppendState second; // a new run knows nothing of the file
        SealedAudioFile::append(_key, path, QByteArrayView(audio).sliced(10000), second);
        QCOMPARE(SealedAudioFile::Reader(_key, path).read(0, 20000), audio);
    }

    void tamperedRecordsAreRefused_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::newRow("a bit of a middle record's audio") << "flip-middle";
        QTest::newRow("a bit of a nonce") << "flip-nonce";
        QTest::newRow("the header's file id") << "flip-header";
        QTest::newRow("two records swapped") << "swap";
        QTest::newRow("a record from another recording") << "transplant";
    }
    void tamperedRecordsAreRefused()
    {
        QFETCH(QString, tamper);
        const QByteArray audio = noise(4096 * 6 + 100, 11);
        const QString path = record(audio, 640);
        QByteArray bytes = readFile(path);
        if (tamper == "flip-middle") {
            bytes[H + 2 * R + 500] = char(bytes[H + 2 * R + 500] ^ 0x01);
        } else if (tamper == "flip-nonce") {
            bytes[H + R + 3] = char(bytes[H + R + 3] ^ 0x80);
        } else if (tamper == "flip-header") {
            bytes[H - 1] = char(bytes[H - 1] ^ 0x01);
        } else if (tamper == "swap") {
            // Both records stay intact and the file keeps its length; only their order changes, so
            // the refusal must depend on position.
            const QByteArray one = bytes.mid(H + R, R);
            bytes.replace(H + R, R, bytes.mid(H + 2 * R, R));
            bytes.replace(H + 2 * R, R, one);
        } else {
            // Same key, same audio and same place in the file: only the recording it came from
            // differs.
            const QByteArray other = readFile(record(audio, 640));
            bytes.replace(H + R, R, other.mid(H + R, R));
        }
        writeFile(path, bytes);
        // Opening and reading are both inside the check, since either may be the one that throws.
        QVERIFY(refused([&] { SealedAudioFile::Reader(_key, path).read(0, audio.size()); }));
    }

    void anotherKeyIsRefused()
    {
        const QString path = record(noise(10000, 3), 640);
        const AudioKey other = SealedAudioFile::generateKey();
        QString message;
        try {
            SealedAudioFile::Reader(other, path);
        } catch (const SealedAudioError &e) {
            message = QString::fromUtf8(e.what());
        }
        // If nothing was thrown the message is still empty and this fails. It also pins the exact
        // wording.
        QCOMPARE(message, QStringLiteral("El audio guardado se cifró con otra clave."));
        QVERIFY(refused([&] { SealedAudioFile::unseal(other, SealedAudioFile::seal(_key, "abc")); }));
        SealedAudioFile::AppendState state;
        QVERIFY(refused([&] { SealedAudioFile::append(other, path, "more", state); }));
    }

    void cutTramosAreRefused_data()
    {
        QTest::addColumn<int>("keep");
        // This cut ends exactly on a record boundary, leaving two whole records, so the loss shows
        // only because the end is missing.
        QTest::newRow("last record removed") << int(H + 2 * R);
        QTest::newRow("last byte removed") << -1;
        QTest::newRow("header only") << int(H);
    }
    void cutTramosAreRefused()
    {
        QFETCH(int, keep);
        const QByteArray sealed = SealedAudioFile::seal(_key, noise(4096 * 2 + 1000, 5));
        // A negative keep means dropping the last byte instead of keeping a prefix.
        const QByteArray cut = keep < 0 ? sealed.chopped(1) : sealed.left(keep);
        QVERIFY(refused([&] { SealedAudioFile::unseal(_key, cut); }));
        QByteArray flipped = sealed;
        flipped[sealed.size() - 5] = char(flipped[sealed.size() - 5] ^ 0x10);
        QVERIFY(refused([&] { SealedAudioFile::unseal(_key, flipped); }));
    }

    void tornLastWriteLosesOnlyThatWrite()
    {
        const QByteArray audio = noise(4096 * 3 + 1500, 13);
        const QString path = record(audio, 640);
        // A crash in the middle of rewriting the last record leaves it torn.
        QByteArray bytes = readFile(path);
        // Ten bytes from the end lies in the fourth record, which holds the last 1500 bytes. That
        // whole record is dropped, leaving 12288 readable bytes, and "tail" is then appended at
        // that offset.
        bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 0xff);
        writeFile(path, bytes + QByteArray(7, 'x'));
        const SealedAudioFile::Reader reader(_key, path);
        QCOMPARE(reader.length(), qint64(4096 * 3));
        QCOMPARE(reader.read(0, reader.length()), audio.left(4096 * 3));
        // Recording goes on after the torn record.
        SealedAudioFile::AppendState state;
        SealedAudioFile::append(_key, path, "tail", state);
        QCOMPARE(SealedAudioFile::Reader(_key, path).read(0, 4096 * 3 + 4), audio.left(4096 * 3) + "tail");
    }

    void headerCutShortReadsEmpty()
    {
        const QString path = freshPath();
        // Three bytes of a header count as an empty recording, and the next append starts it from
        // offset 0. A path with no file also has length 0.
        writeFile(path, QByteArray("HVA"));
        QCOMPARE(SealedAudioFile::Reader(_key, path).length(), qint64(0));
        SealedAudioFile::AppendState state;
        SealedAudioFile::append(_key, path, "abc", state);
        QCOMPARE(SealedAudioFile::Reader(_key, path).read(0, 3), QByteArray("abc"));
        QCOMPARE(SealedAudioFile::Reader(_key, freshPath()).length(), qint64(0));
    }

    void missingFolderIsPathNotFound()
    {
        SealedAudioFile::AppendState state;
        bool pathNotFound = false;
        try {
            // Append does not create the missing folder; the failure must arrive as a FileError
            // that says so.
            SealedAudioFile::append(_key, _dir.filePath(QStringLiteral("gone/recording.pcm")), "abc", state);
        } catch (const FileError &e) {
            pathNotFound = e.isPathNotFound();
        }
        QVERIFY(pathNotFound);
    }
};

QTEST_GUILESS_MAIN(TestSealedAudioFile)
#include "test_sealed_audio_file.moc"
