/*
 * Replays scripted request events against a phase timer on a fake clock and checks which limit
 * runs out and at what moment. Two tables of steps feed one shared helper, which either starts the
 * request at once or puts it in a queue, plays the steps in order, and then compares the failure
 * kind and the firing time. Time moves only through the wait steps, so no test waits in real time
 * and the expected moments are exact. A last test covers limits of zero and a request that
 * finishes early.
 */
#include "core/http_phase_timer.h"
#include "fakes/fake_scheduler.h"

#include <QTest>

using namespace core;

// QTest columns carry their values through Qt's meta-type system. The macro has to stand outside
// any namespace and after the type is complete, so the one for the step list comes below the
// unnamed namespace.
Q_DECLARE_METATYPE(std::optional<core::HttpFailureKind>)

namespace {
enum class Event { upload, sent, activity, connecting, wait };
struct Step {
    Event event;
    // Stays 0 for the sent, activity and connecting steps, where run() does not read it.
    qint64 value = 0; // upload: bytes sent of 100; wait: milliseconds
};
} // namespace
Q_DECLARE_METATYPE(QList<Step>)

class TestHttpPhaseTimer : public QObject
{
    Q_OBJECT

private slots:
    void eachPhaseRunsOverIntoItsOwnKind_data()
    {
        QTest::addColumn<bool>("body");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<std::optional<HttpFailureKind>>("expected");
        // -1 means that nothing fired: run() starts from that value and only the callback replaces
        // it.
        QTest::addColumn<qint64>("firedAt");

        using K = HttpFailureKind;
        QTest::newRow("nothing happens: connect")
            << false << QList<Step>{{Event::wait, 20000}} << std::optional<K>(K::connectionTimeout) << qint64(20000);
        // One millisecond short of both limits: 19999 of 20000 to connect, then 59999 of 60000 to
        // receive. The receive limit counts from the sent step, not from the start.
        QTest::newRow("connect just in time")
            << false << QList<Step>{{Event::wait, 19999}, {Event::sent}, {Event::wait, 59999}} << std::optional<K>() << qint64(-1);
        QTest::newRow("request sent, no answer: receive")
            << false << QList<Step>{{Event::wait, 5000}, {Event::sent}, {Event::wait, 60000}}
            << std::optional<K>(K::receiveTimeout) << qint64(65000);
        // 50000 + 50000 + 59999 = 159999 ms pass without a failure, because no single gap reaches
        // 60000.
        QTest::newRow("every received piece restarts receive")
            << false << QList<Step>{{Event::sent}, {Event::wait, 50000}, {Event::activity}, {Event::wait, 50000}, {Event::activity},
                           {Event::wait, 59999}}
            << std::optional<K>() << qint64(-1);
        // The second upload step, at 1000, starts the send limit afresh: 1000 + 30000 = 31000.
        QTest::newRow("upload stalls: send")
            << true << QList<Step>{{Event::upload, 10}, {Event::wait, 1000}, {Event::upload, 20}, {Event::wait, 30000}}
            << std::optional<K>(K::sendTimeout) << qint64(31000);
        // With a body still to go, the sent step does not open the receive phase, so the 30000 of
        // the send limit apply and not the 60000 of receive.
        QTest::newRow("head written, body stalls: send")
            << true << QList<Step>{{Event::sent}, {Event::wait, 30000}} << std::optional<K>(K::sendTimeout) << qint64(30000);
        QTest::newRow("upload completes: receive")
            << true << QList<Step>{{Event::upload, 50}, {Event::upload, 100}, {Event::wait, 60000}}
            << std::optional<K>(K::receiveTimeout) << qint64(60000);
        QTest::newRow("headers before request sent count as the answer starting")
            << false << QList<Step>{{Event::activity}, {Event::wait, 60000}} << std::optional<K>(K::receiveTimeout) << qint64(60000);
        // 15000 + 5000 = 20000: after start() the connect limit already runs, and the connecting
        // step leaves it alone. After queue() the same step is what starts it.
        QTest::newRow("a connection opened later does not restart connect")
            << false << QList<Step>{{Event::wait, 15000}, {Event::connecting}, {Event::wait, 5000}}
            << std::optional<K>(K::connectionTimeout) << qint64(20000);
    }

    // A request the wire may hold in its queue: waiting there has no limit;
    // the connect limit starts when a connection is opened for it, and a
    // request taken up on an open connection goes straight to its answer.
    void aQueuedRequestIsTimedFromWhenItIsTakenUp_data()
    {
        QTest::addColumn<bool>("body");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<std::optional<HttpFailureKind>>("expected");
        QTest::addColumn<qint64>("firedAt");

        using K = HttpFailureKind;
        QTest::newRow("a long wait in the queue, then sent and answered")
            << false << QList<Step>{{Event::wait, 90000}, {Event::sent}, {Event::wait, 59999}, {Event::activity}}
            << std::optional<K>() << qint64(-1);
        QTest::newRow("taken up on an open connection, no answer: receive")
            << false << QList<Step>{{Event::wait, 90000}, {Event::sent}, {Event::wait, 60000}}
            << std::optional<K>(K::receiveTimeout) << qint64(150000);
        QTest::newRow("a connection opened for it that never connects")
            << false << QList<Step>{{Event::wait, 90000}, {Event::connecting}, {Event::wait, 20000}}
            << std::optional<K>(K::connectionTimeout) << qint64(110000);
        QTest::newRow("taken up with a body that stalls: send")
            << true << QList<Step>{{Event::wait, 90000}, {Event::upload, 10}, {Event::wait, 30000}}
            << std::optional<K>(K::sendTimeout) << qint64(120000);
    }
    void aQueuedRequestIsTimedFromWhenItIsTakenUp()
    {
        QFETCH(bool, body);
        QFETCH(QList<Step>, steps);
        QFETCH(std::optional<HttpFailureKind>, expected);
        QFETCH(qint64, firedAt);
        run(body, true, steps, expected, firedAt);
    }
    void eachPhaseRunsOverIntoItsOwnKind()
    {
        QFETCH(bool, body);
        QFETCH(QList<Step>, steps);
        QFETCH(std::optional<HttpFailureKind>, expected);
        QFETCH(qint64, firedAt);
        run(body, false, steps, expected, firedAt);
    }

    void noLimitMeansNoTimerAndFinishStopsIt()
    {
        FakeScheduler time;
        int fired = 0;
        // A limit of 0 must not even schedule a timer, which the empty scheduler shows before any
        // time passes.
        HttpPhaseTimer unlimited(time, HttpTimeouts{0, 0, 0}, [&](HttpFailureKind) { ++fired; });
        unlimited.start(false);
        QCOMPARE(time.pendingCount(), 0);
        HttpPhaseTimer finished(time, HttpTimeouts{1000, 0, 1000}, [&](HttpFailureKind) { ++fired; });
        finished.start(false);
        finished.finish();
        time.advance(10000);
        QCOMPARE(fired, 0);
    }

private:
    static void run(bool body, bool queued, const QList<Step> &steps, std::optional<HttpFailureKind> expected,
                    qint64 firedAt)
    {
        FakeScheduler time;
        std::optional<HttpFailureKind> fired;
        qint64 firedTime = -1;
        // The limits stand in the order connect, send, receive. The callback writes to locals
        // declared before the timer, so they outlive it.
        HttpPhaseTimer timer(time, HttpTimeouts{20000, 30000, 60000}, [&](HttpFailureKind kind) {
            fired = kind;
            firedTime = time.now();
        });
        if (queued)
            timer.queue(body);
        else
            timer.start(body);
        for (const Step &step : steps) {
            switch (step.event) {
            case Event::upload:
                timer.uploadProgress(step.value, 100);
                break;
            case Event::sent:
                timer.requestSent();
                break;
            case Event::activity:
                timer.responseActivity();
                break;
            case Event::connecting:
                timer.connecting();
                break;
            case Event::wait:
                time.advance(step.value);
                break;
            }
        }
        // In the rows that expect a failure the last wait ends exactly on the limit: a timer that
        // is late by 1 ms has not fired yet and fails here.
        QCOMPARE(fired, expected);
        QCOMPARE(timer.expired(), expected);
        QCOMPARE(firedTime, firedAt);
    }
};

QTEST_GUILESS_MAIN(TestHttpPhaseTimer)
#include "test_http_phase_timer.moc"
