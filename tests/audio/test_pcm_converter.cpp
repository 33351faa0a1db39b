/*
 * Drives PcmConverter with synthetic audio and checks the amount and level of 16-bit mono output
 * at 16 kHz. One converter takes a whole stream in pieces, so its state has to survive from call
 * to call. The helpers build float input and read samples back from the output bytes.
 */
#include "audio/pcm_converter.h"

#include <QTest>

#include <cmath>
#include <cstring>

namespace {
// Each channel gets the same value, so mixing down by averaging leaves the level as it was.
std::vector<std::uint8_t> floatFrames(int frames, int channels, float value)
{
    std::vector<std::uint8_t> bytes(std::size_t(frames * channels) * 4);
    for (int i = 0; i < frames * channels; ++i)
        std::memcpy(bytes.data() + std::size_t(i) * 4, &value, 4);
    return bytes;
}

// Joins two bytes, low one first: 0x00 then 0x40 gives 16384. The index counts samples, not bytes.
std::int16_t sampleAt(const std::vector<std::uint8_t> &pcm, std::size_t index)
{
    return std::int16_t(std::uint16_t(pcm[index * 2]) | (std::uint16_t(pcm[index * 2 + 1]) << 8));
}
} // namespace

class TestPcmConverter : public QObject
{
    Q_OBJECT

private slots:
    void rates_data()
    {
        QTest::addColumn<int>("inRate");
        QTest::addColumn<int>("inChannels");
        QTest::addColumn<int>("expectedPerSecond");
        QTest::newRow("48 kHz stereo") << 48000 << 2 << 16000;
        QTest::newRow("44.1 kHz mono") << 44100 << 1 << 16000;
        QTest::newRow("8 kHz mono upsampled") << 8000 << 1 << 16000;
    }
    void rates()
    {
        QFETCH(int, inRate);
        QFETCH(int, inChannels);
        QFETCH(int, expectedPerSecond);
        PcmConverter converter(PcmConverter::SampleFormat::Float, inChannels, inRate, 16000);
        QVERIFY(!converter.isPassThrough());
        std::size_t samples = 0;
        std::vector<std::uint8_t> last;
        // One second in 10 ms pieces, as a device delivers it.
        for (int piece = 0; piece < 100; ++piece) {
            // The rates divide evenly by 100, so 44100 gives 441 whole frames a piece and the loop
            // feeds exactly one second.
            const auto bytes = floatFrames(inRate / 100, inChannels, 0.5f);
            last = converter.convert(bytes.data(), bytes.size());
            samples += last.size() / 2;
        }
        // Resampling in pieces may leave the total a sample or two off 16000.
        QVERIFY(std::abs(int(samples) - expectedPerSecond) <= 2);
        // A steady level passes unchanged once the filter has filled.
        QVERIFY(std::abs(sampleAt(last, last.size() / 2 - 1) - 16384) <= 2);
    }

    void partialFramesCarryOver()
    {
        // A stereo frame is 4 bytes, so a 7-byte piece holds one frame and 3 bytes of another;
        // losing those between calls would shorten the total.
        PcmConverter converter(PcmConverter::SampleFormat::Int16, 2, 32000, 16000);
        std::vector<std::uint8_t> frames;
        for (int i = 0; i < 400; ++i) {
            const std::int16_t v = 1000;
            for (int c = 0; c < 2; ++c) {
                frames.push_back(std::uint8_t(v & 0xff));
                frames.push_back(std::uint8_t(v >> 8));
            }
        }
        std::size_t total = 0;
        // Pieces of 7 bytes split frames everywhere.
        for (std::size_t at = 0; at < frames.size(); at += 7) {
            // The 1600 bytes make 228 full pieces and a last one of 4.
            const std::size_t n = std::min<std::size_t>(7, frames.size() - at);
            total += converter.convert(frames.data() + at, n).size();
        }
        QCOMPARE(total, std::size_t(400)); // 200 samples of 2 bytes
    }

    void sameFormatPassesThrough()
    {
        PcmConverter converter(PcmConverter::SampleFormat::Int16, 1, 16000, 16000);
        QVERIFY(converter.isPassThrough());
        // An odd count ends in half a sample, which must come through as well.
        const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5};
        QCOMPARE(converter.convert(bytes.data(), bytes.size()), bytes);
    }
};

QTEST_GUILESS_MAIN(TestPcmConverter)
#include "test_pcm_converter.moc"
