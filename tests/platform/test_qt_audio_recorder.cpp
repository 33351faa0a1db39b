#include "platform/audio_module_recorder.h"
#include "support/run_sync.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTest>
#include <QtEndian>

#include <cmath>

// The real microphone layer, as the program reaches it through its audio
// module, recording from the tests' private sound server
// (its default microphone hears a 440 Hz sine; see support/private_sound_server.sh).
class TestQtAudioRecorder : public QObject
{
    Q_OBJECT

private slots:
    // The asked format (16 kHz mono, 16-bit) at its real rate, with sound in it:
    // a recorder whose own stream were emptied would deliver nothing.
    void recordsTheMicrophoneAtItsRate()
    {
        QVERIFY2(!QMediaDevices::defaultAudioInput().isNull(),
                 "no microphone: this test runs with the private sound server (ctest starts it)");
        AudioModuleRecorder recorder;
        QVERIFY(recorder.hasPermission());
        RecordConfig config;
        QCOMPARE(config.sampleRate, 16000);
        QCOMPARE(config.channels, 1);
        std::shared_ptr<PcmStream> stream = testing_support::runSync(recorder.startStream(config));
        QVERIFY(stream);
        QByteArray received;
        QElapsedTimer clock;
        clock.start();
        auto subscription = stream->listen([&](const QByteArray &piece) { received += piece; });
        // A second and a half of audio: 48,000 bytes at 16,000 samples of 2 bytes a second.
        constexpr qint64 kWanted = 48'000;
        const bool enough = testing_support::spinUntil([&] { return received.size() >= kWanted; }, 15'000);
        const qint64 tookMs = clock.elapsed();
        const QByteArray recorded = received;
        testing_support::runSync(recorder.stop());
        const QString seen = QStringLiteral("%1 bytes in %2 ms").arg(recorded.size()).arg(tookMs);
        QVERIFY2(enough, qPrintable(seen));
        // Not faster than the clock (a wrong rate or an unconverted format
        // would deliver two or three times as many bytes), with a little slack
        // for the sound server's first buffer.
        QVERIFY2(tookMs >= 1500 - 400, qPrintable(seen));
        QVERIFY2(recorded.size() % 2 == 0 && recorded.size() <= kWanted + 16'000, qPrintable(seen));
        double sum = 0;
        const qsizetype samples = recorded.size() / 2;
        const auto *data = reinterpret_cast<const uchar *>(recorded.constData());
        for (qsizetype i = 0; i < samples; ++i) {
            const double value = qFromLittleEndian<qint16>(data + 2 * i) / 32768.0;
            sum += value * value;
        }
        const double rms = std::sqrt(sum / double(samples));
        QVERIFY2(rms > 0.01, qPrintable(QString::number(rms)));
    }

    void pauseAndResumeKeepTheStream()
    {
        AudioModuleRecorder recorder;
        std::shared_ptr<PcmStream> stream = testing_support::runSync(recorder.startStream(RecordConfig{}));
        qint64 bytes = 0;
        auto subscription = stream->listen([&](const QByteArray &piece) { bytes += piece.size(); });
        QVERIFY(testing_support::spinUntil([&] { return bytes > 0; }));
        testing_support::runSync(recorder.pause());
        testing_support::spinUntil([] { return false; }, 300);
        const qint64 paused = bytes;
        testing_support::spinUntil([] { return false; }, 500);
        QVERIFY2(bytes - paused < 3200, qPrintable(QString::number(bytes - paused)));
        testing_support::runSync(recorder.resume());
        QVERIFY(testing_support::spinUntil([&] { return bytes > paused + 3200; }));
        testing_support::runSync(recorder.stop());
    }
};

QTEST_MAIN(TestQtAudioRecorder)
#include "test_qt_audio_recorder.moc"
