/*
 * Checks the patient's coordination chat at three levels: the view model's message and reservation
 * rules, the desktop and compact widgets, and the routes in and out. PortalRig holds the shared
 * state, above all rig.flow with its messages and reservations, so a rig has to exist before a
 * view model or page is made. View models read the flow live: a test changes it and asks the same
 * view model again. A sent text goes from the text controller through the view model into
 * rig.flow, and the bubbles follow from there.
 */
#include "ui/views/patient_side/client_chat/client_chat_desktop.h"
#include "ui/views/patient_side/client_chat/client_chat_view.h"
#include "ui/views/patient_side/client_chat/client_chat_view_model.h"

#include "routing/routes.h"
#include "support/geometry_check.h"
#include "support/portal_rig.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/patient_side/client_chat/client_chat_bubble.h"
#include "ui/views/patient_side/client_chat/client_chat_notice_pill.h"
#include "ui/views/patient_side/client_chat/client_chat_send_button.h"
#include "ui/widgets/chat/chat_desktop_bubble.h"
#include "ui/widgets/chat/chat_desktop_system_pill.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_controller.h"

#include <QTest>

using testing_support::PortalRig;

namespace {

// The slot is the same for every id, 18:00 to 18:50 UTC, which the clinic's clock shows as 15:00
// to 15:50. Two reservations from here differ only in id and status.
models::ReservationDto reservation(const QString &id, int status)
{
    models::ReservationDto::Fields f;
    f.id = id;
    f.startDate = QDateTime(QDate(2026, 12, 15), QTime(18, 0), Qt::UTC);
    f.endDate = QDateTime(QDate(2026, 12, 15), QTime(18, 50), Qt::UTC);
    f.status = models::ReservationStatus(status);
    return models::ReservationDto(f);
}

// Drops the page's result so that the task fits core::spawn. The page task is taken by value and
// so lives in the coroutine's own frame until the wait ends.
core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

// Returns without waiting for the page to close, and the new page may not be current yet, so
// callers poll currentRoute() afterwards.
void push(PortalRig &rig, const char *path)
{
    core::spawn(untilThePageCloses(rig.navigation->navigateTo(QString::fromLatin1(path))), "test.push");
}

} // namespace

class TestClientChat : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the tests because the bubble widths and line counts below depend on the fonts'
    // metrics.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void seededOnceAndBlankSendsAddNothing()
    {
        PortalRig rig;
        {
            // The inner scope destroys this view model before the second one is made, so a line
            // that survives has to live in the flow.
            ClientChatViewModel vm;
            QCOMPARE(rig.flow->chatMessages.size(), 2);
            const QList<models::ClientChatMessage> lines = vm.messages();
            // Newest first: the notice, then the greeting.
            QVERIFY(lines.first().isNotice());
            QCOMPARE(lines.first().text(), QStringLiteral("Este chat es para coordinar turnos con Terapeuta."));
            QVERIFY(!lines.last().fromPatient());

            // Blank text adds no message, but the field is still emptied.
            vm.messageController()->setText(QStringLiteral("   "));
            vm.send();
            QCOMPARE(rig.flow->chatMessages.size(), 2);
            QCOMPARE(vm.messageController()->text(), QString());

            vm.messageController()->setText(QStringLiteral("  hola  "));
            vm.send();
            QCOMPARE(rig.flow->chatMessages.size(), 3);
            QCOMPARE(vm.messages().first().text(), QStringLiteral("hola"));
            QVERIFY(vm.messages().first().fromPatient());
            // The expected label is the rig's virtual time turned into local time, so the test
            // does not depend on the real clock.
            QCOMPARE(ClientChatViewModel::timeLabel(vm.messages().first()),
                     QDateTime::fromMSecsSinceEpoch(rig.time.nowUtcMs()).toLocalTime().toString(QStringLiteral("HH:mm")));
            QCOMPARE(vm.messageController()->text(), QString());
        }
        // A second visit seeds nothing and keeps the line.
        ClientChatViewModel again;
        QCOMPARE(rig.flow->chatMessages.size(), 3);
    }

    void theLatestReservationRule()
    {
        PortalRig rig;
        ClientChatViewModel vm;
        // With no reservation at all the labels fall back to fixed texts. The steps below add one
        // source at a time: the current reservation first, then the list, which takes precedence
        // over it.
        QVERIFY(!vm.latestReservation());
        QCOMPARE(vm.requestStatusLabel(), QStringLiteral("Pendiente"));
        QCOMPARE(vm.requestDateLabel(), QStringLiteral("Turno solicitado"));
        QCOMPARE(vm.requestMeta(), QStringLiteral("Presencial · Formulario"));
        rig.flow->currentReservation = reservation(QStringLiteral("current"), 1);
        QCOMPARE(vm.latestReservation()->id(), QStringLiteral("current"));
        QCOMPARE(vm.requestStatusLabel(), QStringLiteral("Pendiente"));
        // Both entries start at the same moment, so it is the position in the list that makes
        // "last" win, not the date. Status 1 reads as pending and status 4 as confirmed.
        rig.flow->reservations = {reservation(QStringLiteral("first"), 1), reservation(QStringLiteral("last"), 4)};
        QCOMPARE(vm.latestReservation()->id(), QStringLiteral("last"));
        QVERIFY(vm.requestConfirmed());
        QCOMPARE(vm.requestStatusLabel(), QStringLiteral("Confirmada"));
        QVERIFY(vm.turnTimeLine() == QStringLiteral("15:00 a 15:50"));
        QVERIFY(vm.turnDayLine().at(0).isUpper());
        // The completed form's name replaces the generic "Formulario" in the second half of the
        // line.
        models::RespuestaFormularioDto::Fields intake;
        intake.formularioNombre = QStringLiteral("Primera consulta");
        rig.flow->completedIntake = models::RespuestaFormularioDto(intake);
        QCOMPARE(vm.requestMeta(), QStringLiteral("Presencial · Primera consulta"));
    }

    void goBackAndTabs()
    {
        PortalRig rig;
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        push(rig, Routes::clientChatView);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientChatView));
        auto *view = qobject_cast<ClientChatView *>(rig.navigation->currentPage());
        QVERIFY(view);
        // Choosing the tab that is already open must not navigate, so the route is compared at
        // once, without polling.
        view->viewModel()->selectTab(ClientTab::chat);
        QCOMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientChatView));
        // Opened from the home: back to it.
        view->viewModel()->selectTab(ClientTab::home);
        // A single entry shows that the chat was popped and no second home was put on top of the
        // first.
        QTRY_COMPARE(rig.navigation->pageStack(), QStringList({QString::fromLatin1(Routes::clientHomeView)}));
        // Opened from elsewhere: a new home in its place.
        rig.navigation->clearStackAndShow(QString::fromLatin1(Routes::clientSessionsView));
        push(rig, Routes::clientChatView);
        QTRY_COMPARE(rig.navigation->currentRoute(), QString::fromLatin1(Routes::clientChatView));
        view = qobject_cast<ClientChatView *>(rig.navigation->currentPage());
        // The profile tab also leaves for the home. The expected stack shows the home taking the
        // chat's place above the sessions page, so going back from it would not return to the
        // chat.
        view->viewModel()->selectTab(ClientTab::profile);
        QTRY_COMPARE(rig.navigation->pageStack(), QStringList({QString::fromLatin1(Routes::clientSessionsView),
                                                               QString::fromLatin1(Routes::clientHomeView)}));
    }

    void theSideColumnNeeds820_data()
    {
        QTest::addColumn<int>("content");
        QTest::addColumn<bool>("side");
        // The limit is inclusive and applies to the content, not the window: with the margins
        // added, 819 is a window 883 wide and 820 one of 884.
        QTest::newRow("819") << 819 << false;
        QTest::newRow("820") << 820 << true;
    }

    void theSideColumnNeeds820()
    {
        QFETCH(int, content);
        QFETCH(bool, side);
        PortalRig rig;
        rig.flow->reservations = {reservation(QStringLiteral("r"), 2)};
        ClientChatViewModel vm;
        ClientChatDesktop desktop(&vm);
        // The page's side margins are 32 each.
        desktop.resize(content + 64, 800);
        desktop.show();
        QTRY_COMPARE(desktop.conversation()->parentWidget()->width(), content);
        QTRY_COMPARE(desktop.sideColumn()->isVisible(), side);
        // The static rule has to agree with what the laid-out page shows at the same width.
        QCOMPARE(ClientChatViewModel::showsSideColumn(content), side);
        QVERIFY(!desktop.findChildren<ChatDesktopSystemPill *>().isEmpty());
        QVERIFY(!desktop.findChildren<ChatDesktopBubble *>().isEmpty());
    }

    // The compact page: its own bubbles (at most 80 % of the window, a word
    // longer than that broken inside the bubble), the notice pill, and the
    // round send button that sends what was typed, as Enter does.
    void theCompactBubblesPillAndSendButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("420") << 420;
        QTest::newRow("800") << 800;
    }

    void theCompactBubblesPillAndSendButton()
    {
        QFETCH(int, width);
        PortalRig rig(QSize(width, 860));
        ClientChatView view;
        view.resize(width, 860);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Both widths, 420 and 800, have to stay on the compact layout; the absence of the desktop
        // pill below confirms that its widgets are not used.
        QTRY_VERIFY(!view.host()->showsDesktop());
        QVERIFY(view.findChild<ClientChatNoticePill *>(QStringLiteral("client-chat-notice")));
        QVERIFY(!view.findChild<ChatDesktopSystemPill *>());
        auto *send = view.findChild<ClientChatSendButton *>(QStringLiteral("client-chat-send"));
        QVERIFY(send);
        QCOMPARE(send->size(), QSize(48, 48));
        QCOMPARE(send->toolTip(), QStringLiteral("Enviar"));

        // Ninety letters with no space give the text no natural place to wrap, so it fits only if
        // the bubble breaks inside the word.
        const QString longWord = QString(90, QLatin1Char('a'));
        view.viewModel()->messageController()->setText(longWord);
        QVERIFY(send->tap());
        QTRY_VERIFY(view.findChild<ClientChatBubble *>(QStringLiteral("client-chat-mine")));
        auto *mine = view.findChild<ClientChatBubble *>(QStringLiteral("client-chat-mine"));
        QCOMPARE(mine->text(), longWord);
        QCOMPARE(view.viewModel()->messageController()->text(), QString());
        QTRY_VERIFY(mine->width() > 0);
        // The rectangle is in the bubble widget's own coordinates. The limit is 336 for a window
        // 420 wide and 640 for one of 800, with half a pixel allowed for rounding.
        const QRectF box = mine->bubbleRect(mine->width());
        QVERIFY2(box.width() <= 0.8 * view.width() + 0.5, qPrintable(QString::number(box.width())));
        QVERIFY(box.right() <= mine->width() + 0.5);
        QVERIFY(mine->lineCount(mine->width()) > 1);
        // The other side's bubble has to start at the left edge of its widget.
        auto *theirs = view.findChild<ClientChatBubble *>(QStringLiteral("client-chat-theirs"));
        QVERIFY(theirs && !theirs->fromPatient());
        QCOMPARE(theirs->bubbleRect(theirs->width()).left(), 0.0);

        // Enter in the field sends as well.
        auto *field = view.findChild<AppTextArea *>(QStringLiteral("client-chat-composer"));
        QVERIFY(field);
        QTest::keyClicks(field->editor(), QStringLiteral("Hola"));
        QTest::keyClick(field->editor(), Qt::Key_Return);
        // The flow keeps messages oldest first, so the new one is at the end, while the view
        // model's messages() gives them newest first.
        QTRY_COMPARE(rig.flow->chatMessages.last().text(), QStringLiteral("Hola"));
        QVERIFY_GEOMETRY(&view);
    }

    void noPageOpensIt()
    {
        // The coordination chat is reachable only by its path.
        PortalRig rig;
        rig.signInMartin();
        for (const char *route : {Routes::clientHomeView, Routes::clientSessionsView, Routes::clientPendingIntakeView,
                                  Routes::intakeSentView}) {
            rig.navigation->clearStackAndShow(QString::fromLatin1(route));
            QWidget *page = rig.navigation->currentPage();
            QVERIFY(page);
            // Looks at object names at any depth under the page, so a button or card named after
            // the chat would fail here.
            for (QObject *child : page->findChildren<QObject *>())
                QVERIFY(!child->objectName().contains(QStringLiteral("client-chat")));
        }
    }
};

QTEST_MAIN(TestClientChat)
#include "test_client_chat.moc"
