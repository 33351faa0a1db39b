/*
 * Drives AudioCaptureService through starting, live audio, stalls, pausing, retrying and stopping,
 * with a fake host channel or a fake microphone as the source. Time is virtual: nothing happens
 * until a test runs due work or advances the scheduler, so timeouts are checked to the millisecond
 * without waiting. A Rig wires the service to its fakes and collects the published audio and the
 * reported incidents. One test builds the service from the global locator instead, to follow an
 * incident into the log.
 */
#include "fakes/fake_call_audio_channel.h"
#include "fakes/fake_recorder.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_wake_lock.h"
#include "core/service_locator.h"
#include "services/recording/audio_capture_service.h"
#include "services/shell/crash_reporting_service.h"
#include "services/recording/windows_call_audio_client.h"
#include "support/log_capture.h"

#include <QTest>

namespace {

// 640 bytes are 20 ms of 16-bit mono at 16 kHz: 320 samples of 2 bytes.
QByteArray block(char value = 5)
{
    return QByteArray(640, value);
}

// Builds the exact text the service reports, so incident("stall", 1) gives
// "MicStallError(MicStallSource.session, stall, attempt 1)".
QString incident(const char *reason, int attempt)
{
    return QStringLiteral("MicStallError(MicStallSource.session, %1, attempt %2)")
        .arg(QLatin1String(reason))
        .arg(attempt);
}

// The service over the host's channel (or, with `microphoneOnly`, over a fake
// microphone), on virtual time.
struct Rig {
    // The fakes come before the service, and the subscription after it, because members are
    // destroyed in reverse: listening ends first, then the service goes, while the clock and host
    // it points to still exist.
    FakeScheduler time;
    FakeCallAudioChannel host{&time};
    // Not owned: it points into the recorder handed to the service, and is null when the rig uses
    // the host.
    FakeRecorder *mic = nullptr;
    FakeWakeLock wakeLock;
    QStringList incidents;
    QList<QByteArray> received;
    std::unique_ptr<AudioCaptureService> service;
    PcmStream::Subscription listening;

    explicit Rig(bool microphoneOnly = false)
    {
        AudioCaptureService::Collaborators c;
        if (microphoneOnly) {
            auto recorder = std::make_unique<FakeRecorder>();
            mic = recorder.get();
            c.microphone = std::move(recorder);
        } else {
            c.hostChannel = &host;
        }
        c.scheduler = &time;
        c.clock = &time;
        c.wakeLock = &wakeLock;
        // Captures this, as does the listener below, so a Rig must stay at the address where it
        // was built.
        c.recordError = [this](const QString &error, const QString &) { incidents << error; };
        service = std::make_unique<AudioCaptureService>(std::move(c));
        listening = service->pcm()->listen([this](const QByteArray &piece) { received << piece; });
    }

    // Runs what is due now without moving the clock; delays inside the task elapse later, through
    // at or stream.
    void run(core::Task<> task)
    {
        core::spawn(std::move(task), "test");
        time.runDue();
    }
    // Takes an absolute time, not a duration, and must not lie before the current one.
    void at(qint64 ms) { time.advance(ms - time.now()); }
    // One 20 ms block every 20 ms from now until `untilMs`.
    void stream(qint64 untilMs)
    {
        // Advances before sending, so from 0 to 1000 it sends 50 blocks, at 20, 40 and so on up to
        // 1000. A remainder shorter than 20 ms is left unspent.
        while (time.now() + 20 <= untilMs) {
            time.advance(20);
            host.sendBlock(block());
        }
    }
};

} // namespace

class TestAudioCaptureService : public QObject
{
    Q_OBJECT

private slots:
    void startAsksTheHostAndRepublishesItsAudio()
    {
        Rig rig;
        rig.run(rig.service->start());
        // A start first sends a stop, then the start itself; later tests count on this pair.
        QCOMPARE(rig.host.methods(), (QStringList{"stop", "start"}));
        QCOMPARE(rig.host.calls.last().arguments.value("captureSystemAudio"), QVariant(true));
        QCOMPARE(rig.wakeLock.holders(), 1);
        // Asking the host isn't enough to be live; that takes the first audio.
        QCOMPARE(rig.service->health(), CaptureHealth::starting);
        rig.stream(1000);
        QCOMPARE(rig.received.size(), 50);
        QCOMPARE(rig.service->health(), CaptureHealth::live);
        rig.stream(30000);
        QVERIFY(rig.incidents.isEmpty());
    }

    void stopEndsCaptureQuietly()
    {
        Rig rig;
        rig.run(rig.service->start());
        rig.stream(2000);
        rig.run(rig.service->stop());
        QCOMPARE(rig.host.methods().last(), QStringLiteral("stop"));
        QVERIFY(!rig.host.listening());
        QCOMPARE(rig.service->health(), CaptureHealth::idle);
        QCOMPARE(rig.wakeLock.holders(), 0);
        // The local stream closed with the stop; that is not an incident.
        rig.at(20000);
        QVERIFY(rig.incidents.isEmpty());
        // The published stream stays open for the next recording.
        rig.run(rig.service->start());
        // The clock already stands at 20000, so the end is given relative to now.
        rig.stream(rig.time.now() + 100);
        QCOMPARE(rig.service->health(), CaptureHealth::live);
    }

    void hostThatGoesQuietIsRestarted()
    {
        Rig rig;
        rig.run(rig.service->start());
        rig.stream(1000);
        // Marks where the calls of the first start end, so that mid shows just the recovery.
        const int callsBefore = rig.host.calls.size();
        rig.at(5000); // 4 s without a block
        QCOMPARE(rig.incidents, QStringList{incident("stall", 1)});
        QCOMPARE(rig.service->health(), CaptureHealth::recovering);
        QCOMPARE(rig.host.methods().mid(callsBefore), QStringList{"stop"});
        rig.at(5300);
        // The first stop closed the stalled capture; the second stop and the start are the usual
        // opening pair, sent again by 5300.
        QCOMPARE(rig.host.methods().mid(callsBefore), (QStringList{"stop", "stop", "start"}));
        rig.stream(5400);
        QCOMPARE(rig.service->health(), CaptureHealth::live);
    }

    void hostThatRefusesToStartEndsFailed()
    {
        Rig rig;
        // More refusals than the service makes attempts, so it gives up before they run out.
        rig.host.failNext.insert(QStringLiteral("start"), 10);
        rig.run(rig.service->start());
        rig.at(2000);
        QCOMPARE(rig.service->health(), CaptureHealth::failed);
        // Three failures are reported, and the last repeats attempt 2 instead of counting to 3.
        QCOMPARE(rig.incidents, (QStringList{incident("open", 1), incident("open", 2), incident("open", 2)}));
        // The therapist's retry starts over with fresh attempts.
        rig.host.failNext.clear();
        // The refusals had to be cleared first, or the leftover ones would meet this start too.
        rig.run(rig.service->retry());
        QCOMPARE(rig.service->health(), CaptureHealth::starting);
        rig.stream(rig.time.now() + 40);
        QCOMPARE(rig.service->health(), CaptureHealth::live);
    }

    void unknownStartMethodIsAnOpenFailure()
    {
        Rig rig;
        rig.host.unknownMethods.insert(QStringLiteral("start"));
        rig.run(rig.service->start());
        // value(0) yields an empty string when nothing was reported, so the comparison fails
        // instead of reading out of range.
        QCOMPARE(rig.incidents.value(0), incident("open", 1));
    }

    void pauseKeepsTheWatchdogQuiet()
    {
        Rig rig;
        rig.run(rig.service->start());
        rig.stream(1000);
        rig.run(rig.service->pause());
        QCOMPARE(rig.host.methods().last(), QStringLiteral("pause"));
        QVERIFY(!rig.host.sendBlock(block())); // the paused host sends nothing
        // 119 seconds without audio, far beyond the 4 seconds that count as a stall while
        // recording.
        rig.at(120000);
        QVERIFY(rig.incidents.isEmpty());
        rig.run(rig.service->resume());
        QCOMPARE(rig.host.methods().last(), QStringLiteral("resume"));
        rig.stream(121000);
        // 3999 ms after the last block, 1 ms short of the gap that raises a stall in
        // hostThatGoesQuietIsRestarted.
        rig.at(124999);
        QVERIFY(rig.incidents.isEmpty());
    }

    void systemAudioSwitch()
    {
        Rig rig;
        rig.service->setCaptureSystemAudio(true);
        // Lets queued work run, so an empty call list means nothing was sent, not that it was
        // still waiting.
        rig.time.runDue();
        QVERIFY(rig.host.calls.isEmpty()); // unchanged: nothing sent
        rig.service->setCaptureSystemAudio(false);
        rig.time.runDue();
        QCOMPARE(rig.host.methods(), QStringList{"setSystemAudioEnabled"});
        QCOMPARE(rig.host.calls.last().arguments.value("enabled"), QVariant(false));
        rig.run(rig.service->start());
        // The choice made before recording is kept and goes out with the start.
        QCOMPARE(rig.host.calls.last().arguments.value("captureSystemAudio"), QVariant(false));
    }

    void unansweredStopIsAbandonedAfterTwoSeconds()
    {
        testing_support::LogCapture log;
        Rig rig;
        rig.run(rig.service->start());
        rig.stream(500);
        // Set after the start, whose own opening stop would otherwise be delayed as well.
        rig.host.answerDelayMs.insert(QStringLiteral("stop"), 60000);
        bool stopped = false;
        // The lambda captures nothing and takes its pointers as parameters: those are copied into
        // the coroutine frame, while captures would die with the temporary lambda.
        core::spawn(
            [](AudioCaptureService *service, bool *done) -> core::Task<> {
                co_await service->stop();
                *done = true;
            }(rig.service.get(), &stopped),
            "test.stop");
        // The stop was asked for at 500, so its 2000 ms limit falls at 2500 exactly; the host's
        // answer would come much later.
        rig.at(2499);
        QVERIFY(!stopped);
        rig.at(2500);
        QVERIFY(stopped);
        QVERIFY(!rig.host.listening());
        QVERIFY(log.contains(
            QStringLiteral("WindowsCallAudioClient stop: WindowsCallAudioClient stop timed out after 2000 ms")));
    }

    void permission()
    {
        Rig host;
        // With a host channel the answer is yes without any microphone; otherwise it follows the
        // recorder, and is asked anew on every call.
        QVERIFY(testing_support_ensure(host));
        Rig mic(true);
        mic.mic->permission = false;
        QVERIFY(!testing_support_ensure(mic));
        mic.mic->permission = true;
        QVERIFY(testing_support_ensure(mic));
    }

    void microphoneAloneWhenThereIsNoHost()
    {
        Rig rig(true);
        rig.run(rig.service->start());
        QCOMPARE(rig.mic->starts, 1);
        QCOMPARE(rig.mic->lastConfig.sampleRate, 16000);
        QCOMPARE(rig.mic->lastConfig.channels, 1);
        rig.at(100);
        rig.mic->deliver(block());
        QCOMPARE(rig.received.size(), 1);
        QCOMPARE(rig.service->health(), CaptureHealth::live);
        // A microphone that reports itself stopped and goes quiet is reopened.
        rig.mic->reportState(RecorderState::stop);
        rig.at(4000);
        // The reported stop raises no incident by itself: at 4000 the last block is 3900 ms old.
        QVERIFY(rig.incidents.isEmpty());
        rig.at(5000);
        QCOMPARE(rig.incidents, QStringList{incident("stall", 1)});
        rig.at(5300);
        QCOMPARE(rig.mic->starts, 2);
        rig.run(rig.service->pause());
        QCOMPARE(rig.mic->pauses, 1);
        rig.run(rig.service->stop());
        // The recorder is inspected after the stop, so the service must keep the object alive
        // until it is destroyed itself.
        QVERIFY(!rig.mic->isOpen());
    }

    void clientStreamBeforeStart()
    {
        FakeScheduler time;
        FakeCallAudioChannel host(&time);
        WindowsCallAudioClient client(host, time);
        // Stays empty if nothing is thrown, which makes the comparison below fail.
        QString message;
        try {
            client.pcm();
        } catch (const std::logic_error &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("WindowsCallAudioClient no iniciado"));
    }

    void fromTheLocatorIncidentsReachTheCrashReporter_data()
    {
        QTest::addColumn<bool>("crashReporterRegistered");
        QTest::newRow("crash reporter registered") << true;
        QTest::newRow("no crash reporter") << false;
    }
    void fromTheLocatorIncidentsReachTheCrashReporter()
    {
        QFETCH(bool, crashReporterRegistered);
        testing_support::LogCapture log;
        auto &locator = core::locator();
        // The locator is global, so it is emptied before and after; entries left by one row would
        // leak into the next.
        locator.reset();
        auto *time = new FakeScheduler;
        auto *host = new FakeCallAudioChannel(time);
        locator.replace<core::Scheduler>(time);
        // A separate object, because registering the scheduler twice would have it deleted twice.
        locator.replace<core::Clock>(new ClockOf(*time));
        locator.replace<CallAudioChannel>(host);
        if (crashReporterRegistered)
            locator.replace<CrashReportingService>(new CrashReportingService);
        std::unique_ptr<AudioCaptureService> service(AudioCaptureService::fromLocator());
        core::spawn(service->start(), "test.start");
        // No block is ever sent, so the wait for the first buffer runs out within 3 seconds and
        // the third call closes the failed capture.
        time->advance(3000);
        QCOMPARE(host->methods().mid(0, 3), (QStringList{"stop", "start", "stop"}));
        const QString incidentLine = incident("firstBuffer", 1);
        if (crashReporterRegistered) {
            // The closing newline in the prefix pins the end of the incident text, so a longer
            // message wouldn't match.
            QCOMPARE(log.countStartingWith(QStringLiteral("Unhandled error: ") + incidentLine + QLatin1Char('\n')), 1);
        } else {
            QCOMPARE(log.countStartingWith(QStringLiteral("Crash sink unavailable for a capture incident: ")), 1);
            QVERIFY(log.contains(incidentLine));
        }
        // The service goes before the locator, which owns the scheduler and host it still uses.
        service.reset();
        locator.reset();
    }

private:
    // The fake scheduler's clock, registered apart (the locator owns each entry).
    struct ClockOf final : core::Clock {
        explicit ClockOf(FakeScheduler &time) : time(time) {}
        qint64 nowUtcMicros() const override { return time.nowUtcMicros(); }
        qint64 monotonicMs() const override { return time.monotonicMs(); }
        // Not owned; the clock can be read just as long as the scheduler exists.
        FakeScheduler &time;
    };

    // Runs due work without advancing time, so false means either refused or not answered at once.
    static bool testing_support_ensure(Rig &rig)
    {
        bool answer = false;
        core::spawn(
            [](AudioCaptureService *service, bool *out) -> core::Task<> {
                *out = co_await service->ensurePermission();
            }(rig.service.get(), &answer),
            "test.permission");
        rig.time.runDue();
        return answer;
    }
};

QTEST_GUILESS_MAIN(TestAudioCaptureService)
#include "test_audio_capture_service.moc"
