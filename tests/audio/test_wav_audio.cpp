/*
 * Checks the loudness measure, the voice decision built on it, and the 44-byte header placed
 * before raw 16-bit samples. The samples are built byte by byte, and the header fields are read
 * back the same way, so the expected values do not depend on the byte order of the machine.
 */
#include "audio/wav_audio.h"

#include <QTest>

namespace {
// Writes the low byte first. The cast to unsigned keeps the sign from spreading in the shift:
// -16384 becomes 0xC000 and is stored as 00 C0.
std::vector<std::uint8_t> samples(int count, std::int16_t value)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < count; ++i) {
        bytes.push_back(std::uint8_t(std::uint16_t(value) & 0xff));
        bytes.push_back(std::uint8_t(std::uint16_t(value) >> 8));
    }
    return bytes;
}

std::uint32_t u32At(const std::vector<std::uint8_t> &b, std::size_t at)
{
    // The top byte is widened to unsigned before the shift, since a value of 0x80 or more would
    // otherwise reach the sign bit of int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

std::uint16_t u16At(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

QByteArray tag(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return QByteArray(reinterpret_cast<const char *>(b.data() + at), 4);
}
} // namespace

class TestWavAudio : public QObject
{
    Q_OBJECT

private slots:
    void rms_data()
    {
        QTest::addColumn<QByteArray>("pcm");
        QTest::addColumn<double>("expected");
        QTest::addColumn<bool>("voice");
        auto bytes = [](const std::vector<std::uint8_t> &v) {
            return QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size()));
        };
        QTest::newRow("empty") << QByteArray() << 0.0 << false;
        QTest::newRow("one byte") << QByteArray(1, '\x7f') << 0.0 << false;
        // The odd last byte is not half of a sample to be guessed at; it is dropped. What remains
        // is 16384 / 32768 = 0.5.
        QTest::newRow("three bytes use one sample")
            << (bytes(samples(1, -16384)) + QByteArray(1, '\x7f')) << 0.5 << true;
        // With constant samples the RMS equals the sample size over 32768. These two rows
        // therefore hold the voice threshold between about 0.00998 and 0.01001.
        QTest::newRow("all 328: just above the threshold") << bytes(samples(500, 328)) << 328.0 / 32768.0 << true;
        QTest::newRow("all 327: just below") << bytes(samples(500, 327)) << 327.0 / 32768.0 << false;
        QTest::newRow("full scale negative") << bytes(samples(10, -32768)) << 1.0 << true;
    }
    void rms()
    {
        QFETCH(QByteArray, pcm);
        QFETCH(double, expected);
        QFETCH(bool, voice);
        const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t *>(pcm.constData()),
                                                 std::size_t(pcm.size()));
        QVERIFY(qAbs(WavAudio::rms(span) - expected) < 1e-12);
        QCOMPARE(WavAudio::tieneVoz(span), voice);
    }

    void headerOfAnEmptyTramo()
    {
        const auto wav = WavAudio::wrapPcm16({});
        QCOMPARE(wav.size(), std::size_t(44));
        QCOMPARE(tag(wav, 0), QByteArray("RIFF"));
        // The RIFF size leaves out its own 8 leading bytes, so an empty recording gives 44 - 8 =
        // 36.
        QCOMPARE(u32At(wav, 4), 36u);
        QCOMPARE(tag(wav, 8), QByteArray("WAVE"));
        QCOMPARE(tag(wav, 12), QByteArray("fmt "));
        QCOMPARE(u32At(wav, 16), 16u);
        QCOMPARE(u16At(wav, 20), std::uint16_t(1));
        QCOMPARE(u16At(wav, 22), std::uint16_t(1));
        QCOMPARE(u32At(wav, 24), 16000u);
        // Bytes per second: 16000 samples of 2 bytes on one channel.
        QCOMPARE(u32At(wav, 28), 32000u);
        QCOMPARE(u16At(wav, 32), std::uint16_t(2));
        QCOMPARE(u16At(wav, 34), std::uint16_t(16));
        QCOMPARE(tag(wav, 36), QByteArray("data"));
        QCOMPARE(u32At(wav, 40), 0u);
    }

    void stereoHeaderAndCopy()
    {
        const auto pcm = samples(6, 1234);
        const auto before = pcm;
        // Six samples on two channels are three frames, or 12 bytes. The byte rate becomes 44100 *
        // 2 * 2 = 176400 and the frame size 4.
        const auto wav = WavAudio::wrapPcm16(pcm, 2, 44100);
        QCOMPARE(wav.size(), std::size_t(44 + 12));
        QCOMPARE(u32At(wav, 4), 12u + 36u);
        QCOMPARE(u16At(wav, 22), std::uint16_t(2));
        QCOMPARE(u32At(wav, 24), 44100u);
        QCOMPARE(u32At(wav, 28), 176400u);
        QCOMPARE(u16At(wav, 32), std::uint16_t(4));
        QCOMPARE(u32At(wav, 40), 12u);
        QVERIFY(std::equal(pcm.begin(), pcm.end(), wav.begin() + 44));
        QCOMPARE(pcm, before);
        // header() takes the data length in bytes, not samples, and has to agree with the start of
        // the wrapped result.
        const auto header = WavAudio::header(12, 2, 44100);
        QVERIFY(std::equal(header.begin(), header.end(), wav.begin()));
    }
};

QTEST_GUILESS_MAIN(TestWavAudio)
#include "test_wav_audio.moc"
