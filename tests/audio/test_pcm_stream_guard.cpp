/*
 * Runs the capture guard against a fake microphone on virtual time, so multi-second stalls and
 * pauses can be checked to the millisecond. A test builds a Rig, starts the guard, moves the clock
 * with at() and feeds audio through mic. The guard's callbacks write into the Rig's lists and
 * counters, which the test then compares. Audio must follow start(), because the guard listens to
 * the stream that its open call delivers. The expected times rest on three delays: 3 s for the
 * first audio, 4 s of silence afterwards, and 300 ms between closing and reopening.
 */
#include "audio/pcm_stream_guard.h"
#include "fakes/fake_recorder.h"
#include "fakes/fake_scheduler.h"
#include "support/log_capture.h"
#include "support/run_sync.h"

#include <QTest>

namespace {

// Builds the text the guard must hand to the crash sink, so a change in its wording breaks these
// tests. The two-string arg() call fills %1 and %2 in one pass, leaving %3 for the number:
// session, firstBuffer and 1 give "MicStallError(MicStallSource.session, firstBuffer, attempt 1)".
QString incident(const char *source, const char *reason, int attempt)
{
    return QStringLiteral("MicStallError(MicStallSource.%1, %2, attempt %3)")
        .arg(QLatin1String(source), QLatin1String(reason))
        .arg(attempt);
}

// The block must not be empty, because the guard does not count an empty piece as audio.
QByteArray block(char value = 7)
{
    return QByteArray(640, value);
}

// A guard over a fake microphone on virtual time, recording what reaches the
// consumer, the crash sink and the failure callback.
struct Rig {
    FakeScheduler time;
    FakeRecorder mic;
    QList<QByteArray> chunks;
    QStringList incidents;
    QList<CaptureHealth> healthSeen;
    int failedCalls = 0;
    bool sinkThrows = false;
    // Declared last so that it is destroyed first: the guard refers to time, and its callbacks
    // write to the members above.
    std::unique_ptr<PcmStreamGuard> guard;

    // The callbacks capture this, so a Rig has to stay where it was built; moving it would leave
    // them pointing at the old object.
    explicit Rig(int maxAttempts = 2, MicStallSource source = MicStallSource::session)
    {
        PcmStreamGuard::Inputs inputs;
        inputs.openSource = [this] { return mic.startStream(RecordConfig{}); };
        inputs.closeSource = [this] { return mic.stop(); };
        inputs.onChunk = [this](const QByteArray &chunk) { chunks << chunk; };
        inputs.recorderStates = mic.states();
        inputs.maxAttempts = maxAttempts;
        inputs.source = source;
        inputs.onFailed = [this] { ++failedCalls; };
        inputs.recordError = [this](const QString &error, const QString &) {
            // Throws before the text is stored, so incidents stays empty in this mode and a test
            // has to look in the log instead.
            if (sinkThrows)
                throw std::runtime_error("sink offline");
            incidents << error;
        };
        // The same fake object fills both trailing parameters, so the guard's timers and its time
        // readings cannot drift apart.
        guard = std::make_unique<PcmStreamGuard>(std::move(inputs), time, time);
        // Connected before any start(), so healthSeen also holds the first change, from idle to
        // starting.
        QObject::connect(guard.get(), &PcmStreamGuard::healthChanged,
                         [this](CaptureHealth health) { healthSeen << health; });
    }

    // Starting is asynchronous. Running the due work here lets the open call finish before the
    // test looks at health or delivers audio, unless the fake recorder is holding opens back.
    void start()
    {
        core::spawn(guard->start(), "test.start");
        time.runDue();
    }
    void stop()
    {
        core::spawn(guard->stop(), "test.stop");
        time.runDue();
    }
    // Moves virtual time to `ms` after the start of the test.
    void at(qint64 ms) { time.advance(ms - time.now()); }
};

} // namespace

class TestPcmStreamGuard : public QObject
{
    Q_OBJECT

private slots:
    void firstBuffer_data()
    {
        QTest::addColumn<int>("firstAudioAtMs");
        QTest::addColumn<QString>("expectedHealth");
        QTest::addColumn<QStringList>("expectedIncidents");
        QTest::newRow("audio after 2.9 s goes live quietly") << 2900 << "live" << QStringList();
        // The -1 means that no audio is delivered at all; the test body checks for a value of zero
        // or more.
        QTest::newRow("no audio: the tick at 3 s reopens")
            << -1 << "recovering" << QStringList{incident("session", "firstBuffer", 1)};
    }
    void firstBuffer()
    {
        QFETCH(int, firstAudioAtMs);
        QFETCH(QString, expectedHealth);
        QFETCH(QStringList, expectedIncidents);
        Rig rig;
        rig.start();
        QCOMPARE(rig.guard->health(), CaptureHealth::starting);
        if (firstAudioAtMs >= 0) {
            rig.at(firstAudioAtMs);
            rig.mic.deliver(block());
        }
        rig.at(3000);
        // QMap::value() returns a zero-valued enumerator for an unknown key, so a new row with
        // another health name needs an entry here too.
        const QMap<QString, CaptureHealth> names{{"live", CaptureHealth::live},
                                                 {"recovering", CaptureHealth::recovering}};
        QCOMPARE(rig.guard->health(), names.value(expectedHealth));
        QCOMPARE(rig.incidents, expectedIncidents);
        QCOMPARE(rig.guard->receivedAudio(), firstAudioAtMs >= 0);
    }

    void reopenClosesWaitsAndOpensAgain()
    {
        Rig rig;
        rig.start();
        rig.at(3000);
        // At the 3 s tick the source is closed at once, but the new open waits 300 ms. The checks
        // at 3299 and 3300 pin that pause from both sides.
        QCOMPARE(rig.mic.stops, 1);
        QCOMPARE(rig.mic.starts, 1);
        rig.at(3299);
        QCOMPARE(rig.mic.starts, 1);
        rig.at(3300);
        QCOMPARE(rig.mic.starts, 2);
        // A successful reopen is not yet a recovery: health turns live, and the attempt count
        // returns to 0, when audio arrives.
        QCOMPARE(rig.guard->health(), CaptureHealth::recovering);
        rig.mic.deliver(block());
        QCOMPARE(rig.guard->health(), CaptureHealth::live);
        QCOMPARE(rig.chunks.size(), 1);
        QCOMPARE(rig.guard->attempts(), 0);
    }

    void stallBound_data()
    {
        QTest::addColumn<int>("lastAudioAtMs");
        QTest::addColumn<bool>("stalled");
        // The limit is inclusive. Audio at 1000 ms leaves 5000 - 1000 = 4000 ms of silence, which
        // counts as a stall; audio at 1001 ms leaves 3999, which does not.
        QTest::newRow("silent exactly 4 s at the 5 s tick") << 1000 << true;
        QTest::newRow("silent 3.999 s at the 5 s tick") << 1001 << false;
    }
    void stallBound()
    {
        QFETCH(int, lastAudioAtMs);
        QFETCH(bool, stalled);
        Rig rig;
        rig.start();
        rig.at(lastAudioAtMs);
        rig.mic.deliver(block());
        rig.at(5000);
        QCOMPARE(rig.incidents, stalled ? QStringList{incident("session", "stall", 1)} : QStringList());
        QCOMPARE(rig.guard->health(), stalled ? CaptureHealth::recovering : CaptureHealth::live);
    }

    void attemptsRunOutThenFail()
    {
        Rig rig;
        rig.start();
        rig.at(3000); // attempt 1, reopened at 3.3 s
        // The wait for audio restarts at the reopen, not at the first start. At 6 s just 2.7 s
        // have passed since 3.3 s, so the 3 s limit is first exceeded on the 7 s tick.
        rig.at(7000); // 3.7 s without audio since the reopen: attempt 2
        QCOMPARE(rig.incidents,
                 (QStringList{incident("session", "firstBuffer", 1), incident("session", "restart", 2)}));
        QCOMPARE(rig.failedCalls, 0);
        // The second reopen came at 7.3 s, so by 11 s another 3.7 s have passed without audio and
        // both attempts are spent.
        rig.at(11000);
        QCOMPARE(rig.guard->health(), CaptureHealth::failed);
        QCOMPARE(rig.failedCalls, 1);
        QCOMPARE(rig.incidents.size(), 3);
        // The final incident repeats attempt 2, as the reported number does not go past
        // maxAttempts.
        QCOMPARE(rig.incidents.last(), incident("session", "restart", 2));
        // Three opens are the first start plus two reopens.
        QCOMPARE(rig.mic.starts, 3);
        QCOMPARE(rig.mic.stops, 3); // the failure releases the source too

        // A failed guard stays failed and watches nothing until started again.
        rig.at(60000);
        QCOMPARE(rig.incidents.size(), 3);
        QCOMPARE(rig.mic.starts, 3);
        // With no timer left pending, a failed guard cannot wake up and reopen the microphone by
        // itself.
        QCOMPARE(rig.time.pendingCount(), 0);

        // An explicit start is the way out of the failed state, and it opens the source afresh.
        rig.start();
        QCOMPARE(rig.guard->health(), CaptureHealth::starting);
        QCOMPARE(rig.mic.starts, 4);
        rig.mic.deliver(block());
        QCOMPARE(rig.guard->health(), CaptureHealth::live);
    }

    void audioBetweenAttemptsResetsTheCount()
    {
        Rig rig;
        rig.start();
        rig.at(3000);
        rig.at(4000);
        rig.mic.deliver(block());
        QCOMPARE(rig.guard->attempts(), 0);
        // Audio at 4 s and silence until 8 s make a stall. It is numbered 1 again rather than 2,
        // because the audio cleared the earlier attempt.
        rig.at(8000);
        QCOMPARE(rig.incidents, (QStringList{incident("session", "firstBuffer", 1), incident("session", "stall", 1)}));
    }

    void dictationHasOneAttempt()
    {
        // With a limit of 1, the reopen at 3.3 s is the sole retry. The silence found at 7 s
        // therefore fails the guard and is still reported as attempt 1.
        Rig rig(1, MicStallSource::dictado);
        rig.start();
        rig.at(3000);
        rig.at(7000);
        QCOMPARE(rig.incidents,
                 (QStringList{incident("dictado", "firstBuffer", 1), incident("dictado", "restart", 1)}));
        QCOMPARE(rig.guard->health(), CaptureHealth::failed);
        QCOMPARE(rig.failedCalls, 1);
    }

    void emptyPiecesAreNotAudio()
    {
        Rig rig;
        rig.start();
        rig.at(1000);
        // An empty piece is neither forwarded nor taken as a sign of life, so the first-audio
        // limit still runs out at 3 s.
        rig.mic.deliver(QByteArray());
        QVERIFY(rig.chunks.isEmpty());
        QCOMPARE(rig.guard->health(), CaptureHealth::starting);
        QVERIFY(!rig.guard->receivedAudio());
        rig.at(3000);
        QCOMPARE(rig.incidents, QStringList{incident("session", "firstBuffer", 1)});
    }

    void streamEvents_data()
    {
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the stream ends") << true << "streamEnd";
        QTest::newRow("the stream fails") << false << "streamError";
    }
    void streamEvents()
    {
        QFETCH(bool, ends);
        QFETCH(QString, reason);
        Rig rig;
        rig.start();
        rig.at(500);
        rig.mic.deliver(block());
        if (ends)
            rig.mic.endStream();
        else
            rig.mic.failStream("device unplugged");
        // No time passes here: an ended or failed stream is reported at once, without waiting for
        // a tick.
        rig.time.runDue();
        QCOMPARE(rig.incidents, QStringList{incident("session", reason.toLatin1().constData(), 1)});
        QCOMPARE(rig.guard->health(), CaptureHealth::recovering);
        // The event came at 500 ms, so the 300 ms pause ends at 800 ms.
        rig.at(800);
        QCOMPARE(rig.mic.starts, 2);
        rig.mic.deliver(block());
        QCOMPARE(rig.guard->health(), CaptureHealth::live);
    }

    void openFailuresRecoverOrFail_data()
    {
        QTest::addColumn<int>("failingOpens");
        QTest::addColumn<QStringList>("expectedIncidents");
        QTest::addColumn<bool>("failed");
        QTest::newRow("one refused open, then audio") << 1 << QStringList{incident("session", "open", 1)} << false;
        QTest::newRow("every open refused")
            << 5
            << QStringList{incident("session", "open", 1), incident("session", "open", 2),
                           incident("session", "open", 2)}
            << true;
    }
    void openFailuresRecoverOrFail()
    {
        QFETCH(int, failingOpens);
        QFETCH(QStringList, expectedIncidents);
        QFETCH(bool, failed);
        Rig rig;
        rig.mic.failOpens = failingOpens;
        rig.start();
        rig.at(1000);
        if (!failed)
            rig.mic.deliver(block());
        QCOMPARE(rig.incidents, expectedIncidents);
        QCOMPARE(rig.guard->health(), failed ? CaptureHealth::failed : CaptureHealth::live);
        QCOMPARE(rig.failedCalls, failed ? 1 : 0);
    }

    void stopDuringTheReopenPauseGivesUp()
    {
        Rig rig;
        rig.start();
        rig.at(3000);
        // Lands inside the pause from 3000 to 3300 ms, while the source is closed and the reopen
        // is still to come. The stop has to cancel that reopen, or starts would reach 2.
        rig.at(3100);
        rig.stop();
        rig.at(10000);
        QCOMPARE(rig.mic.starts, 1);
        QCOMPARE(rig.guard->health(), CaptureHealth::idle);
        QCOMPARE(rig.incidents.size(), 1);
        QCOMPARE(rig.failedCalls, 0);
    }

    void lateOpenIsIgnored_data()
    {
        QTest::addColumn<bool>("newerStart");
        QTest::newRow("after a stop") << false;
        QTest::newRow("after a newer start") << true;
    }
    void lateOpenIsIgnored()
    {
        QFETCH(bool, newerStart);
        Rig rig;
        // The first open is left unanswered, so the guard can be stopped or started again before
        // its stream exists.
        rig.mic.holdOpens = true;
        rig.start();
        QCOMPARE(rig.mic.heldOpens(), 1);
        if (newerStart) {
            rig.mic.holdOpens = false;
            rig.start();
        } else {
            rig.stop();
        }
        rig.mic.releaseOpen();
        rig.time.runDue();
        // The held open answers last, after the newer one.
        const auto late = rig.mic.opened.back();
        // A stream that arrives for an outdated start must get no listener, or two microphone
        // streams could feed the same consumer.
        QVERIFY(!late->hasListener());
        if (newerStart) {
            QCOMPARE(rig.mic.opened.size(), std::size_t(2));
            QVERIFY(rig.mic.opened.front()->hasListener());
            rig.mic.opened.front()->add(block());
            QCOMPARE(rig.guard->health(), CaptureHealth::live);
        } else {
            QCOMPARE(rig.guard->health(), CaptureHealth::idle);
        }
        // Audio on the outdated stream must not be forwarded, so the count stays at the one block
        // from the newer stream, or at 0 after a stop.
        late->add(block(1));
        QCOMPARE(rig.chunks.size(), newerStart ? 1 : 0);
    }

    void pauseSilencesTheWatchdog()
    {
        Rig rig;
        rig.start();
        rig.at(500);
        rig.mic.deliver(block());
        rig.at(1000);
        rig.guard->markPaused();
        rig.at(61000);
        QVERIFY(rig.incidents.isEmpty());
        // Resuming restarts the silence count. From 61 s, 64 s is just 3 s of silence and 65 s
        // reaches the 4 s limit, although the last audio came at 0.5 s.
        rig.guard->markResumed();
        rig.at(64000);
        QVERIFY(rig.incidents.isEmpty());
        rig.at(65000);
        QCOMPARE(rig.incidents, QStringList{incident("session", "stall", 1)});
    }

    void audioDuringPauseStillReachesTheConsumer()
    {
        Rig rig;
        rig.start();
        // Pausing suspends the stall check but does not cut the stream off from the consumer.
        rig.guard->markPaused();
        rig.mic.deliver(block(3));
        QCOMPARE(rig.chunks.size(), 1);
    }

    void brokenCrashSinkDoesNotStopRecovery()
    {
        testing_support::LogCapture log;
        Rig rig;
        rig.sinkThrows = true;
        rig.start();
        rig.at(3300);
        QCOMPARE(rig.mic.starts, 2);
        // The incident text goes to the log as well, so it survives a sink that throws, and the
        // reopen at 3.3 s still takes place.
        QVERIFY(log.contains(incident("session", "firstBuffer", 1)));
        QVERIFY(log.contains(QStringLiteral("Crash sink unavailable for a capture incident: sink offline")));
        rig.at(11000);
        QVERIFY(log.contains(QStringLiteral("Mic capture failed after no pcm")));
    }

    void stopGoesIdleAndHealthIsObservable()
    {
        Rig rig;
        rig.start();
        rig.mic.deliver(block());
        rig.stop();
        QCOMPARE(rig.healthSeen,
                 (QList<CaptureHealth>{CaptureHealth::starting, CaptureHealth::live, CaptureHealth::idle}));
        // The guard must have let go of the stream on stop, so this block is not forwarded and
        // cannot turn health live again.
        rig.mic.deliver(block());
        QCOMPARE(rig.chunks.size(), 1);
        rig.at(20000);
        QVERIFY(rig.incidents.isEmpty());
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPcmStreamGuard)
#include "test_pcm_stream_guard.moc"
