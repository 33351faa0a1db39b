#include "core/navigation_service.h"
#include "dev_server.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "support/starting_moment.h"
#include "time/clinic_time.h"
#include "ui/views/today/today/today_view.h"
#include "ui/views/today/today/today_view_model.h"

#include <QApplication>
#include <QTest>

using models::TodaySession;
using models::TodaySessionStatus;
using testing_support::PersonWalk;
using testing_support::RunningProgram;

namespace {

TodayViewModel *todayOf(RunningProgram &program)
{
    auto *view = qobject_cast<TodayView *>(program.navigation().currentPage());
    return view ? view->viewModel() : nullptr;
}

std::optional<TodaySession> rowWith(TodayViewModel *vm, const QString &sesionId)
{
    for (const TodaySession &row : vm->sessions())
        if (row.sesionId == sesionId)
            return row;
    return std::nullopt;
}

} // namespace

// A therapist on her home page while one note of the day cannot be read: F5
// brings the day with that session alone saying so; by keys she reaches its
// "Reintentar", which first fails again (and says so, the focus staying on
// it), then reads the note. In the whole program against the stand-in.
class TestTodayNoteWalk : public QObject
{
    Q_OBJECT

private slots:
    void oneUnreadNoteIsRetriedByKeyboard()
    {
        // A working morning, whatever moment the run is at: recorded
        // sessions behind and the next one still to come.
        RunningProgram program(QSize(1280, 800),
                               testing_support::montevideoTime(QDate(2026, 12, 15), QTime(11, 0)));
        QVERIFY(program.signIn());
        PersonWalk walk(program.window(), 15'000);
        QVERIFY2(walk.waitFor([&] {
                     TodayViewModel *vm = todayOf(program);
                     return vm && !vm->anyBusy() && !vm->sessions().isEmpty() && !vm->notesToReview().isEmpty();
                 }, QStringLiteral("the day")),
                 qPrintable(walk.describe()));
        TodayViewModel *vm = todayOf(program);

        // This morning's recording of a row of the day, its note a draft the
        // server cannot give for now.
        QString reservationId;
        for (const TodaySession &row : vm->sessions())
            if (row.reservation && !row.sesionId && row.status != TodaySessionStatus::next && reservationId.isEmpty())
                reservationId = row.reservation->id();
        QVERIFY(!reservationId.isEmpty());
        DevSessions &sessions = program.server().sessions();
        const DevSesion *draft = sessions.find(vm->notesToReview().first().sesionId);
        QVERIFY(draft && draft->nota);
        const qint64 now = ClinicTime::nowUtc().toQDateTimeUtc().toMSecsSinceEpoch();
        DevSesion recorded = *draft;
        recorded.id.clear();
        recorded.reservationId = reservationId;
        recorded.iniciadaMs = now - 2 * 3'600'000LL;
        recorded.finalizadaMs = *recorded.iniciadaMs + 50 * 60'000LL;
        recorded.creadaMs = *recorded.iniciadaMs;
        recorded.estadoTranscripcion = 3;
        recorded.esPrueba = false;
        recorded.cerradaAutomaticamente = false;
        recorded.avisoCierreVisto = true;
        const QString sesionId = sessions.add(recorded).id;
        const QByteArray nota = "/api/app/nota-clinica/" + sesionId.toUtf8();
        program.server().faults().status(nota, 500, 40);

        QVERIFY(walk.key(Qt::Key_F5));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("No se pudo leer la nota")); },
                              QStringLiteral("the row's failure")),
                 qPrintable(walk.describe()));
        // The rest of the day stands: the next session, its start, the requests.
        QVERIFY2(walk.shows(QStringLiteral("Iniciar y grabar")), qPrintable(walk.describe()));
        QVERIFY2(walk.find(QStringLiteral("today-next-session")), qPrintable(walk.describe()));
        QVERIFY(!vm->pageLoadFailed());
        QCOMPARE(rowWith(vm, sesionId)->status, TodaySessionStatus::noteUnread);
        QVERIFY2(!walk.shows(QStringLiteral("No se pudo cargar el día.")), qPrintable(walk.describe()));

        // By keys to its "Reintentar".
        for (int i = 0; i < 80 && walk.focusName() != QStringLiteral("today-session-retry"); ++i)
            QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("today-session-retry"));
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("Todavía no se pudo leer la nota.")); },
                              QStringLiteral("the failed retry's notice")),
                 qPrintable(walk.describe()));
        QCOMPARE(rowWith(vm, sesionId)->status, TodaySessionStatus::noteUnread);
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("today-session-retry"); },
                              QStringLiteral("the focus back on Reintentar")),
                 qPrintable(walk.describe()));

        program.server().faults().clear();
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return rowWith(vm, sesionId)->status == TodaySessionStatus::reviewNote; },
                              QStringLiteral("the note read")),
                 qPrintable(walk.describe()));
        QVERIFY2(walk.waitFor([&] { return !walk.shows(QStringLiteral("No se pudo leer la nota")); },
                              QStringLiteral("the row's failure gone")),
                 qPrintable(walk.describe()));
        QVERIFY(!walk.find(QStringLiteral("today-session-retry")));
    }
};

QTEST_MAIN(TestTodayNoteWalk)
#include "test_today_note_walk.moc"
