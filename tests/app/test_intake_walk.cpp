// The public intake as a person walks it, in the whole program against the
// stand-in over loopback: from the therapist's link to the sent page, by
// keyboard only, with a date of birth picked in the calendar. The program is
// opened with the intake link, as the link handler opens it.
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/routes.h"
#include "services/session/auth_service.h"
#include "services/session/sign_out_flow.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "support/slot_page.h"
#include "time/clinic_time.h"
#include "ui/views/patient_side/intake_form/intake_form_view.h"
#include "ui/widgets/agenda/month_calendar.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/select_chip.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/intake_forms/client_choice_tile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <string>
#include <vector>

using testing_support::PersonWalk;
using testing_support::RunningProgram;
using testing_support::untilAMonthWithHours;

namespace {

const QString kIntakeLink = QStringLiteral("halvora://intake/") + QString::fromLatin1(devdemo::intakeFormId);

// The demo form's questions by their seeded ids.
QString question(int index)
{
    return QStringLiteral("pregunta-input-7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3d61%1").arg(index, 2, 10, QLatin1Char('0'));
}

// Tab until the focus is on (or inside) the control named `name`.
bool tabTo(PersonWalk &walk, const QString &name, int most = 80)
{
    for (int i = 0; i < most && !walk.focusInside(name); ++i)
        if (!walk.key(Qt::Key_Tab))
            return false;
    return walk.focusInside(name);
}

bool reached(PersonWalk &walk, RunningProgram &program, const char *route)
{
    return walk.waitFor([&] { return program.currentRoute() == QLatin1String(route); },
                        QStringLiteral("the page ") + QLatin1String(route));
}

} // namespace

class TestIntakeWalk : public QObject
{
    Q_OBJECT

private slots:
    void theIntakeFromTheLinkByKeyboardOnly()
    {
        RunningProgram program;
        PersonWalk walk(program.window(), 10000);
        QVERIFY(program.signIn(devdemo::pendingIntakePatientEmail));
        if (program.currentRoute() == QLatin1String(Routes::clientPendingIntakeView)) {
            QVERIFY2(walk.waitFor(QStringLiteral("pending-intake-start")), qPrintable(walk.why()));
            QVERIFY2(tabTo(walk, QStringLiteral("pending-intake-start")), qPrintable(walk.describe()));
            QVERIFY(walk.key(Qt::Key_Return));
        }
        QVERIFY2(reached(walk, program, Routes::intakeWelcomeView), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("intake-consent-box")), qPrintable(walk.why()));
        QVERIFY2(tabTo(walk, QStringLiteral("intake-consent-box")), qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(tabTo(walk, QStringLiteral("intake-start")), qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_Return));

        // The form: the name, the obligatory questions, the date of birth
        // through the calendar, then "Continuar".
        QVERIFY2(reached(walk, program, Routes::intakeFormView), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("intake-name")), qPrintable(walk.why()));
        QVERIFY2(tabTo(walk, QStringLiteral("intake-name")), qPrintable(walk.describe()));
        QVERIFY(walk.type(QStringLiteral("Camila")));
        QVERIFY2(tabTo(walk, question(1)), qPrintable(walk.describe()));
        QVERIFY(walk.type(QStringLiteral("Me cuesta dormir.")));
        QVERIFY2(tabTo(walk, question(2)), qPrintable(walk.describe()));
        const QString chosen = walk.focusName();
        QVERIFY(walk.key(Qt::Key_Space));
        // Answering keeps the focus on the choice just made.
        QCOMPARE(walk.focusName(), chosen);

        QVERIFY2(tabTo(walk, question(5)), qPrintable(walk.describe()));
        QCOMPARE(walk.find(QStringLiteral("intake-fecha"))->accessibleName(), QStringLiteral("Elegir fecha"));
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor(QStringLiteral("date-picker-calendar")), qPrintable(walk.why()));
        auto *calendar = walk.find<MonthCalendar>(QStringLiteral("date-picker-calendar"));
        QVERIFY(calendar);
        // A date of birth: the calendar opens on today, and no later day can
        // be chosen.
        const QDate today = ClinicTime::now().date();
        QCOMPARE(calendar->params().month, QDate(today.year(), today.month(), 1));
        QCOMPARE(calendar->params().selectedDay, std::optional<int>(today.day()));
        if (today.day() < MonthCalendar::daysIn(today.year(), today.month()))
            QVERIFY(!calendar->params().enabledDays.contains(today.day() + 1));
        // The days are one Tab stop, on the chosen day; the arrows move from
        // it (a week back, then a day back, into the month before when today
        // is early in the month), and Space takes the day reached.
        QVERIFY2(tabTo(walk, QStringLiteral("month-calendar-day-%1").arg(today.day())), qPrintable(walk.describe()));
        const QDate birth = today.addDays(-8);
        QVERIFY(walk.key(Qt::Key_Up));
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("month-calendar-day-%1").arg(today.addDays(-7).day()); },
                              QStringLiteral("a week back")),
                 qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_Left));
        QCOMPARE(walk.focusName(), QStringLiteral("month-calendar-day-%1").arg(birth.day()));
        QCOMPARE(calendar->params().month, QDate(birth.year(), birth.month(), 1));
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitGone(QStringLiteral("date-picker-calendar")), qPrintable(walk.why()));
        static const char *const months[] = {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                                             "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
        const QString inWords = QStringLiteral("%1 de %2 de %3")
                                    .arg(birth.day())
                                    .arg(QString::fromLatin1(months[birth.month() - 1]))
                                    .arg(birth.year());
        QVERIFY2(walk.waitFor([&] { return walk.find(QStringLiteral("intake-fecha"))->accessibleName().endsWith(inWords); },
                              QStringLiteral("the chosen date in the field")),
                 qPrintable(walk.describe()));

        QVERIFY2(tabTo(walk, question(7)), qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(tabTo(walk, QStringLiteral("intake-continue")), qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_Return));

        // The slot page: the first free time, then "Pedir turno".
        QVERIFY2(reached(walk, program, Routes::intakeScheduleView), qPrintable(walk.why()));
        QVERIFY2(untilAMonthWithHours(walk, true), qPrintable(walk.why()));
        QVERIFY2(tabTo(walk, QStringLiteral("intake-slot-option")), qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_Space));
        QCOMPARE(walk.focusName(), QStringLiteral("intake-slot-option"));
        QVERIFY2(walk.focusWidget()->accessibleName().endsWith(QStringLiteral(", seleccionado")), qPrintable(walk.describe()));
        QVERIFY2(!walk.shows(QStringLiteral("Elige un horario")), qPrintable(walk.describe()));
        QVERIFY2(tabTo(walk, QStringLiteral("intake-schedule-submit")), qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_Return));

        QVERIFY2(reached(walk, program, Routes::intakeSentView), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("Solicitud enviada")); }, QStringLiteral("the sent page")),
                 qPrintable(walk.describe()));
        const auto requests = program.server().requestsTo("/api/app/public-booking/request");
        QCOMPARE(requests.size(), 1);
        const std::string sent = requests.first().json->dump();
        QVERIFY2(sent.find(birth.toString(Qt::ISODate).toStdString()) != std::string::npos, sent.c_str());
        QVERIFY2(sent.find("Me cuesta dormir.") != std::string::npos, sent.c_str());
    }

    // "Se guarda solo: puedes dejarlo y seguir después": the patient types
    // part of the form and closes the program; started again on the same
    // computer, the form shows what was typed. On disk it is sealed: neither
    // the answers nor the account can be read there.
    void theAnswersOutliveClosingTheProgram()
    {
        testing_support::ThisComputer computer;
        const QString name = QStringLiteral("Camila Ibarra");
        const QString answer = QStringLiteral("Me cuesta dormir desde marzo.");
        keepAnswers(computer, name, answer);
        if (QTest::currentTestFailed())
            return;

        const QStringList kept = keptFiles(computer);
        QCOMPARE(kept.size(), 1);
        QFile file(kept.first());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray onDisk = file.readAll();
        for (const QString &secret : {name, answer, QStringLiteral("Camila"), QStringLiteral("dormir"),
                                      QString::fromLatin1(devdemo::pendingIntakePatientEmail)}) {
            QVERIFY2(!onDisk.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!kept.first().contains(secret), qPrintable(secret));
        }

        RunningProgram again(computer);
        PersonWalk walk(again.window(), 10000);
        // The session was kept too: no sign-in.
        QVERIFY2(openTheForm(walk, again), qPrintable(walk.why()));
        QCOMPARE(walk.find<AppTextArea>(QStringLiteral("intake-name"))->text(), name);
        QCOMPARE(textOf(walk, question(1)), answer);
        QVERIFY(again.server().requestsTo("/api/app/public-booking/request").isEmpty());
    }

    // The kept answers stay the patient's until she signs out, which removes
    // them from this computer: her "Cerrar sesión" says so before anything
    // goes, with the focus on "Cancelar". Staying keeps her signed in with
    // her answers; signing out removes them, and the next start asks for her
    // password.
    void signingOutAsksBeforeTheKeptAnswersGo()
    {
        testing_support::ThisComputer computer;
        keepAnswers(computer, QStringLiteral("Camila Ibarra"), QStringLiteral("Me cuesta dormir desde marzo."));
        if (QTest::currentTestFailed())
            return;
        {
            RunningProgram again(computer);
            PersonWalk walk(again.window(), 10000);
            QVERIFY2(reached(walk, again, Routes::clientPendingIntakeView), qPrintable(walk.why()));
            for (const bool signOut : {false, true}) {
                QVERIFY2(walk.waitFor(QStringLiteral("client-account-button")), qPrintable(walk.why()));
                QVERIFY2(walk.click(QStringLiteral("client-account-button")), qPrintable(walk.why()));
                QVERIFY2(walk.waitFor(QStringLiteral("confirmation-sheet-main")), qPrintable(walk.why()));
                QVERIFY2(walk.click(QStringLiteral("confirmation-sheet-main")), qPrintable(walk.why()));
                QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.why()));
                QVERIFY2(walk.shows(SignOutFlow::intakeDraftQuestionText()), qPrintable(walk.describe()));
                QVERIFY(core::locator().get<AuthService>().heldRefreshToken());
                QCOMPARE(keptFiles(computer).size(), 1);
                QTRY_COMPARE(walk.focusName(), QStringLiteral("dialog-secondary"));
                if (signOut) {
                    QVERIFY2(walk.click(QStringLiteral("dialog-main")), qPrintable(walk.why()));
                    break;
                }
                QVERIFY(walk.key(Qt::Key_Return));
                QVERIFY2(walk.waitGone(QStringLiteral("dialog-main")), qPrintable(walk.why()));
                QCOMPARE(again.currentRoute(), QString::fromLatin1(Routes::clientPendingIntakeView));
                QVERIFY(core::locator().get<AuthService>().heldRefreshToken());
                QCOMPARE(keptFiles(computer).size(), 1);
            }
            QVERIFY2(reached(walk, again, Routes::loginView), qPrintable(walk.why()));
            QVERIFY(!core::locator().get<AuthService>().heldRefreshToken());
            QVERIFY(keptFiles(computer).isEmpty());
        }
        RunningProgram third(computer);
        QCOMPARE(third.currentRoute(), QString::fromLatin1(Routes::loginView));
    }

    // At 420 px the form is the compact layout, at 1280 the desktop one; both
    // stay built. Switched twice while typing, each shows what was typed in
    // the other: a name cleared in one is cleared in the other, an answer
    // typed in one is in the other's box and in its count, the refusal of a
    // missing name is in both, and what reaches the stand-in is what shows.
    void bothLayoutsShowOneStateWhileTyping()
    {
        RunningProgram program(QSize(kCompactWidth, 800));
        PersonWalk walk(program.window(), 10000);
        QVERIFY(program.signIn(devdemo::pendingIntakePatientEmail));
        QVERIFY2(openTheForm(walk, program), qPrintable(walk.why()));
        auto *view = walk.find<IntakeFormView>(QStringLiteral("intake-form-view"));
        QVERIFY(view);
        LayoutHost *host = view->host();
        QVERIFY(!host->showsDesktop());

        QVERIFY2(tabTo(walk, QStringLiteral("intake-name")), qPrintable(walk.describe()));
        QVERIFY(walk.type(QStringLiteral("Camila")));
        QVERIFY2(resize(program, host, kDesktopWidth), qPrintable(walk.describe()));
        QCOMPARE(shownText(walk, QStringLiteral("intake-name")), QStringLiteral("Camila"));
        QVERIFY2(walk.focusInside(QStringLiteral("intake-name")), qPrintable(walk.describe()));

        // Back in the compact layout: the name cleared, the first question answered.
        QVERIFY2(resize(program, host, kCompactWidth), qPrintable(walk.describe()));
        QVERIFY2(walk.focusInside(QStringLiteral("intake-name")), qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_A, Qt::ControlModifier));
        QVERIFY(walk.key(Qt::Key_Backspace));
        QCOMPARE(shownText(walk, QStringLiteral("intake-name")), QString());
        QVERIFY2(tabTo(walk, question(1)), qPrintable(walk.describe()));
        QVERIFY(walk.type(QStringLiteral("Me cuesta dormir")));

        QVERIFY2(resize(program, host, kDesktopWidth), qPrintable(walk.describe()));
        QCOMPARE(shownText(walk, QStringLiteral("intake-name")), QString());
        QCOMPARE(shownText(walk, question(1)), QStringLiteral("Me cuesta dormir"));
        QVERIFY2(walk.shows(QStringLiteral("1 de 8 preguntas")), qPrintable(walk.describe()));
        QVERIFY2(walk.focusInside(question(1)), qPrintable(walk.describe()));

        // The compact layout keeps its own scroll: narrowed with the focus on
        // a field above it (the name, the compact layout last showed the
        // question) or below its fold (the question, it last showed the
        // name), it scrolls the field into sight, where the next key goes.
        // The caret goes with the focus: the next key lands where it would
        // have landed (three letters into the answer, where the compact
        // layout's caret stood at its end).
        for (const QString &field : {QStringLiteral("intake-name"), question(1)}) {
            QVERIFY2(walk.click(field), qPrintable(walk.why()));
            QVERIFY2(walk.focusInside(field), qPrintable(walk.describe()));
            QVERIFY(walk.key(Qt::Key_Home, Qt::ControlModifier));
            for (int i = 0; i < 3; ++i)
                QVERIFY(walk.key(Qt::Key_Right));
            const int caret = caretIn(QApplication::focusWidget());
            QCOMPARE(caret, field == QStringLiteral("intake-name") ? 0 : 3);
            // A short window, where the question lies well below the fold.
            QVERIFY2(resize(program, host, kCompactWidth, 560), qPrintable(walk.describe()));
            QVERIFY2(walk.focusInside(field), qPrintable(walk.describe()));
            QVERIFY2(walk.waitFor([] { return inSight(QApplication::focusWidget()); }, field + QStringLiteral(" in sight")),
                     qPrintable(walk.describe()));
            QCOMPARE(caretIn(QApplication::focusWidget()), caret);
            QVERIFY2(resize(program, host, kDesktopWidth), qPrintable(walk.describe()));
            QVERIFY2(walk.focusInside(field), qPrintable(walk.describe()));
            QCOMPARE(caretIn(QApplication::focusWidget()), caret);
        }

        // "Continuar" without a name: refused in this layout and in the other.
        QVERIFY2(walk.click(QStringLiteral("intake-continue")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("Indicá tu nombre.")); },
                              QStringLiteral("the missing name")),
                 qPrintable(walk.describe()));
        QVERIFY2(walk.waitFor([&] { return walk.focusInside(QStringLiteral("intake-name")); },
                              QStringLiteral("the focus on the name")),
                 qPrintable(walk.describe()));
        QVERIFY(walk.type(QStringLiteral("Lucía")));
        QVERIFY2(resize(program, host, kCompactWidth), qPrintable(walk.describe()));
        QCOMPARE(shownText(walk, QStringLiteral("intake-name")), QStringLiteral("Lucía"));
        QCOMPARE(shownText(walk, question(1)), QStringLiteral("Me cuesta dormir"));
        QVERIFY2(walk.shows(QStringLiteral("Indicá tu nombre.")), qPrintable(walk.describe()));
        QVERIFY2(walk.focusInside(QStringLiteral("intake-name")), qPrintable(walk.describe()));

        // The choices made in the compact layout are the desktop's.
        for (const QString &name : {question(2), question(7)}) {
            QWidget *choice = choiceIn(walk, name, 1);
            QVERIFY2(choice, qPrintable(name));
            QVERIFY2(walk.click(choice), qPrintable(walk.why()));
        }
        QVERIFY2(walk.click(QStringLiteral("intake-modality-Presencial")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("intake-fecha")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("month-calendar-day-1")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("month-calendar-day-1")), qPrintable(walk.why()));
        QVERIFY2(walk.waitGone(QStringLiteral("date-picker-calendar")), qPrintable(walk.why()));
        const QString chosenDay = walk.find(QStringLiteral("intake-fecha"))->accessibleName();
        QVERIFY2(chosenDay.startsWith(QStringLiteral("Fecha elegida: 1 de ")), qPrintable(chosenDay));

        QVERIFY2(resize(program, host, kDesktopWidth), qPrintable(walk.describe()));
        QCOMPARE(walk.find(QStringLiteral("intake-fecha"))->accessibleName(), chosenDay);
        QVERIFY(selected(choiceIn(walk, question(2), 1)));
        QVERIFY(selected(choiceIn(walk, question(7), 1)));
        QVERIFY(selected(walk.find(QStringLiteral("intake-modality-Presencial"))));
        QVERIFY(!selected(walk.find(QStringLiteral("intake-modality-Online"))));
        QCOMPARE(shownText(walk, QStringLiteral("intake-name")), QStringLiteral("Lucía"));
        // The rail counts them (it may lie scrolled away above the focused date).
        auto *progress = walk.find<TextLine>(QStringLiteral("intake-form-progress"));
        QVERIFY(progress);
        QVERIFY2(progress->text().startsWith(QStringLiteral("4 de 8 preguntas")), qPrintable(progress->text()));

        // What the patient sees is what the therapist gets.
        QVERIFY2(walk.click(QStringLiteral("intake-continue")), qPrintable(walk.why()));
        QVERIFY2(reached(walk, program, Routes::intakeScheduleView), qPrintable(walk.describe()));
        QVERIFY2(untilAMonthWithHours(walk, false), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("intake-slot-option")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("intake-schedule-submit")), qPrintable(walk.why()));
        QVERIFY2(reached(walk, program, Routes::intakeSentView), qPrintable(walk.why()));
        const auto requests = program.server().requestsTo("/api/app/public-booking/request");
        QCOMPARE(requests.size(), 1);
        const std::string sent = requests.first().json->dump();
        QVERIFY2(sent.find("Lucía") != std::string::npos, sent.c_str());
        QVERIFY2(sent.find("Camila") == std::string::npos, sent.c_str());
        QVERIFY2(sent.find("Me cuesta dormir") != std::string::npos, sent.c_str());
    }

    // The calendar opened by keyboard from the date of birth, and the window
    // widened (or narrowed) across the layouts' threshold while it is open:
    // the calendar keeps the keys; closed (a day taken with Space, or
    // Escape), it hands them back to the date field of the layout shown now,
    // in sight, where Space opens it again. Then the way back.
    void aCalendarOpenAcrossALayoutSwitchGivesTheKeysBackToItsField_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("pick");
        for (const bool pick : {true, false}) {
            const char *how = pick ? "a day taken" : "escape";
            QTest::addRow("to desktop, %s", how) << kCompactWidth << kDesktopWidth << pick;
            QTest::addRow("to compact, %s", how) << kDesktopWidth << kCompactWidth << pick;
        }
    }

    void aCalendarOpenAcrossALayoutSwitchGivesTheKeysBackToItsField()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, pick);
        RunningProgram program(QSize(from, 800));
        PersonWalk walk(program.window(), 10000);
        QVERIFY(program.signIn(devdemo::pendingIntakePatientEmail));
        QVERIFY2(openTheForm(walk, program), qPrintable(walk.why()));
        auto *view = walk.find<IntakeFormView>(QStringLiteral("intake-form-view"));
        QVERIFY(view);
        LayoutHost *host = view->host();
        QVERIFY2(resize(program, host, from, 560), qPrintable(walk.describe()));

        for (const int width : {to, from}) {
            QVERIFY2(tabTo(walk, QStringLiteral("intake-fecha")), qPrintable(walk.describe()));
            QVERIFY(walk.key(Qt::Key_Space));
            QVERIFY2(walk.waitFor(QStringLiteral("date-picker-calendar")), qPrintable(walk.why()));
            // The days are one Tab stop, on the chosen day.
            for (int i = 0; i < 20 && !walk.focusName().startsWith(QStringLiteral("month-calendar-day-")); ++i)
                QVERIFY(walk.key(Qt::Key_Tab));
            QVERIFY2(walk.focusName().startsWith(QStringLiteral("month-calendar-day-")), qPrintable(walk.describe()));
            const QString day = walk.focusName();
            QVERIFY2(resize(program, host, width, 560), qPrintable(walk.describe()));
            // The calendar stays open over the new layout, with the keys.
            QVERIFY2(walk.find(QStringLiteral("date-picker-calendar")), qPrintable(walk.describe()));
            QCOMPARE(walk.focusName(), day);
            QVERIFY(walk.key(pick ? Qt::Key_Space : Qt::Key_Escape));
            QVERIFY2(walk.waitGone(QStringLiteral("date-picker-calendar")), qPrintable(walk.why()));
            // Back on the field, in the layout shown now, in sight.
            QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("intake-fecha"); },
                                  QStringLiteral("the focus on the date field")),
                     qPrintable(walk.describe()));
            QWidget *field = QApplication::focusWidget();
            QVERIFY(host->currentView()->isAncestorOf(field));
            QVERIFY2(walk.waitFor([field] { return inSight(field); }, QStringLiteral("the date field in sight")),
                     qPrintable(walk.describe()));
            if (pick)
                QVERIFY2(field->accessibleName().startsWith(QStringLiteral("Fecha elegida: ")),
                         qPrintable(field->accessibleName()));
            // Where the next key goes: Space opens the calendar again from it.
            QVERIFY(walk.key(Qt::Key_Space));
            QVERIFY2(walk.waitFor(QStringLiteral("date-picker-calendar")), qPrintable(walk.why()));
            QVERIFY(walk.key(Qt::Key_Escape));
            QVERIFY2(walk.waitGone(QStringLiteral("date-picker-calendar")), qPrintable(walk.why()));
            QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("intake-fecha"); },
                                  QStringLiteral("the focus back on the date field")),
                     qPrintable(walk.describe()));
        }
    }

private:
    static constexpr int kCompactWidth = 420;
    static constexpr int kDesktopWidth = 1280;

    // Takes the window to `width` and waits for the layout of that width.
    static bool resize(RunningProgram &program, LayoutHost *host, int width, int height = 800)
    {
        program.window()->resize(width, height);
        const bool desktop = width >= 840;
        return QTest::qWaitFor(
            [&] {
                return program.window()->width() == width && host->showsDesktop() == desktop
                       && host->currentView()->isVisible();
            },
            5000);
    }

    // Whether the line being written in `widget` (a text field's caret, else
    // the whole control) shows on the screen, not scrolled away under the
    // fold of its page.
    static bool inSight(QWidget *widget)
    {
        if (!widget || !widget->isVisible())
            return false;
        QRect line = widget->rect();
        if (auto *text = qobject_cast<QTextEdit *>(widget))
            line = text->cursorRect().translated(text->viewport()->mapTo(text, QPoint(0, 0)));
        return widget->visibleRegion().boundingRect().contains(line);
    }

    // Where the caret stands in a text field; -1 for any other control.
    static int caretIn(QWidget *widget)
    {
        if (auto *text = qobject_cast<QTextEdit *>(widget))
            return text->textCursor().position();
        if (auto *line = qobject_cast<QLineEdit *>(widget))
            return line->cursorPosition();
        return -1;
    }

    // The text of the visible field named `name` (or of the field inside it).
    static QString shownText(PersonWalk &walk, const QString &name)
    {
        QWidget *found = walk.find(name);
        if (auto *field = qobject_cast<AppTextArea *>(found))
            return field->text();
        return textOf(walk, name);
    }

    // The `index`th choice (from 0) of the visible question named `name`.
    static QWidget *choiceIn(PersonWalk &walk, const QString &name, int index)
    {
        QWidget *input = walk.find(name);
        if (!input)
            return nullptr;
        QList<QWidget *> choices;
        for (QWidget *child : input->findChildren<QWidget *>())
            if (child->objectName().startsWith(QStringLiteral("choice-")))
                choices << child;
        return index < choices.size() ? choices[index] : nullptr;
    }

    static bool selected(QWidget *choice)
    {
        if (auto *chip = qobject_cast<SelectChip *>(choice))
            return chip->params().selected;
        if (auto *tile = qobject_cast<ClientChoiceTile *>(choice))
            return tile->params().selected;
        return false;
    }

    // Signs the patient with a pending intake in on `computer`, types her
    // name and first answer into the form, waits until they are kept and
    // closes the program.
    static void keepAnswers(testing_support::ThisComputer &computer, const QString &name, const QString &answer)
    {
        RunningProgram program(computer);
        PersonWalk walk(program.window(), 10000);
        QVERIFY(program.signIn(devdemo::pendingIntakePatientEmail));
        QVERIFY2(openTheForm(walk, program), qPrintable(walk.why()));
        QVERIFY2(tabTo(walk, QStringLiteral("intake-name")), qPrintable(walk.describe()));
        QVERIFY(walk.type(name));
        QVERIFY2(tabTo(walk, question(1)), qPrintable(walk.describe()));
        QVERIFY(walk.type(answer));
        QVERIFY(walk.waitFor([&] { return !keptFiles(computer).isEmpty(); }, QStringLiteral("the kept answers")));
    }

    static QStringList keptFiles(testing_support::ThisComputer &computer)
    {
        QStringList out;
        const QDir folder(computer.appData.path() + QStringLiteral("/intake_drafts"));
        for (const QFileInfo &entry : folder.entryInfoList(QDir::Files))
            if (entry.suffix() == QStringLiteral("draft"))
                out.append(entry.absoluteFilePath());
        return out;
    }

    static QString textOf(PersonWalk &walk, const QString &name)
    {
        QWidget *input = walk.find(name);
        if (!input)
            return QStringLiteral("(no %1)").arg(name);
        const auto fields = input->findChildren<AppTextArea *>();
        return fields.isEmpty() ? QStringLiteral("(no field)") : fields.first()->text();
    }

    // From the pending-intake page through the welcome to the form, by clicks.
    static bool openTheForm(PersonWalk &walk, RunningProgram &program)
    {
        if (!walk.waitFor([&] { return program.currentRoute() == QLatin1String(Routes::clientPendingIntakeView)
                                       || program.currentRoute() == QLatin1String(Routes::intakeWelcomeView); },
                          QStringLiteral("the pending intake")))
            return false;
        if (program.currentRoute() == QLatin1String(Routes::clientPendingIntakeView)
            && !(walk.waitFor(QStringLiteral("pending-intake-start")) && walk.click(QStringLiteral("pending-intake-start"))))
            return false;
        return reached(walk, program, Routes::intakeWelcomeView) && walk.waitFor(QStringLiteral("intake-consent-box"))
               && walk.click(QStringLiteral("intake-consent-box")) && walk.click(QStringLiteral("intake-start"))
               && reached(walk, program, Routes::intakeFormView) && walk.waitFor(QStringLiteral("intake-name"));
    }
};

// The program reads its launch address from its own arguments, as the link
// handler starts it; the test runner is given the usual ones.
int main(int argc, char **argv)
{
    std::vector<char *> arguments(argv, argv + argc);
    std::string link = "--launch-url=" + kIntakeLink.toStdString();
    arguments.push_back(link.data());
    int count = int(arguments.size());
    QApplication app(count, arguments.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestIntakeWalk walk;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&walk, argc, argv);
}

#include "test_intake_walk.moc"
