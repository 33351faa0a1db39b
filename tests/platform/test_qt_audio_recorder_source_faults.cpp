#include "audio/pcm_stream_guard.h"
#include "platform/audio_module_recorder.h"
#include "support/microphone_faults.h"
#include "support/run_sync.h"

#include <QTest>

using testing_support::EventLoopWatch;
using testing_support::MicrophoneFaults;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

// The real microphone layer when the sound server's source stops running (a
// suspended PulseAudio source): Qt's backend waits inside its open until the
// source runs again, and the window must keep answering all that time.
class TestQtAudioRecorderSourceFaults : public QObject
{
    Q_OBJECT

    // Longest pause of the event loop that still counts as answering.
    static constexpr qint64 kAnsweringMs = 1000;

private slots:
    void initTestCase()
    {
        QVERIFY2(MicrophoneFaults::available(), "runs with the faults sound server (ctest starts it)");
    }

    void cleanup() { QVERIFY(MicrophoneFaults::wake()); }

    // Opening a suspended source neither answers nor blocks; a stop gives
    // the open up, and once the source runs again a new open records.
    void openingASuspendedSourceNeverBlocks()
    {
        AudioModuleRecorder recorder;
        // Its owner asks for the microphone first, which loads the layer; the
        // watch is on the open alone (the instrumented layer loads for seconds).
        recorder.hasPermission();
        QVERIFY(MicrophoneFaults::suspend());
        EventLoopWatch watch;
        const auto opening = start(recorder.startStream(RecordConfig{}));
        QVERIFY(!spinUntil([&] { return opening->done; }, 1500));
        QVERIFY2(watch.longestGapMs() < kAnsweringMs, qPrintable(QString::number(watch.longestGapMs())));

        runSync(recorder.stop());
        QVERIFY(spinUntil([&] { return opening->done; }));
        QVERIFY(opening->error);
        QVERIFY_THROWS_EXCEPTION(RecorderError, std::rethrow_exception(opening->error));

        // A second open while the first is still stuck inside Qt: it waits
        // its turn, and records once the source runs again.
        const auto reopening = start(recorder.startStream(RecordConfig{}));
        QVERIFY(!spinUntil([&] { return reopening->done; }, 500));
        QVERIFY(MicrophoneFaults::wake());
        watch.restart();
        QVERIFY(spinUntil([&] { return reopening->done; }, 10'000));
        QVERIFY(!reopening->error);
        std::shared_ptr<PcmStream> stream = *reopening->value;
        qint64 bytes = 0;
        auto subscription = stream->listen([&](const QByteArray &piece) { bytes += piece.size(); });
        QVERIFY(spinUntil([&] { return bytes >= 16'000; }, 10'000));
        QVERIFY2(watch.longestGapMs() < kAnsweringMs, qPrintable(QString::number(watch.longestGapMs())));
        runSync(recorder.stop());
    }

    // A source suspended mid-recording: its audio stops, the recorder can
    // be stopped and opened again at once (the stall guard's reopen), and
    // audio comes again when the source runs.
    void aSourceSuspendedWhileRecordingCanBeReopened()
    {
        AudioModuleRecorder recorder;
        std::shared_ptr<PcmStream> first = runSync(recorder.startStream(RecordConfig{}));
        qint64 bytes = 0;
        auto subscription = first->listen([&](const QByteArray &piece) { bytes += piece.size(); });
        QVERIFY(spinUntil([&] { return bytes > 3200; }, 10'000));

        QVERIFY(MicrophoneFaults::suspend());
        EventLoopWatch watch;
        spinUntil([] { return false; }, 500);
        const qint64 atSuspension = bytes;
        spinUntil([] { return false; }, 1000);
        QVERIFY2(bytes - atSuspension < 3200, qPrintable(QString::number(bytes - atSuspension)));

        runSync(recorder.stop());
        const auto reopening = start(recorder.startStream(RecordConfig{}));
        QVERIFY(!spinUntil([&] { return reopening->done; }, 1000));
        QVERIFY2(watch.longestGapMs() < kAnsweringMs, qPrintable(QString::number(watch.longestGapMs())));

        QVERIFY(MicrophoneFaults::wake());
        QVERIFY(spinUntil([&] { return reopening->done; }, 10'000));
        QVERIFY(!reopening->error);
        qint64 after = 0;
        const auto count = [&](const QByteArray &piece) { after += piece.size(); };
        auto again = (*reopening->value)->listen(count);
        // PulseAudio does not always keep the stream of an open it held while
        // the source was suspended: now and then, once the source runs, the
        // server has no stream of ours although Qt reports the source active,
        // and nothing comes. The stall guard meets that as a first buffer
        // that never comes and opens the source again; so does this test.
        if (!spinUntil([&] { return after > 0; }, PcmStreamGuard::kFirstBufferTimeoutMs)) {
            runSync(recorder.stop());
            std::shared_ptr<PcmStream> third = runSync(recorder.startStream(RecordConfig{}));
            again = third->listen(count);
        }
        QVERIFY(spinUntil([&] { return after >= 16'000; }, 10'000));
        runSync(recorder.stop());
    }

    // A recorder that goes while an open is stuck inside Qt leaves at once.
    void aRecorderGoesWhileItsOpenIsStuck()
    {
        QVERIFY(MicrophoneFaults::suspend());
        std::shared_ptr<testing_support::Outcome<std::shared_ptr<PcmStream>>> opening;
        QElapsedTimer took;
        // Qt does not hold every open of a suspended source (now and then
        // one comes back at once): an open that was not held is closed and
        // another tried, until one is.
        bool held = false;
        for (int attempt = 0; attempt < 5 && !held; ++attempt) {
            AudioModuleRecorder recorder;
            opening = start(recorder.startStream(RecordConfig{}));
            held = !spinUntil([&] { return opening->done; }, 500);
            if (held)
                took.start();
        }
        QVERIFY(held);
        QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(spinUntil([&] { return opening->done; }));
        QVERIFY(opening->error);
        // The stuck thread ends by itself once the source runs again.
        QVERIFY(MicrophoneFaults::wake());
        spinUntil([] { return false; }, 500);
    }
};

QTEST_MAIN(TestQtAudioRecorderSourceFaults)
#include "test_qt_audio_recorder_source_faults.moc"
