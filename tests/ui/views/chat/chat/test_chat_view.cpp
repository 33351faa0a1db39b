/*
 * Drives the chat page by clicks, typed text and F5 against a local test server that can fail
 * requests or go away. A ChatBackend is created and installed before the page, which finds its
 * services without being handed them. Conversations pass through a store to the inbox list, and on
 * wide windows a chosen one opens in a pane beside it. The store outlives a single page, which is
 * why a second visit can still show the earlier list. Since answers arrive through the event loop,
 * the tests wait for the model first and for the visible widgets after it.
 */
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "core/connection_watch.h"
#include "services/shell/connectivity_service.h"
#include "dev_reply.h"
#include "fakes/fake_system_theme.h"
#include "models/shared/reservation_dto.h"
#include "services/patient_side/booking_flow_service.h"
#include "support/chat_backend.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "support/screenshots.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/theme_controller.h"
#include "ui/views/chat/chat/chat_desktop.h"
#include "ui/views/chat/chat/chat_inbox.h"
#include "ui/views/chat/chat/chat_inbox_view_model.h"
#include "ui/views/chat/chat/chat_refresh_failure.h"
#include "ui/views/chat/chat/chat_thread_pane.h"
#include "ui/views/chat/chat/chat_view.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/widgets/chat/chat_composer_edit.h"
#include "ui/widgets/chat/chat_no_conversation.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <cmath>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using testing_support::ChatBackend;
using testing_support::runSync;
using testing_support::spinUntil;
using Json = nlohmann::ordered_json;

namespace {

const QString kMartin = QString::fromLatin1(testing_support::chatWithMartin);
const QString kAna = QString::fromLatin1(testing_support::chatWithAna);

// One chat page in a window of the given size. Create it after the ChatBackend, so that it is also
// destroyed before the backend.
struct InboxScreen {
    // The session source and the sidebar flag are set before ChatView is built and shown, so its
    // first layout and first load already see them.
    InboxScreen(int width, int height, bool inShell, bool patient = false)
    {
        model = new ChatInboxViewModel;
        model->setPatientSessionSource([patient] { return patient; });
        root = std::make_unique<DesktopShellScope>();
        root->setHasSidebar(inShell);
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ChatView(model, root.get());
        layout->addWidget(view);
        root->resize(width, height);
        // Sizes asked of widgets mean little before the window has been shown and laid out. The
        // result of the wait is dropped on purpose: a window not reported as exposed does not stop
        // the test here.
        root->show();
        (void)QTest::qWaitForWindowExposed(root.get());
    }

    // The view can hold more than one inbox, so the one visible inside the root is picked. Returns
    // null when none is, which loaded() allows for.
    ChatInbox *inbox() const
    {
        for (ChatInbox *candidate : view->findChildren<ChatInbox *>())
            if (candidate->isVisibleTo(root.get()))
                return candidate;
        return nullptr;
    }

    // Waits until the model is idle and the visible inbox has also left its "loading" state,
    // because the widget may follow the model a little later. A load that failed counts as loaded
    // too: the failure tests rely on it and check the state afterwards.
    bool loaded() { return spinUntil([&] { return !model->loadingInbox() && inbox() && inbox()->stateName() != "loading"; }); }

    // Titles in the order of the rows. It uses inbox() without a null check, so call it after
    // loaded() has returned true.
    QStringList rowTitles() const
    {
        QStringList out;
        for (QWidget *row : inbox()->rows())
            out.append(row->findChild<TextLine *>(QStringLiteral("chat-inbox-row-title"))->text());
        return out;
    }

    // Holds the widget tree: the view is a child of the root and goes with it, so the plain
    // pointers below are not to be used after a reset.
    std::unique_ptr<DesktopShellScope> root;
    ChatView *view = nullptr;
    ChatInboxViewModel *model = nullptr;
};

// Typed character by character, accents included, as a keyboard sends them.
void typeInto(QWidget *target, const QString &text)
{
    // The character travels in the event's text and not in its key code, so "¿" or "é" needs no
    // key of its own. Sending straight to the target also makes the focus irrelevant.
    for (const QChar c : text) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &event);
    }
    QCoreApplication::processEvents();
}

// F5 on the page, from no text field.
void pressF5(QWidget *view)
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &event);
}

// Several layouts may hold a widget of the same name, so one visible match is enough. A widget
// that is hidden and one that does not exist both give false, and the negative checks accept
// either.
bool shown(const InboxScreen &screen, const QString &name)
{
    for (QWidget *widget : screen.view->findChildren<QWidget *>(name))
        if (widget->isVisibleTo(screen.root.get()))
            return true;
    return false;
}

// Text of the first visible line with that name. When there is none the result is an empty string,
// so a comparison with the expected text fails and nothing is dereferenced.
QString shownText(const InboxScreen &screen, const QString &name)
{
    for (TextLine *line : screen.view->findChildren<TextLine *>(name))
        if (line->isVisibleTo(screen.root.get()))
            return line->text();
    return QString();
}

} // namespace

// Slots ending in _data supply the rows of the slot they are named after. Each run sets up its own
// backend, so faults and store contents do not carry over.
class TestChatView : public QObject
{
    Q_OBJECT

private slots:
    // Runs before the other slots, and Qt Test runs none of them if it fails. Text widths, and
    // with them the geometry checks and pictures, depend on these fonts.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    void searchMatchesNamesPlacesAndMessages_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("titles");
        // A query of nothing but spaces filters nothing, so this row also fixes the order of the
        // full list.
        QTest::newRow("spaces") << "   "
                                << QStringList{"Federico Rossi", "Ana Gómez", "Martín Pereira", "Carolina Méndez"};
        QTest::newRow("a name, any case") << "ANA" << QStringList{"Ana Gómez"};
        QTest::newRow("a message") << "presencial" << QStringList{};
        QTest::newRow("the last message") << "centro" << QStringList{"Ana Gómez"};
        QTest::newRow("a service") << "primera consulta" << QStringList{"Federico Rossi"};
        // "gomez" does not find "Gómez", although "ANA" finds "Ana": letter case is ignored and
        // accents are not.
        QTest::newRow("accents count") << "gomez" << QStringList{};
    }

    void searchMatchesNamesPlacesAndMessages()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, titles);
        ChatBackend b;
        b.install();
        InboxScreen screen(420, 760, false);
        QVERIFY(screen.loaded());
        // Types into the search field of the visible inbox, so the filter runs through the same
        // signals as for a user.
        QTest::keyClicks(screen.inbox()->searchField(), query);
        QCoreApplication::processEvents();
        QCOMPARE(screen.rowTitles(), titles);
        // A search without matches uses the "empty" state and its visible line. An inbox with no
        // rows and no explanation would fail here.
        if (titles.isEmpty()) {
            QCOMPARE(screen.inbox()->stateName(), QStringLiteral("empty"));
            QVERIFY(screen.inbox()->findChild<TextLine *>(QStringLiteral("chat-inbox-empty"))->isVisibleTo(screen.root.get()));
        }
    }

    // Puts an altered conversation into the store and checks how its row reacts, with no request
    // to the server in between.
    void badgesAreNotCappedAndStandAloneWithoutAPreview()
    {
        ChatBackend b;
        b.install();
        InboxScreen screen(420, 760, false);
        QVERIFY(screen.loaded());
        // Starts from the JSON the server itself builds for this conversation and overwrites two
        // fields, so the rest of the record stays realistic.
        Json busy = b.server.chat().conversationJson(*b.server.chat().conversation(kAna),
                                                     QString::fromLatin1(devdemo::therapistId), b.server.store(),
                                                     b.server.nowUtcMs());
        // 150 needs three digits, so a badge capped at two would show a different text.
        busy["unreadCount"] = 150;
        // Without a last message the preview line must disappear, while the badge has to stay
        // visible without it.
        busy["lastMessagePreview"] = nullptr;
        b.store().applyConversation(busy);
        QCoreApplication::processEvents();
        // The row is looked up after the store has changed and the events have run, since a row
        // found earlier might have been replaced by the update.
        QWidget *row = nullptr;
        for (QWidget *candidate : screen.inbox()->rows())
            if (candidate->property("conversationId").toString() == kAna)
                row = candidate;
        QVERIFY(row);
        QWidget *badge = row->findChild<QWidget *>(QStringLiteral("chat-inbox-unread"));
        QVERIFY(badge->isVisibleTo(row));
        QCOMPARE(badge->accessibleName(), QStringLiteral("150"));
        QVERIFY(!row->findChild<QWidget *>(QStringLiteral("chat-inbox-row-preview"))->isVisibleTo(row));
        // The accessible name must still begin with the person and the appointment when there is
        // no preview to read out.
        QVERIFY(row->accessibleName().startsWith(QStringLiteral("Ana Gómez, Turno ")));
    }

    // Two refusals with different meanings: a 500 shows the error with its retry, while a 403 on
    // an empty store is shown as an inbox without conversations.
    void inboxFailuresShowTheirTexts()
    {
        ChatBackend b;
        b.install();
        // Queued for one request, so the click on retry below gets the server's normal answer.
        b.server.faults().answerNext("/api/app/chat/conversations", DevReply::error(500, QStringLiteral("Caído.")));
        {
            InboxScreen screen(420, 760, false);
            QVERIFY(screen.loaded());
            QCOMPARE(screen.inbox()->stateName(), QStringLiteral("error"));
            QTest::mouseClick(screen.inbox()->findChild<QWidget *>(QStringLiteral("chat-inbox-error-retry")), Qt::LeftButton);
            QVERIFY(spinUntil([&] { return screen.inbox()->stateName() == QStringLiteral("list"); }));
        }
        // Empties the list left by the first half. With it still in the store, the second failure
        // would not meet an empty inbox. The first screen is already gone at this point, as its
        // block has closed.
        b.store().clear();
        b.server.faults().answerNext("/api/app/chat/conversations", DevReply::error(403, QStringLiteral("No.")));
        InboxScreen screen(420, 760, false);
        QVERIFY(screen.loaded());
        QCOMPARE(screen.inbox()->stateName(), QStringLiteral("empty"));
    }

    // The inbox could not be read on its first load (an error status, or an
    // answer that cannot be read) and the store holds no list from before:
    // the failure stands alone with "Reintentar" in each layout, with no
    // search, no "Todavía no tenés conversaciones." and no conversation
    // chosen beside it; "Reintentar" lists the conversations. Pictured light
    // and dark.
    void aFirstLoadThatFailsStandsAlone_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("dark");
        // Three layouts, two kinds of failure and two themes give 3 × 2 × 2 = 12 rows, and the row
        // name spells out all three choices.
        for (const char *layout : {"compact", "desktop", "patient"})
            for (const bool unreadable : {false, true})
                for (const bool dark : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(layout),
                                                                             unreadable ? "unreadable" : "500",
                                                                             dark ? "dark" : "light")))
                        << QString::fromLatin1(layout) << unreadable << dark;
    }

    void aFirstLoadThatFailsStandsAlone()
    {
        QFETCH(QString, layout);
        QFETCH(bool, unreadable);
        QFETCH(bool, dark);
        // The theme is in place before any widget is built, so the page is created with the right
        // colours.
        testing_support::ScreenTheme theme(dark);
        const bool patient = layout == QStringLiteral("patient");
        // The signed-in user and the page's idea of the session are set separately, here and in
        // InboxScreen, and must agree: the patient layout needs both.
        ChatBackend b(patient ? QString::fromLatin1(devdemo::patientId) : QString::fromLatin1(devdemo::therapistId));
        b.install();
        const QByteArray inbox = "/api/app/chat/conversations";
        // The unreadable answer has status 200 and JSON that breaks off before its closing
        // brackets. The failure therefore lies in reading the body, and a check of the status
        // alone would miss it.
        if (unreadable)
            b.server.faults().answerNext(inbox, DevReply::text(200, "{\"sin cerrar\": [", "application/json"), 100);
        else
            b.server.faults().status(inbox, 500, 100);
        // The patient layout uses the wide window too, but without the sidebar, which is what the
        // third argument below turns on for the desktop row alone.
        const QSize size = layout == QStringLiteral("compact") ? QSize(420, 760) : QSize(1280, 800);
        InboxScreen screen(size.width(), size.height(), layout == QStringLiteral("desktop"), patient);
        QVERIFY(screen.loaded());
        QVERIFY(screen.model->pageLoadFailed());
        // pageLoadFailed() says that the load failed; listUnknown() adds that no earlier list is
        // there to show. A failed refresh has the first without the second.
        QVERIFY(screen.model->listUnknown());
        QCOMPARE(screen.inbox()->stateName(), QStringLiteral("error"));
        QCOMPARE(shownText(screen, QStringLiteral("chat-inbox-error-message")), QStringLiteral("No se pudo cargar el chat."));
        QVERIFY(shown(screen, QStringLiteral("chat-inbox-error-retry")));
        // The kit's retry, as every other page's failure has it: small,
        // secondary, as wide as its label and icon, centred under the message.
        {
            auto *retry = screen.inbox()->findChild<AppButton *>(QStringLiteral("chat-inbox-error-retry"));
            QVERIFY(retry);
            QCOMPARE(retry->params().variant, AppButtonVariant::secondary);
            QCOMPARE(retry->params().size, AppButtonSize::small);
            QVERIFY(retry->params().icon == AppIcon(LucideIcons::refreshCw));
            QVERIFY(!retry->params().fullWidth);
            // A button stretched across the page would exceed half of its parent's width, so this
            // catches what the fullWidth parameter alone cannot.
            QVERIFY(retry->width() < retry->parentWidget()->width() / 2);
            // Both centres are in the parent's coordinates. One pixel of difference is allowed
            // because QRect::center() rounds to whole pixels when a width is even.
            QVERIFY(std::abs(retry->geometry().center().x() - retry->parentWidget()->rect().center().x()) <= 1);
        }
        QVERIFY(!shown(screen, QStringLiteral("chat-inbox-search")));
        QVERIFY(!shown(screen, QStringLiteral("chat-inbox-refresh-failed")));
        QVERIFY(!shown(screen, QStringLiteral("chat-thread-pane")));
        QVERIFY(!screen.model->selectedConversation());
        // Looks through the whole window and not just the inbox, so an empty-list text in a
        // neighbouring pane is caught as well. The text found is printed with the failure.
        for (TextLine *line : screen.root->findChildren<TextLine *>())
            QVERIFY2(!line->isVisibleTo(screen.root.get()) || !line->text().startsWith(QStringLiteral("Todavía")),
                     qPrintable(line->text()));
        testing_support::showScreen(screen.root.get(), size);
        QVERIFY_GEOMETRY(screen.root.get());
        QVERIFY(!testing_support::saveScreen(screen.root.get(),
                                             QStringLiteral("chat-inbox-load-failed-%1-%2")
                                                 .arg(layout, dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());

        // The fault has to go before the click, or the retry would meet the same failure again.
        b.server.faults().clear();
        QTest::mouseClick(screen.inbox()->findChild<QWidget *>(QStringLiteral("chat-inbox-error-retry")), Qt::LeftButton);
        // The model is awaited first and the visible state next, since the inbox may redraw after
        // the model has finished.
        QVERIFY(spinUntil([&] { return !screen.model->loadingInbox() && !screen.model->pageLoadFailed(); }));
        QVERIFY(spinUntil([&] { return screen.inbox()->stateName() == QStringLiteral("list"); }));
        QVERIFY(shown(screen, QStringLiteral("chat-inbox-search")));
        QVERIFY(!screen.inbox()->rows().isEmpty());
    }

    // A reload (F5) that fails, or a visit whose load fails while the store
    // holds the list an earlier load brought, keeps that list and says above
    // it that the chat could not be refreshed; the next reload that works
    // takes that line away. Pictured light and dark, compact and desktop.
    void aFailedRefreshKeepsTheList_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<bool>("anotherVisit");
        QTest::addColumn<bool>("dark");
        // Two layouts, two ways of loading again and two themes: 2 × 2 × 2 = 8 rows.
        for (const char *layout : {"compact", "desktop"})
            for (const bool anotherVisit : {false, true})
                for (const bool dark : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(QLatin1String(layout),
                                                                             anotherVisit ? "another visit" : "F5",
                                                                             dark ? "dark" : "light")))
                        << QString::fromLatin1(layout) << anotherVisit << dark;
    }

    void aFailedRefreshKeepsTheList()
    {
        QFETCH(QString, layout);
        QFETCH(bool, anotherVisit);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        ChatBackend b;
        b.install();
        const QByteArray inbox = "/api/app/chat/conversations";
        const QSize size = layout == QStringLiteral("compact") ? QSize(420, 760) : QSize(1280, 800);
        const bool desktop = layout == QStringLiteral("desktop");
        // Held by pointer because the "another visit" rows destroy this page and build a new one
        // on the same backend.
        auto screen = std::make_unique<InboxScreen>(size.width(), size.height(), desktop);
        QVERIFY(screen->loaded());
        const QStringList titles = screen->rowTitles();
        QVERIFY(!titles.isEmpty());
        // The fault is set after a load that worked, so the store holds a list. The recorded
        // requests are cleared with it, which makes the count of one below refer to the reload
        // alone.
        b.server.faults().status(inbox, 500, 100);
        b.server.clearRequests();
        // Another visit means a new page over the same store. The old page is destroyed before the
        // new one is built; with both alive, each could send its own request and upset the count.
        if (anotherVisit) {
            screen.reset();
            screen = std::make_unique<InboxScreen>(size.width(), size.height(), desktop);
        } else {
            pressF5(screen->view);
        }
        QVERIFY(spinUntil([&] { return b.server.requestsTo(inbox).size() == 1; }));
        // The request reaching the server, awaited above, comes before its answer has been
        // handled, so the failure needs a wait of its own.
        QVERIFY(spinUntil([&] { return screen->model->pageLoadFailed(); }));
        QCoreApplication::processEvents();
        // The last load failed but the list is known, which is what separates this state from a
        // first load that fails.
        QVERIFY(!screen->model->listUnknown());
        QCOMPARE(screen->inbox()->stateName(), QStringLiteral("list, not refreshed"));
        QCOMPARE(shownText(*screen, QStringLiteral("chat-inbox-refresh-failed-message")),
                 QStringLiteral("No se pudo actualizar el chat."));
        QVERIFY(shown(*screen, QStringLiteral("chat-inbox-refresh-failed-retry")));
        // The same titles in the same order as before the failure: the refresh neither dropped nor
        // reordered a row.
        QCOMPARE(screen->rowTitles(), titles);
        testing_support::showScreen(screen->root.get(), size);
        QVERIFY_GEOMETRY(screen->root.get());
        QVERIFY(!testing_support::saveScreen(screen->root.get(),
                                             QStringLiteral("chat-inbox-refresh-failed-%1-%2")
                                                 .arg(layout, dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());

        // Faults and recorded requests are both cleared, so the next F5 can succeed and is again
        // counted from zero.
        b.server.faults().clear();
        b.server.clearRequests();
        pressF5(screen->view);
        QVERIFY(spinUntil([&] { return b.server.requestsTo(inbox).size() == 1; }));
        QVERIFY(spinUntil([&] { return !screen->model->loadingInbox() && !screen->model->pageLoadFailed(); }));
        QVERIFY(spinUntil([&] { return screen->inbox()->stateName() == QStringLiteral("list"); }));
        QVERIFY(!shown(*screen, QStringLiteral("chat-inbox-refresh-failed")));
    }

    // An inbox that could not be loaded for want of a connection loads by
    // itself once the server answers again.
    void anInboxLoadedOfflineLoadsWhenTheConnectionReturns()
    {
        ChatBackend b;
        b.install();
        const QUrl base = b.server.baseUrl();
        FakeScheduler *time = &b.time;
        // The watch probes the test server and runs on the test's clock. It is put in place before
        // the page is built, so the page works with this one. The lambda copies the address and
        // the scheduler pointer and does not refer to the local variables.
        auto *watch = new core::ConnectionWatch([base, time] { return probeInternet(base, *time); }, b.time);
        core::locator().replace<core::ConnectionWatch>(watch);
        b.server.goAway();
        InboxScreen screen(420, 760, false);
        QVERIFY(screen.loaded());
        QVERIFY(screen.model->listUnknown());
        QCOMPARE(screen.inbox()->stateName(), QStringLiteral("error"));
        // The detail line tells a missing connection from a server error, although both give the
        // same "error" state.
        QCOMPARE(shownText(screen, QStringLiteral("chat-inbox-error-detail")), ChatRefreshFailure::offlineDetail());
        QVERIFY(watch->isWatching());

        b.server.comeBack();
        // Moves the clock by one probe interval, so the watch tries the server, finds it back and
        // the inbox loads with no click. Nothing would happen without this step, as the clock
        // stands under the test's control.
        b.time.advance(core::ConnectionWatch::probeIntervalMs);
        QVERIFY(spinUntil([&] { return !screen.model->loadingInbox() && !screen.model->pageLoadFailed(); }));
        QVERIFY(spinUntil([&] { return screen.inbox()->stateName() == QStringLiteral("list"); }));
        // Once the connection is back the watch must stop, or it would go on probing for nothing.
        QVERIFY(!watch->isWatching());
    }

    // The patient's chat page: the conversation beside the list could not be
    // read when it opened; the next reload of the page that works opens it
    // too, without its own "Reintentar".
    void thePatientsConversationRecoversWithTheNextReload()
    {
        ChatBackend b(QString::fromLatin1(devdemo::patientId));
        b.install();
        // The patient's one conversation, with Martín.
        b.server.faults().status("/api/app/chat/" + kMartin.toUtf8() + "/messages", 500, 100);
        // Wide, outside the shell and with a patient's session: these three together give the
        // patientDesktop layout checked below.
        InboxScreen screen(1280, 800, false, true);
        QVERIFY(screen.loaded());
        QCOMPARE(screen.view->layout(), ChatView::Layout::patientDesktop);
        auto *desktop = qobject_cast<ChatDesktop *>(screen.view->layoutWidget(ChatView::Layout::patientDesktop));
        // The pane can appear later than the list, so its existence is part of the condition and
        // it is asked for again on each try.
        QVERIFY(spinUntil([&] { return desktop->pane() && desktop->pane()->viewModel()->pageLoadFailed(); }));
        QCOMPARE(desktop->pane()->conversationId(), kMartin);
        // Nothing of this conversation has been read yet, so its failure takes the whole pane and
        // has no messages above or below it.
        QVERIFY(desktop->pane()->viewModel()->failureStandsAlone());

        b.server.faults().clear();
        pressF5(screen.view);
        // Reads the pane anew on each try, since a reload may replace it. A conversation being
        // present is not enough: the pane must also have stopped loading before its messages are
        // checked.
        QVERIFY(spinUntil([&] { return desktop->pane() && desktop->pane()->viewModel()->conversation()
                                       && !desktop->pane()->viewModel()->isBusy(); }));
        QVERIFY(!desktop->pane()->viewModel()->pageLoadFailed());
        QVERIFY(!desktop->pane()->viewModel()->chatController()->isEmpty());
    }

    // Clicking the conversation that is already open must keep the same pane object, and with it
    // whatever state it holds. Choosing another one shows a pane for that conversation.
    void theDesktopSplitReplacesThePaneOnlyForAnotherConversation()
    {
        ChatBackend b;
        b.install();
        InboxScreen screen(1200, 760, true);
        QVERIFY(screen.loaded());
        QCOMPARE(screen.view->layout(), ChatView::Layout::desktop);
        auto *desktop = qobject_cast<ChatDesktop *>(screen.view->layoutWidget(ChatView::Layout::desktop));
        QVERIFY(desktop->emptyPane()->isVisibleTo(desktop));
        QCOMPARE(desktop->emptyPane()->text(), QStringLiteral("Elegí una conversación para verla acá."));
        // Finds the row at the moment of the click and does not keep it, because a selection may
        // rebuild the rows. Returns null for a conversation that is not listed.
        const auto rowOf = [&](const QString &id) -> QWidget * {
            for (QWidget *row : screen.inbox()->rows())
                if (row->property("conversationId").toString() == id)
                    return row;
            return nullptr;
        };
        QTest::mouseClick(rowOf(kMartin), Qt::LeftButton);
        QCoreApplication::processEvents();
        ChatThreadPane *pane = desktop->pane();
        QVERIFY(pane);
        QCOMPARE(pane->conversationId(), kMartin);
        QTest::mouseClick(rowOf(kMartin), Qt::LeftButton);
        QCoreApplication::processEvents();
        // Compares addresses: an equal pointer shows that the second click did not build a new
        // pane.
        QCOMPARE(desktop->pane(), pane);
        QTest::mouseClick(rowOf(kAna), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(desktop->pane());
        // The conversation's id is checked here and not the address, since a new pane could be
        // placed where a deleted one was.
        QCOMPARE(desktop->pane()->conversationId(), kAna);
    }

    // On the chat page, the text typed in one conversation waits while
    // another is chosen in the inbox, and comes back with its conversation.
    void theComposersTextStaysWhileAnotherConversationIsOpen()
    {
        ChatBackend b;
        b.install();
        InboxScreen screen(1200, 760, true);
        QVERIFY(screen.loaded());
        auto *desktop = qobject_cast<ChatDesktop *>(screen.view->layoutWidget(ChatView::Layout::desktop));
        const auto rowOf = [&](const QString &id) -> QWidget * {
            for (QWidget *row : screen.inbox()->rows())
                if (row->property("conversationId").toString() == id)
                    return row;
            return nullptr;
        };
        // Returns the visible composer once the pane has its conversation and has stopped loading,
        // and null until then. Waiting for a result that is not null therefore waits for the
        // conversation as well.
        const auto composer = [&]() -> ChatComposerEdit * {
            // Events first: choosing another conversation replaces the pane.
            QCoreApplication::processEvents();
            ChatThreadPane *pane = desktop->pane();
            if (!pane || !pane->viewModel()->conversation() || pane->viewModel()->isBusy())
                return nullptr;
            for (ChatComposerEdit *edit : pane->findChildren<ChatComposerEdit *>())
                if (edit->isVisibleTo(pane))
                    return edit;
            return nullptr;
        };
        QTest::mouseClick(rowOf(kMartin), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return composer() != nullptr; }));
        const QString typed = QStringLiteral("¿Te queda bien el jueves?");
        // The composer is fetched again for each use. A pointer kept from before would belong to a
        // pane that the next selection replaces.
        typeInto(composer(), typed);
        QTest::mouseClick(rowOf(kAna), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return composer() && desktop->pane()->conversationId() == kAna; }));
        // The text belongs to its conversation, so the other one must open with an empty composer
        // and not with what was typed before.
        QCOMPARE(composer()->toPlainText(), QString());
        QTest::mouseClick(rowOf(kMartin), Qt::LeftButton);
        QVERIFY(spinUntil([&] { return composer() && desktop->pane()->conversationId() == kMartin; }));
        QCOMPARE(composer()->toPlainText(), typed);
    }

    // Uses the model without a view. The server lists no conversation, so the one expected is made
    // from the reservation held by the booking service.
    void aPatientsConversationIsMadeFromTheCurrentReservation()
    {
        ChatBackend b(QString::fromLatin1(devdemo::patientId));
        b.install();
        auto *flow = new BookingFlowService(b.time);
        // Replaces the booking service before the model is created, so that the model finds the
        // reservation set here.
        core::locator().replace<BookingFlowService>(flow);
        models::ReservationDto::Fields reservation;
        reservation.id = b.patientsNextReservationId();
        flow->currentReservation = models::ReservationDto(reservation);
        // An empty array is a successful answer. It has to be queued before initialise() sends its
        // request.
        b.server.faults().answerNext("/api/app/chat/conversations", DevReply::json(Json::array()));
        ChatInboxViewModel model;
        model.setPatientSessionSource([] { return true; });
        runSync(model.initialise());
        QCOMPARE(model.conversations().size(), 1);
        QCOMPARE(model.conversations().first().reservationId(), reservation.id);
        // The conversation that was made is also selected, although nothing was clicked.
        QCOMPARE(model.selectedConversation()->id(), model.conversations().first().id());
    }

    // On a narrow window the list reaches down to the tab bar, whatever the
    // number of conversations, and scrolls inside itself only when they do
    // not fit; its rows keep their place whether or not a bar shows.
    void theCompactInboxFillsThePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("patient");
        for (const QSize &size : testing_support::compactScreenSizes())
            for (const bool patient : {false, true})
                QTest::newRow(qPrintable(testing_support::sizeName(size) + (patient ? "-patient" : "-therapist")))
                    << size << patient;
    }

    void theCompactInboxFillsThePage()
    {
        QFETCH(QSize, size);
        QFETCH(bool, patient);
        ChatBackend b;
        b.install();
        // Just the page's session source changes with the row. The backend is the default one in
        // both cases, so the two tab bars are measured over the same server data.
        InboxScreen screen(size.width(), size.height(), false, patient);
        QVERIFY(screen.loaded());
        testing_support::showScreen(screen.root.get(), size);
        QWidget *navigation = screen.view->findChild<QWidget *>(patient ? QStringLiteral("client-bottom-nav")
                                                                          : QStringLiteral("app-bottom-nav"));
        QVERIFY(navigation && navigation->isVisibleTo(screen.root.get()));
        ChatInbox *inbox = screen.inbox();
        // Inbox and tab bar have different parents, so both edges are converted to the root's
        // coordinates before they are compared.
        const int inboxBottom = inbox->mapTo(screen.root.get(), QPoint(0, inbox->height())).y();
        const int navigationTop = navigation->mapTo(screen.root.get(), QPoint(0, 0)).y();
        // A negative gap would mean that the list runs under the tab bar. One larger than the
        // page's bottom padding would mean that the list stops short of it.
        QVERIFY2(navigationTop - inboxBottom >= 0 && navigationTop - inboxBottom <= AppScreen::kBottomPadding,
                 qPrintable(QStringLiteral("the inbox ends at %1, the tab bar starts at %2").arg(inboxBottom).arg(navigationTop)));
        // The search is the kit's field: the glyph before the text inside the
        // field's own box, no platform clear button, no border of its own.
        auto *search = inbox->findChild<QLineEdit *>(QStringLiteral("chat-inbox-search"));
        QVERIFY(search && search->property("bare").toBool() && !search->isClearButtonEnabled());
        InputFrame *box = nullptr;
        // Climbs from the field to the nearest InputFrame. The field may sit several widgets deep,
        // so checking the direct parent would tie the test to the frame's inner structure.
        for (QWidget *up = search->parentWidget(); up && !box; up = up->parentWidget())
            box = qobject_cast<InputFrame *>(up);
        QVERIFY(box && box->field() == search);
        auto *glyph = box->findChild<IconGlyph *>();
        QVERIFY(glyph && glyph->height() == 18);
        // The distance from the right edge of the glyph to the left edge of the text field, both
        // measured inside the frame, has to be exactly 10 pixels.
        QCOMPARE(search->mapTo(box, QPoint(0, 0)).x() - glyph->mapTo(box, QPoint(glyph->width(), 0)).x(), 10);
        auto *list = inbox->findChild<QScrollArea *>();
        QVERIFY(list);
        // A maximum of 0 means there is nothing to scroll: these conversations must fit at each of
        // the sizes tried.
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        QVERIFY_GEOMETRY(screen.root.get());
        QVERIFY_KEEPS_PLACE_WITH_SCROLL_BAR(inbox);
    }

    // The inbox alone (outside the shell) and beside a conversation (in the
    // shell), at every size screens are tried at, in both themes; the narrow
    // windows only alone, as the shell needs a wide one.
    void everySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("inShell");
        for (const QSize &size : testing_support::compactScreenSizes())
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(testing_support::sizeName(size) + (dark ? "-dark" : "-light")))
                    << size << dark << false;
        // The wide sizes come in both forms, so each size gives 2 × 2 = 4 rows, with "-shell"
        // marking those that also show a conversation.
        for (const QSize &size : testing_support::screenSizes())
            for (const bool dark : {false, true})
                for (const bool inShell : {false, true})
                    QTest::newRow(qPrintable(testing_support::sizeName(size) + (dark ? "-dark" : "-light")
                                             + (inShell ? "-shell" : "")))
                        << size << dark << inShell;
    }

    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(bool, inShell);
        testing_support::ScreenTheme theme(dark);
        ChatBackend b;
        b.install();
        InboxScreen screen(size.width(), size.height(), inShell);
        QVERIFY(screen.loaded());
        // Inside the shell a conversation is opened as well. The wait for its messages in the
        // store comes before the geometry check, which would otherwise measure a pane that is
        // still loading.
        if (inShell) {
            for (QWidget *row : screen.inbox()->rows())
                if (row->property("conversationId").toString() == kAna)
                    QTest::mouseClick(row, Qt::LeftButton);
            QVERIFY(spinUntil([&] { return !b.store().messagesOf(kAna).isEmpty(); }));
        }
        testing_support::showScreen(screen.root.get(), size);
        QVERIFY_GEOMETRY(screen.root.get());
        // The size, the theme and the shell are part of the picture's name, so one row does not
        // overwrite the picture of another. An empty result counts as a failure to save it.
        QVERIFY(!testing_support::saveScreen(screen.root.get(),
                                             testing_support::screenName(inShell ? QStringLiteral("chat-inbox-shell")
                                                                                 : QStringLiteral("chat-inbox"),
                                                                         size, dark))
                     .isEmpty());
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Takes one picture of the compact inbox and one of the desktop split in each theme, without
    // the geometry checks of everySize().
    void screenshots()
    {
        QFETCH(bool, dark);
        // The controller keeps a pointer to the fake system theme, so the fake is declared first
        // and is destroyed last. Both come before the first widget is built.
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        controller.install();
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        ChatBackend b;
        b.install();
        {
            // This page lives in a block of its own, so it is gone before the wide one is created
            // on the same backend.
            InboxScreen screen(420, 760, false);
            QVERIFY(screen.loaded());
            QCoreApplication::processEvents();
            QVERIFY(!testing_support::saveScreenshot(screen.root.get(), QStringLiteral("chat-inbox-compact-") + theme).isEmpty());
        }
        InboxScreen screen(1200, 760, true);
        QVERIFY(screen.loaded());
        for (QWidget *row : screen.inbox()->rows())
            if (row->property("conversationId").toString() == kAna)
                QTest::mouseClick(row, Qt::LeftButton);
        auto *desktop = qobject_cast<ChatDesktop *>(screen.view->layoutWidget(ChatView::Layout::desktop));
        // The pane and the messages arrive independently, so the wait asks for both before the
        // picture is taken.
        QVERIFY(spinUntil([&] { return desktop->pane() && !b.store().messagesOf(kAna).isEmpty(); }));
        // The messages reach the store before they are laid out and painted. This short wait in
        // real time lets the thread settle before the picture.
        QTest::qWait(50);
        QVERIFY(!testing_support::saveScreenshot(screen.root.get(), QStringLiteral("chat-inbox-desktop-") + theme).isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The .moc include follows because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestChatView)
#include "test_chat_view.moc"
