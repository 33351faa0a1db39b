#include "dev_server.h"
#include "dev_store.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "time/clinic_time.h"
#include "time/spanish_dates.h"
#include "ui/views/agenda/agenda/agenda_time_grid.h"

#include <QTest>

using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

const QString kName = QStringLiteral("Noche Tardía");
const QString kMorning = QStringLiteral("Mañana Temprano");

// The box or row of the late session in `root` whose spoken name starts with `spoken`.
QWidget *shownNamed(QWidget *root, const QString &objectName, const QString &spoken)
{
    for (QWidget *candidate : root->findChildren<QWidget *>(objectName))
        if (candidate->isVisible() && candidate->accessibleName().startsWith(spoken))
            return candidate;
    return nullptr;
}

// Whether `widget` lies inside its window's visible area (not below the fold).
bool inView(QWidget *widget)
{
    const QRect place(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return widget->window()->rect().contains(place);
}

} // namespace

// A therapist with one session that runs past midnight (23:40 to 00:30)
// opens her week, then the next day on the compact agenda, in the whole
// program with clicks and keys.
class TestLateSessionWalk : public QObject
{
    Q_OBJECT

private slots:
    void aLateSessionKeepsTheWeeksHoursAndShowsItsNight()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        const QDate today = ClinicTime::now().date();
        const QDate tomorrow = today.addDays(1);
        DevReservation late;
        late.professionalId = QString::fromLatin1(devdemo::professionalId);
        late.clientName = kName;
        late.startUtcMs = ClinicTime::instantFromWall(core::CivilDateTime(today, 23, 40)).toQDateTimeUtc().toMSecsSinceEpoch();
        late.minutes = 50;
        program.server().store().addReservation(late);
        // The next day's first session at the practice's first hour.
        DevReservation morning = late;
        morning.clientName = kMorning;
        morning.startUtcMs = ClinicTime::instantFromWall(core::CivilDateTime(tomorrow, 8, 0)).toQDateTimeUtc().toMSecsSinceEpoch();
        program.server().store().addReservation(morning);

        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-agenda")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("agenda-grid-session")), qPrintable(walk.why()));
        QVERIFY(program.waitForQuiet());
        // On a Sunday its night falls in the next week: "Siguiente" by keyboard.
        if (tomorrow.dayOfWeek() == Qt::Monday) {
            auto *next = walk.find(QStringLiteral("agenda-next"));
            QVERIFY(next);
            next->setFocus(Qt::TabFocusReason);
            QVERIFY(walk.key(Qt::Key_Return));
            QVERIFY(program.waitForQuiet());
        }
        auto *grid = walk.find<AgendaTimeGrid>(QStringLiteral("agenda-time-grid"));
        QVERIFY(grid);
        // Tomorrow begins with the end of tonight's session, marked above its
        // hours; nothing of it is drawn as a session at tomorrow's first hour.
        const QString spokenNight = QStringLiteral("Fin de la sesión del ")
                                    + spanish_dates::weekdayName(today.dayOfWeek()).toLower() + QStringLiteral(", de 23:40 a 00:30, ")
                                    + kName;
        QVERIFY2(walk.waitFor([&] { return shownNamed(grid, QStringLiteral("agenda-grid-night-end"), spokenNight); },
                              QStringLiteral("the night's end")),
                 qPrintable(walk.why()));
        QVERIFY2(grid->hours().first >= 7, qPrintable(QString::number(grid->hours().first)));
        QWidget *night = shownNamed(grid, QStringLiteral("agenda-grid-night-end"), spokenNight);
        QVERIFY(inView(night));
        QCOMPARE(night->property("date").toDate(), tomorrow);
        for (QWidget *box : grid->findChildren<QWidget *>(QStringLiteral("agenda-grid-session")))
            QVERIFY2(!box->isVisible() || box->parentWidget()->property("date").toDate() != tomorrow
                         || !box->accessibleName().contains(kName),
                     qPrintable(box->accessibleName()));
        // Tomorrow's 08:00 session is the only thing in its first hour, and
        // the night's mark lies above that hour's line.
        QWidget *early = shownNamed(grid, QStringLiteral("agenda-grid-session"), QStringLiteral("08:00"));
        QVERIFY(early);
        QVERIFY(inView(early));
        const QRect nightBox(night->mapTo(grid, QPoint(0, 0)), night->size());
        const QRect earlyBox(early->mapTo(grid, QPoint(0, 0)), early->size());
        QVERIFY2(nightBox.bottom() < grid->bodyTop() && nightBox.bottom() < earlyBox.top(),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 / %5,%6 %7x%8")
                                .arg(nightBox.x()).arg(nightBox.y()).arg(nightBox.width()).arg(nightBox.height())
                                .arg(earlyBox.x()).arg(earlyBox.y()).arg(earlyBox.width()).arg(earlyBox.height())));
        QCOMPARE(early->parentWidget()->mapTo(grid, QPoint(0, 0)).y(), grid->bodyTop());
        // So is the practice's morning: the 09:00 line of the gutter.
        QWidget *firstDay = grid->dayColumns().first();
        const int nineY =
            firstDay->mapTo(grid->window(), QPoint(0, (9 - grid->hours().first) * AgendaTimeGrid::kHourHeight)).y();
        QVERIFY2(nineY > 0 && nineY < grid->window()->height(), qPrintable(QString::number(nineY)));

        // The narrow window: the compact agenda, tomorrow chosen in the strip.
        program.window()->resize(420, 800);
        QVERIFY2(walk.waitFor(QStringLiteral("agenda-week-strip")), qPrintable(walk.why()));
        QWidget *day = nullptr;
        for (QWidget *candidate : program.window()->findChildren<QWidget *>(QStringLiteral("agenda-week-day")))
            if (candidate->isVisible() && candidate->property("date").toDate() == tomorrow)
                day = candidate;
        QVERIFY(day);
        QVERIFY2(walk.click(day), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return shownNamed(program.window(), QStringLiteral("agenda-night-end-card"), spokenNight); },
                              QStringLiteral("the night's row")),
                 qPrintable(walk.describe()));
        QVERIFY2(walk.shows(QStringLiteral("Hasta las 00:30 · ") + kName), qPrintable(walk.describe()));
        // By keyboard alone: Tab reaches the row, Enter opens the session.
        QWidget *row = shownNamed(program.window(), QStringLiteral("agenda-night-end-card"), spokenNight);
        bool reached = false;
        for (int i = 0; i < 60 && !reached; ++i) {
            QVERIFY(walk.key(Qt::Key_Tab));
            reached = walk.focusWidget() == row || row->isAncestorOf(walk.focusWidget());
        }
        QVERIFY2(reached, qPrintable(walk.focusName()));
        QVERIFY(walk.key(Qt::Key_Return));
        QVERIFY2(walk.waitFor([&] { return program.currentRoute() == QStringLiteral("/turno-detalle-view"); },
                              QStringLiteral("the session's detail")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.shows(kName), qPrintable(walk.describe()));
    }
};

QTEST_MAIN(TestLateSessionWalk)
#include "test_late_session_walk.moc"
