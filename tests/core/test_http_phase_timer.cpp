#include "core/http_phase_timer.h"
#include "fakes/fake_scheduler.h"

#include <QTest>

using namespace core;

Q_DECLARE_METATYPE(std::optional<core::HttpFailureKind>)

namespace {
enum class Event { upload, sent, activity, wait };
struct Step {
    Event event;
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
        QTest::addColumn<qint64>("firedAt");

        using K = HttpFailureKind;
        QTest::newRow("nothing happens: connect")
            << false << QList<Step>{{Event::wait, 20000}} << std::optional<K>(K::connectionTimeout) << qint64(20000);
        QTest::newRow("connect just in time")
            << false << QList<Step>{{Event::wait, 19999}, {Event::sent}, {Event::wait, 59999}} << std::optional<K>() << qint64(-1);
        QTest::newRow("request sent, no answer: receive")
            << false << QList<Step>{{Event::wait, 5000}, {Event::sent}, {Event::wait, 60000}}
            << std::optional<K>(K::receiveTimeout) << qint64(65000);
        QTest::newRow("every received piece restarts receive")
            << false << QList<Step>{{Event::sent}, {Event::wait, 50000}, {Event::activity}, {Event::wait, 50000}, {Event::activity},
                           {Event::wait, 59999}}
            << std::optional<K>() << qint64(-1);
        QTest::newRow("upload stalls: send")
            << true << QList<Step>{{Event::upload, 10}, {Event::wait, 1000}, {Event::upload, 20}, {Event::wait, 30000}}
            << std::optional<K>(K::sendTimeout) << qint64(31000);
        QTest::newRow("head written, body stalls: send")
            << true << QList<Step>{{Event::sent}, {Event::wait, 30000}} << std::optional<K>(K::sendTimeout) << qint64(30000);
        QTest::newRow("upload completes: receive")
            << true << QList<Step>{{Event::upload, 50}, {Event::upload, 100}, {Event::wait, 60000}}
            << std::optional<K>(K::receiveTimeout) << qint64(60000);
        QTest::newRow("headers before request sent count as the answer starting")
            << false << QList<Step>{{Event::activity}, {Event::wait, 60000}} << std::optional<K>(K::receiveTimeout) << qint64(60000);
    }
    void eachPhaseRunsOverIntoItsOwnKind()
    {
        QFETCH(bool, body);
        QFETCH(QList<Step>, steps);
        QFETCH(std::optional<HttpFailureKind>, expected);
        QFETCH(qint64, firedAt);

        FakeScheduler time;
        std::optional<HttpFailureKind> fired;
        qint64 firedTime = -1;
        HttpPhaseTimer timer(time, HttpTimeouts{20000, 30000, 60000}, [&](HttpFailureKind kind) {
            fired = kind;
            firedTime = time.now();
        });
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
            case Event::wait:
                time.advance(step.value);
                break;
            }
        }
        QCOMPARE(fired, expected);
        QCOMPARE(timer.expired(), expected);
        QCOMPARE(firedTime, firedAt);
    }

    void noLimitMeansNoTimerAndFinishStopsIt()
    {
        FakeScheduler time;
        int fired = 0;
        HttpPhaseTimer unlimited(time, HttpTimeouts{0, 0, 0}, [&](HttpFailureKind) { ++fired; });
        unlimited.start(false);
        QCOMPARE(time.pendingCount(), 0);
        HttpPhaseTimer finished(time, HttpTimeouts{1000, 0, 1000}, [&](HttpFailureKind) { ++fired; });
        finished.start(false);
        finished.finish();
        time.advance(10000);
        QCOMPARE(fired, 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpPhaseTimer)
#include "test_http_phase_timer.moc"
