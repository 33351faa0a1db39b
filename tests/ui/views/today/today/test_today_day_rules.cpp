// The home screen's day on the clinic's clock: each appointment's state, the
// free gaps, the next-session label, the day's window and the note times,
// with the computer in the clinic's zone and in another one.
#include "core/civil_date_time.h"
#include "fakes/fake_device_zone.h"
#include "fakes/fake_scheduler.h"
#include "time/clinic_time.h"
#include "ui/views/today/today/today_view_model.h"

#include <QTest>

#include <memory>

using core::CivilDateTime;
using core::Instant;
using models::ReservationDto;
using models::SesionDto;
using models::TodaySession;
using models::TodaySessionStatus;

namespace {

// Montevideo is three hours behind UTC with no clock change in these dates, so 09:00 in the clinic
// is 12:00 UTC.
constexpr const char *kClinicZone = "America/Montevideo";

// A clinic wall-clock time today (the test's clinic date) as an instant.
Instant clinicAt(QDate date, int hour, int minute = 0, int second = 0)
{
    // The conversion uses the zone set in ClinicTime, so init() must have run first. The
    // computer's zone must not affect the result.
    return ClinicTime::instantFromWall(CivilDateTime(date, QTime(hour, minute, second)));
}

// The end is derived from the start and the length, and both are stored in UTC. The patient id
// comes from the reservation's id: "b" gives "p-b".
ReservationDto reservation(const QString &id, Instant start, int minutes, const QString &patient = QStringLiteral("Ana Sosa"))
{
    ReservationDto::Fields f;
    f.id = id;
    f.startDate = start.toQDateTimeUtc();
    f.endDate = start.addSecs(qint64(minutes) * 60).toQDateTimeUtc();
    f.status = models::ReservationStatus(2);
    f.ownerName = patient;
    f.pacienteId = QStringLiteral("p-") + id;
    return ReservationDto(f);
}

// The reservation id is what ties a recording to its appointment. Without a finish time the field
// stays unset, which the note time test relies on.
SesionDto recorded(const QString &id, const QString &reservationId, int estado, std::optional<Instant> finished = {})
{
    SesionDto::Fields f;
    f.id = id;
    f.terapeutaId = QStringLiteral("t-1");
    f.reservationId = reservationId;
    f.pacienteNombre = QStringLiteral("Ana Sosa");
    f.estadoTranscripcion = models::EstadoTranscripcion(estado);
    if (finished)
        f.grabacionFinalizadaEn = finished->toQDateTimeUtc();
    return SesionDto(f);
}

// Keeps the order of the rows, so one comparison checks both the sorting and the states.
QList<TodaySessionStatus> statusesOf(const QList<TodaySession> &rows)
{
    QList<TodaySessionStatus> statuses;
    for (const TodaySession &row : rows)
        statuses.append(row.status);
    return statuses;
}

// Flattens the timeline to one text per item: the start time for a session, the "Libre de…" label
// for a gap. An item without a session must carry a free label, since it is read unchecked.
QStringList timelineTexts(const QList<TodaySession> &rows)
{
    QStringList texts;
    for (const models::TodayDayItem &item : TodayViewModel::timelineOf(rows))
        texts.append(item.session ? item.session->startLabel : *item.freeLabel);
    return texts;
}

// Gives the first row marked as next, or nothing when the day has none, the same optional that
// nextSessionLabelAt takes.
std::optional<TodaySession> nextOf(const QList<TodaySession> &rows)
{
    for (const TodaySession &row : rows)
        if (row.status == TodaySessionStatus::next)
            return row;
    return std::nullopt;
}

} // namespace

// The rules are static functions of the view model that take the current instant as an argument,
// so the tests build no view model and no page. The zones are what they share, through ClinicTime.
class TestTodayDayRules : public QObject
{
    Q_OBJECT

private:
    FakeDeviceZone _device;
    std::unique_ptr<FakeScheduler> _clock;
    // Wednesday 11 March 2026 in the clinic.
    const QDate _day{2026, 3, 11};

    void pinClock(Instant now)
    {
        _clock = std::make_unique<FakeScheduler>(now.micros());
        ClinicTime::setClock(_clock.get());
    }

private slots:
    // Runs before each test and each data row. The reset comes first, because it would otherwise
    // undo the zones set after it; a test then picks the computer's zone through _device.
    void init()
    {
        ClinicTime::resetForTests();
        ClinicTime::setDeviceZone(&_device);
        ClinicTime::setTimeZoneId(QString::fromLatin1(kClinicZone));
    }

    void cleanup() { ClinicTime::resetForTests(); }

    // On this date Madrid is four hours ahead of the clinic and Kolkata eight and a half. The
    // expected texts are the same in all three rows, so a label made with the computer's zone
    // fails.
    void theDayOnTheClinicClock_data()
    {
        QTest::addColumn<QByteArray>("deviceZone");
        QTest::newRow("computer in the clinic's zone") << QByteArray(kClinicZone);
        QTest::newRow("computer in Madrid") << QByteArray("Europe/Madrid");
        QTest::newRow("computer in Kolkata") << QByteArray("Asia/Kolkata");
    }

    void theDayOnTheClinicClock()
    {
        QFETCH(QByteArray, deviceZone);
        _device.setZone(deviceZone);
        const QSet<QString> noDrafts;

        // 09:00 (over, nothing recorded), 11:00 (in 30 minutes), 15:00.
        const QList<ReservationDto> day{reservation("c", clinicAt(_day, 15), 50), reservation("a", clinicAt(_day, 9), 50),
                                        reservation("b", clinicAt(_day, 11), 50, QStringLiteral("Bruno Díaz"))};
        const Instant now = clinicAt(_day, 10, 30);
        // The appointments are given as 15:00, 09:00, 11:00 and come back sorted by start. At
        // 10:30 the first ended at 09:50, so its note is ready; 11:00 is the first one not over,
        // so it is next; 15:00 is upcoming.
        const QList<TodaySession> rows = TodayViewModel::_map(day, {}, noDrafts, now);
        QCOMPARE(statusesOf(rows), (QList<TodaySessionStatus>{TodaySessionStatus::noteReady, TodaySessionStatus::next,
                                                              TodaySessionStatus::upcoming}));
        QCOMPARE(rows.at(0).startLabel, QStringLiteral("09:00"));
        QCOMPARE(rows.at(0).endLabel, QStringLiteral("09:50"));
        QCOMPARE(rows.at(1).pacienteId, std::optional<QString>(QStringLiteral("p-b")));
        QCOMPARE(TodayViewModel::nextSessionLabelAt(nextOf(rows), now), QStringLiteral("Próxima sesión · en 30 min"));
        // The gaps last 70 and 190 minutes, both over the hour needed. Nothing is listed before
        // the first session or after the last.
        QCOMPARE(timelineTexts(rows), (QStringList{"09:00", "Libre de 09:50 a 11:00", "11:00", "Libre de 11:50 a 15:00",
                                                   "15:00"}));

        // The label moves with the clinic clock: 30 s before the start the
        // session already reads as under way; 10 minutes in it still is the
        // next one; 90 minutes ahead it gives its time.
        const std::optional<TodaySession> next = nextOf(rows);
        // Minutes are rounded down: 30 seconds left is zero minutes and reads as under way, while
        // the 61 seconds left at 10:58:59 give "en 1 min".
        QCOMPARE(TodayViewModel::nextSessionLabelAt(next, clinicAt(_day, 10, 59, 30)), QStringLiteral("Sesión en curso"));
        QCOMPARE(TodayViewModel::nextSessionLabelAt(next, clinicAt(_day, 10, 58, 59)),
                 QStringLiteral("Próxima sesión · en 1 min"));
        QCOMPARE(TodayViewModel::nextSessionLabelAt(next, clinicAt(_day, 9, 30)), QStringLiteral("Próxima sesión · a las 11:00"));
        // Exactly 60 minutes ahead still shows the time. One second later 59 min 59 s remain, and
        // the countdown starts at 59.
        QCOMPARE(TodayViewModel::nextSessionLabelAt(next, clinicAt(_day, 10, 0)), QStringLiteral("Próxima sesión · a las 11:00"));
        QCOMPARE(TodayViewModel::nextSessionLabelAt(next, clinicAt(_day, 10, 0, 1)), QStringLiteral("Próxima sesión · en 59 min"));
        const QList<TodaySession> started = TodayViewModel::_map(day, {}, noDrafts, clinicAt(_day, 11, 10));
        // A session that has begun stays next until it ends, here at 11:50, as long as its
        // recording has not moved it on.
        QCOMPARE(statusesOf(started).at(1), TodaySessionStatus::next);
        QCOMPARE(TodayViewModel::nextSessionLabelAt(nextOf(started), clinicAt(_day, 11, 10)), QStringLiteral("Sesión en curso"));

        // The 11:00 session recorded and transcribed with a draft note: it
        // waits for review and 15:00 becomes the next one.
        const QList<SesionDto> sesiones{recorded("s-b", "b", 3)};
        // The recording is matched by its reservation id "b", but the draft set holds session ids,
        // hence "s-b".
        const QList<TodaySession> reviewed = TodayViewModel::_map(day, sesiones, {"s-b"}, clinicAt(_day, 11, 20));
        // At 11:20 the 11:00 slot is not over, yet its finished recording already frees the place
        // of next for 15:00.
        QCOMPARE(statusesOf(reviewed), (QList<TodaySessionStatus>{TodaySessionStatus::noteReady,
                                                                  TodaySessionStatus::reviewNote, TodaySessionStatus::next}));
        QCOMPARE(reviewed.at(1).sesionId, std::optional<QString>(QStringLiteral("s-b")));
        // Transcribed without a draft: its note is ready; still transcribing: it stays the next one.
        QCOMPARE(statusesOf(TodayViewModel::_map(day, sesiones, noDrafts, clinicAt(_day, 11, 20))).at(1),
                 TodaySessionStatus::noteReady);
        QCOMPARE(statusesOf(TodayViewModel::_map(day, {recorded("s-b", "b", 1)}, noDrafts, clinicAt(_day, 11, 20))).at(1),
                 TodaySessionStatus::next);

        // The day over: nothing is next.
        const QList<TodaySession> over = TodayViewModel::_map(day, {}, noDrafts, clinicAt(_day, 20));
        QVERIFY(!nextOf(over));
        // At 20:00 the three appointments have ended, and with no recording each one counts as
        // waiting for its note.
        QCOMPARE(statusesOf(over), (QList<TodaySessionStatus>(3, TodaySessionStatus::noteReady)));
    }

    void aFreeGapNeedsAWholeHour_data()
    {
        QTest::addColumn<int>("gapMinutes");
        QTest::addColumn<bool>("free");
        QTest::newRow("60 minutes") << 60 << true;
        QTest::newRow("59 minutes") << 59 << false;
        QTest::newRow("back to back") << 0 << false;
        QTest::newRow("3 hours") << 180 << true;
    }

    void aFreeGapNeedsAWholeHour()
    {
        QFETCH(int, gapMinutes);
        QFETCH(bool, free);
        _device.setZone("Europe/Madrid");
        const Instant first = clinicAt(_day, 9);
        // The second session starts 50 minutes plus the gap after 09:00: a gap of 60 puts it at
        // 10:50, one of 59 at 10:49.
        const QList<ReservationDto> day{reservation("a", first, 50),
                                        reservation("b", first.addSecs(qint64(50 + gapMinutes) * 60), 50)};
        const QList<TodaySession> rows = TodayViewModel::_map(day, {}, {}, clinicAt(_day, 8));
        // Three items are two sessions with the gap between them; two items mean no gap was added.
        QCOMPARE(timelineTexts(rows).size(), free ? 3 : 2);
        // The sample rows carry no times: never a gap.
        TodaySession sample;
        // Only the label is filled in, so there are no instants from which a gap could be
        // measured.
        sample.startLabel = QStringLiteral("09:00");
        QCOMPARE(TodayViewModel::timelineOf({sample, sample}).size(), 2);
    }

    // The dates are real clock changes in New York: 8 March 2026 loses an hour and 1 November
    // repeats one.
    void theDayRunsFromClinicMidnightToTheNext_data()
    {
        QTest::addColumn<QString>("clinicZone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("hours");
        QTest::newRow("Montevideo, no clock change") << QStringLiteral("America/Montevideo") << QDate(2026, 3, 11) << 24;
        QTest::newRow("New York, clocks forward") << QStringLiteral("America/New_York") << QDate(2026, 3, 8) << 23;
        QTest::newRow("New York, clocks back") << QStringLiteral("America/New_York") << QDate(2026, 11, 1) << 25;
    }

    void theDayRunsFromClinicMidnightToTheNext()
    {
        QFETCH(QString, clinicZone);
        QFETCH(QDate, date);
        QFETCH(int, hours);
        _device.setZone("Europe/Madrid");
        // Replaces the zone set by init(), and must come before dayWindow, which reads it to find
        // the midnights.
        ClinicTime::setTimeZoneId(clinicZone);
        const TodayViewModel::DayWindow window = TodayViewModel::dayWindow(date);
        // Compared in microseconds, so 23 hours are 82,800,000,000. A window made by adding a
        // fixed 24 hours would fail on both New York dates.
        QCOMPARE(window.to.microsSince(window.from), qint64(hours) * 3'600'000'000LL);
        QCOMPARE(ClinicTime::wall(window.from), CivilDateTime::atMidnight(date));
        // The end is the next day's midnight on the clinic's wall clock. On 8 March, 24 hours
        // after midnight would already be 01:00 on the 9th.
        QCOMPARE(ClinicTime::wall(window.to), CivilDateTime::atMidnight(date.addDays(1)));
    }

    void aDraftSaysWhenItWasRecorded_data()
    {
        QTest::addColumn<QByteArray>("deviceZone");
        QTest::newRow("clinic's zone") << QByteArray(kClinicZone);
        QTest::newRow("Madrid") << QByteArray("Europe/Madrid");
    }

    void aDraftSaysWhenItWasRecorded()
    {
        QFETCH(QByteArray, deviceZone);
        _device.setZone(deviceZone);
        // 00:30 in the clinic: in Madrid it is already the morning.
        const Instant now = clinicAt(_day, 0, 30);
        QCOMPARE(TodayViewModel::_noteWhen(recorded("s", "r", 3, clinicAt(_day, 0, 5)), now), QStringLiteral("hoy 00:05"));
        // 23:50 in the clinic is 03:50 of the following day in Madrid, so choosing the day by the
        // computer's zone would wrongly say "hoy".
        QCOMPARE(TodayViewModel::_noteWhen(recorded("s", "r", 3, clinicAt(_day.addDays(-1), 23, 50)), now),
                 QStringLiteral("ayer"));
        // Older than yesterday, the note gives its date without the time.
        QCOMPARE(TodayViewModel::_noteWhen(recorded("s", "r", 3, clinicAt(_day.addDays(-3), 14, 5)), now),
                 QStringLiteral("8 mar"));
        // With neither a start nor a finish recorded, the text is empty.
        QCOMPARE(TodayViewModel::_noteWhen(recorded("s", "r", 3), now), QString());
        // Only the start known: it counts.
        SesionDto::Fields started = recorded("s", "r", 3).fields();
        started.grabacionIniciadaEn = clinicAt(_day, 0, 1).toQDateTimeUtc();
        QCOMPARE(TodayViewModel::_noteWhen(SesionDto(started), now), QStringLiteral("hoy 00:01"));
    }

    void requestsAndInitials()
    {
        _device.setZone("Asia/Kolkata");
        // 10:00 in the clinic is 18:30 in Kolkata, so the label shows which zone was used.
        ReservationDto::Fields f = reservation("r", clinicAt(QDate(2026, 3, 9), 10), 45).fields();
        f.modality = models::Modality::online;
        const models::TodayRequest online = TodayViewModel::_toRequest(ReservationDto(f));
        QCOMPARE(online.detail, QStringLiteral("Online · 45 min"));
        QCOMPARE(online.whenLabel, QStringLiteral("Lun 9 · 10:00"));
        f.modality = models::Modality::inPerson;
        // Without an owner name the request falls back to the generic "Paciente".
        f.ownerName.reset();
        // This one crosses the clinic's midnight: 23:30 to 00:20 must give 50 minutes, and the day
        // shown is that of the start. In Kolkata it would already be Monday the 16th.
        f.startDate = clinicAt(QDate(2026, 3, 15), 23, 30).toQDateTimeUtc();
        f.endDate = clinicAt(QDate(2026, 3, 16), 0, 20).toQDateTimeUtc();
        const models::TodayRequest late = TodayViewModel::_toRequest(ReservationDto(f));
        QCOMPARE(late.detail, QStringLiteral("Presencial · 50 min"));
        QCOMPARE(late.whenLabel, QStringLiteral("Dom 15 · 23:30"));
        QCOMPARE(late.patientName, QStringLiteral("Paciente"));

        // Takes the first letters of the first two words, so a third word is ignored: "ana maría
        // lópez" gives AM. Extra spaces make no empty words, blank names give an empty text, and
        // accented letters are capitalised too.
        const QList<QPair<QString, QString>> initials{{"ana maría lópez", "AM"}, {"  Ana   Sosa ", "AS"}, {"Ana", "A"},
                                                      {"", ""},                 {"   ", ""},          {"élida ñandú", "ÉÑ"}};
        for (const auto &[name, expected] : initials)
            QCOMPARE(TodayViewModel::_initials(name), expected);
    }
};

// No widget is created here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestTodayDayRules)
#include "test_today_day_rules.moc"
