// The patient portal as a person walks it, in the whole program against the
// stand-in's portal demo over loopback: booking another session without
// losing the submitted answers, and the home's chat card into the thread it
// previews.
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/routes.h"
#include "support/person_walk.h"
#include "support/running_program.h"
#include "support/slot_page.h"
#include "ui/views/chat/chat_thread/chat_thread_view.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/widgets/chat/chat_message_controller.h"
#include "ui/widgets/common/app_button.h"

#include <QApplication>
#include <QTest>


using testing_support::PersonWalk;
using testing_support::RunningProgram;
using testing_support::untilAMonthWithHours;

namespace {

bool reached(PersonWalk &walk, RunningProgram &program, const char *route)
{
    return walk.waitFor([&] { return program.currentRoute() == QLatin1String(route); },
                        QStringLiteral("the page ") + QLatin1String(route));
}

// The portal's demo: Martín's own appointments, his intake and Lucía's unread message.
void portalDemo(RunningProgram &program)
{
    program.server().store().setPatientPortalDemo(true);
    program.server().store().reset();
    program.server().chat().seedUnreadForPatient(program.server().nowUtcMs());
}

} // namespace

class TestPortalWalks : public QObject
{
    Q_OBJECT

private slots:
    // After choosing a time by mouse, Tab walks the page as it reads: the
    // next times, then "Pedir turno"; round the page, the month's arrows come
    // before the days, the days before the times, the times before the button.
    void theSlotPageTabsAsItReads()
    {
        RunningProgram program;
        portalDemo(program);
        QVERIFY(program.signIn(devdemo::patientEmail));
        {
            PersonWalk toThePage(program.window(), 10000);
            QVERIFY2(reached(toThePage, program, Routes::clientHomeView), qPrintable(toThePage.why()));
            QVERIFY2(toThePage.click(QStringLiteral("client-home-agendar-otra")), qPrintable(toThePage.why()));
            QVERIFY2(reached(toThePage, program, Routes::intakeScheduleView), qPrintable(toThePage.why()));
        }
        // Offscreen, the portal's pages leave the window inactive; a person's
        // window keeps the keys, so the walk activates it again.
        PersonWalk walk(program.window(), 10000);
        QVERIFY2(untilAMonthWithHours(walk, false), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("intake-slot-option")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] {
            auto *submit = walk.find<AppButton>(QStringLiteral("intake-schedule-submit"));
            return submit && !submit->looksDisabled();
        }, QStringLiteral("a chosen time")),
                 qPrintable(walk.why()));
        QStringList seen;
        for (int i = 0; i < 80; ++i) {
            QVERIFY(walk.key(Qt::Key_Tab));
            const QString name = walk.focusName();
            if (!seen.isEmpty() && name == seen.first())
                break;
            seen << name;
        }
        const auto firstOf = [&](const QString &prefix) {
            for (qsizetype i = 0; i < seen.size(); ++i)
                if (seen[i].startsWith(prefix))
                    return i;
            return qsizetype(-1);
        };
        // From the chosen time the next stops are times, then the button.
        const qsizetype submit = firstOf(QStringLiteral("intake-schedule-submit"));
        QVERIFY2(submit >= 0, qPrintable(seen.join(QStringLiteral(" → "))));
        for (qsizetype i = 0; i < submit; ++i)
            QVERIFY2(seen[i] == QStringLiteral("intake-slot-option"), qPrintable(seen.join(QStringLiteral(" → "))));
        // Round the page: arrows, days, times, in that order after the button.
        const QStringList after = seen.mid(submit + 1);
        const auto firstAfter = [&](const QString &prefix) {
            for (qsizetype i = 0; i < after.size(); ++i)
                if (after[i].startsWith(prefix))
                    return i;
            return qsizetype(-1);
        };
        const qsizetype arrows = firstAfter(QStringLiteral("intake-calendar-next"));
        const qsizetype days = firstAfter(QStringLiteral("intake-calendar-day-"));
        const qsizetype times = firstAfter(QStringLiteral("intake-slot-option"));
        QVERIFY2(arrows >= 0 && days > arrows && times > days, qPrintable(seen.join(QStringLiteral(" → "))));
    }

    // Another session from the home, back from the sent page with Esc, and
    // the answers sent with the first request, unchanged.
    void anotherSessionKeepsTheSubmittedAnswers()
    {
        RunningProgram program;
        portalDemo(program);
        PersonWalk walk(program.window(), 10000);
        QVERIFY(program.signIn(devdemo::patientEmail));
        QVERIFY2(reached(walk, program, Routes::clientHomeView), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("client-home-agendar-otra")), qPrintable(walk.why()));
        QVERIFY2(reached(walk, program, Routes::intakeScheduleView), qPrintable(walk.why()));
        QVERIFY2(untilAMonthWithHours(walk, false), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("intake-slot-option")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("intake-schedule-submit")), qPrintable(walk.why()));
        QVERIFY2(reached(walk, program, Routes::intakeSentView), qPrintable(walk.why()));

        // Back from the sent page never offers to send the same request again.
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(reached(walk, program, Routes::clientHomeView), qPrintable(walk.why()));
        QCOMPARE(program.navigation().pageStack(), QStringList({QString::fromLatin1(Routes::clientHomeView)}));
        QCOMPARE(program.server().requestsTo("/api/app/public-booking/request").size(), 1);

        QVERIFY2(walk.waitFor(QStringLiteral("client-home-mis-respuestas")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("client-home-mis-respuestas")), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("Ando con mucha ansiedad por el trabajo y me cuesta dormir.")); },
                              QStringLiteral("the submitted answers")),
                 qPrintable(walk.describe()));
        QVERIFY2(walk.shows(QStringLiteral("Primera consulta")), qPrintable(walk.describe()));
        QVERIFY2(walk.shows(QStringLiteral("Lunes, Jueves")), qPrintable(walk.describe()));
    }

    // The home's chat card previews Lucía's unread message and opens the
    // thread that holds it.
    void theChatCardOpensTheThreadItPreviews()
    {
        RunningProgram program;
        portalDemo(program);
        PersonWalk walk(program.window(), 10000);
        QVERIFY(program.signIn(devdemo::patientEmail));
        // Signed in as a person does, the chat's live connection is open.
        QVERIFY2(walk.waitFor([&] {
            return program.server().chat().connectionCount(QString::fromLatin1(devdemo::patientId)) > 0;
        }, QStringLiteral("the chat's live connection")),
                 qPrintable(walk.why()));
        QVERIFY2(reached(walk, program, Routes::clientHomeView), qPrintable(walk.why()));
        const QString preview = QStringLiteral("Martín, te dejé el formulario de seguimiento");
        QVERIFY2(walk.waitFor([&] { return walk.shows(preview); }, QStringLiteral("the card's preview")),
                 qPrintable(walk.describe()));
        QVERIFY2(walk.click(QStringLiteral("client-home-chat")), qPrintable(walk.why()));
        QVERIFY2(reached(walk, program, Routes::chatThreadView), qPrintable(walk.why()));
        ChatThreadView *thread = nullptr;
        QVERIFY2(walk.waitFor([&] {
            thread = program.window()->findChild<ChatThreadView *>();
            return thread && thread->viewModel()->conversation().has_value()
                && thread->viewModel()->chatController()->size() > 0;
        }, QStringLiteral("the thread")),
                 qPrintable(walk.describe()));
        QCOMPARE(thread->viewModel()->conversation()->id(), QStringLiteral("d3c2a1b0-7e6f-4a5b-9c8d-1e2f3a4b0001"));
        bool holds = false;
        const ChatMessageController &messages = *thread->viewModel()->chatController();
        for (int i = 0; i < messages.size(); ++i)
            holds = holds || messages.at(i).text.startsWith(preview);
        QVERIFY(holds);
    }
};

QTEST_MAIN(TestPortalWalks)
#include "test_portal_walks.moc"
