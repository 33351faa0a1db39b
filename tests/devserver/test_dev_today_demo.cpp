// The program's own demo day: a session earlier today with a transcribed
// recording and a draft note, and one recording the server closed on its own,
// laid out by the server's clock in the clinic's zone.
#include "dev_server.h"
#include "dev_today_demo.h"

#include <QTest>
#include <QTimeZone>

class TestDevTodayDemo : public QObject
{
    Q_OBJECT

private slots:
    void theDemoDayHasADraftAndANotice_data()
    {
        QTest::addColumn<qint64>("nowUtcMs");
        QTest::addColumn<bool>("earlierToday");
        // 10:00 in Montevideo: the practice's 09:00 falls on today.
        QTest::newRow("morning") << qint64(1'773'234'000'000LL) << true;
        // 01:00 in Montevideo: the practice's latest hour is yesterday's.
        QTest::newRow("just after midnight") << qint64(1'773'234'000'000LL - 9 * 3'600'000LL) << false;
    }

    void theDemoDayHasADraftAndANotice()
    {
        QFETCH(qint64, nowUtcMs);
        QFETCH(bool, earlierToday);
        DevServer server;
        server.setClock([nowUtcMs] { return nowUtcMs; });
        server.store().reset();
        const int reservationsBefore = int(server.store().reservations().size());
        const int sessionsBefore = int(server.sessions().all().size());
        const auto pendingNotices = [&server] {
            int count = 0;
            for (const DevSesion &sesion : server.sessions().all())
                count += sesion.cerradaAutomaticamente && !sesion.avisoCierreVisto;
            return count;
        };
        const int noticesBefore = pendingNotices();
        seedTodayDemo(server);

        QCOMPARE(int(server.store().reservations().size()), reservationsBefore + (earlierToday ? 1 : 0));
        int drafts = 0;
        const QTimeZone zone("America/Montevideo");
        const QDate today = QDateTime::fromMSecsSinceEpoch(nowUtcMs, zone).date();
        for (const DevSesion &sesion : server.sessions().all()) {
            if (!sesion.iniciadaMs || QDateTime::fromMSecsSinceEpoch(*sesion.iniciadaMs, zone).date() != today)
                continue;
            if (sesion.estadoTranscripcion == 3 && sesion.nota && sesion.nota->value("estado", 0) == 3
                && sesion.finalizadaMs && *sesion.finalizadaMs <= nowUtcMs)
                ++drafts;
        }
        QCOMPARE(drafts >= 1, earlierToday);
        QCOMPARE(pendingNotices(), noticesBefore + 1);
        QVERIFY(int(server.sessions().all().size()) >= sessionsBefore + 1);
    }
};

QTEST_GUILESS_MAIN(TestDevTodayDemo)
#include "test_dev_today_demo.moc"
