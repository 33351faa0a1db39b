/*
 * Drives the chat thread's view against a fake server and checks its layouts, message list,
 * composer, failure notices and look. A test first installs a ChatBackend, then builds a
 * ThreadScreen on it, waits for loaded(), and only then looks widgets up by object name. From
 * there it types, clicks, resizes or sends, and compares the widgets with the model, the store or
 * the requests the server recorded. Failures are staged by arming faults on the server before the
 * request that should meet them. Because sending and loading finish later, checks on their outcome
 * wait with spinUntil. Several tests also save pictures in light and dark.
 */
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "fakes/fake_system_theme.h"
#include "dev_chat.h"
#include "dev_reply.h"
#include "support/chat_backend.h"
#include "support/geometry_check.h"
#include "support/run_sync.h"
#include "support/screenshots.h"
#include "support/widget_render.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/theme_controller.h"
#include "ui/views/chat/chat/chat_thread_split_desktop.h"
#include "ui/views/chat/chat_thread/chat_colors.h"
#include "ui/views/chat/chat_thread/chat_thread_panel.h"
#include "ui/views/chat/chat_thread/chat_thread_patient_desktop.h"
#include "ui/views/chat/chat_thread/chat_thread_view.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/views/chat/chat_thread/chat_wallpaper_painter.h"
#include "ui/widgets/chat/chat_composer_edit.h"
#include "ui/widgets/chat/chat_list_view.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <cmath>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using testing_support::ChatBackend;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

const QString kMartin = QString::fromLatin1(testing_support::chatWithMartin);
const QString kCarolina = QString::fromLatin1(testing_support::chatWithCarolina);
const QString kFederico = QString::fromLatin1(testing_support::chatWithFederico);

// The thread's view, in a shell page area with its sidebar when asked.
struct ThreadScreen {
    // Builds the whole screen and shows it, but returns before the thread has loaded, so a test
    // must call loaded() next. The role and the sidebar flag are set before the view is created,
    // so the view does not exist for a moment with the wrong ones.
    ThreadScreen(const QString &conversationId, int width, int height, bool inShell = false, bool patient = false)
    {
        model = new ChatThreadViewModel(std::nullopt, conversationId);
        // The lambda is kept by the model and outlives this constructor, so it has to copy the
        // flag; a reference to the parameter would dangle.
        model->setPatientSessionSource([patient] { return patient; });
        root = std::make_unique<DesktopShellScope>();
        root->setHasSidebar(inShell);
        auto *layout = new QVBoxLayout(root.get());
        // Without margins the view is exactly as wide as the root, so the widths the tests pass in
        // are the widths the view gets.
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ChatThreadView(model, root.get());
        layout->addWidget(view);
        root->resize(width, height);
        root->show();
        (void)QTest::qWaitForWindowExposed(root.get());
    }

    // Waits until the model is idle with an outcome, then lets the view catch up. A failed load
    // counts as loaded too, so a test that needs the thread itself must check conversation() or
    // the widgets. It returns false when the wait runs out.
    bool loaded()
    {
        if (!spinUntil([&] { return !model->isBusy() && (model->conversation() || model->loadError()); }))
            return false;
        // The view follows the model's change notice, which arrives on the next turn.
        QCoreApplication::sendPostedEvents();
        // Runs what the delivered notice set off in turn, such as relayouts, so that the caller
        // finds the widgets already up to date.
        QCoreApplication::processEvents();
        return true;
    }

    // Looks only under the widget of the layout in use now, so a name is not matched in another
    // layout. After a resize that switches layouts, look the widget up again instead of keeping
    // the old pointer. The result is null when nothing has that name and type.
    template<class T = QWidget>
    T *find(const QString &name) const
    {
        return view->layoutWidget(view->layout())->findChild<T *>(name);
    }

    // Visibility is judged relative to the root, so a hidden parent in between makes this false. A
    // widget that does not exist gives false as well: a negated check passes both for a hidden bar
    // and for one that was not built.
    bool shown(const QString &name) const
    {
        QWidget *widget = find(name);
        return widget && widget->isVisibleTo(root.get());
    }

    // Owns the widget tree: the view is a child of the root and goes with it when the ThreadScreen
    // ends. The raw pointers below must not be used after that.
    std::unique_ptr<DesktopShellScope> root;
    ChatThreadView *view = nullptr;
    ChatThreadViewModel *model = nullptr;
};

// Sends a key press straight to the widget, synchronously and whatever has the focus, with no
// release after it. Unlike QTest::keyClick it can mark the press as an auto-repeat, which the held
// Enter check needs.
void press(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
{
    // Return and Enter carry the text "\r", as a real keyboard sends them; other keys carry none,
    // so this is not the way to type letters (typeInto is).
    QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString(),
                    autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

// Typed character by character, accents included, as a keyboard sends them.
void typeInto(QWidget *target, const QString &text)
{
    // Goes through UTF-16 units, so an accented letter like "ñ" is one event, while an emoji
    // outside the basic plane would arrive as two halves in two events.
    for (const QChar c : text) {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(target, &event);
    }
    // Lets work queued by the typing run before the caller reads the text or destroys the screen.
    QCoreApplication::processEvents();
}

// The composer's field where the person can type now, if any.
ChatComposerEdit *composerShown(const ThreadScreen &screen)
{
    // Searches the whole root, not just the current layout as find() does, and lets visibility
    // decide. That makes a null result a strong statement: no composer is in view anywhere on the
    // screen.
    for (ChatComposerEdit *edit : screen.root->findChildren<ChatComposerEdit *>())
        if (edit->isVisibleTo(screen.root.get()))
            return edit;
    // The failed-load test relies on this null to show that nobody can write in a thread that did
    // not open.
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot with a partner ending in _data runs once per
// row of it. Backends and screens are local to a test, and a screen is declared after its backend
// so that it is destroyed first.
class TestChatThreadView : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. The list must come back empty; if it does not, Qt Test runs none
    // of the tests, which is right since widths, heights and elision measured with fallback fonts
    // would mean little.
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    // The first two rows sit on both sides of the patient's limit: 839 stays compact, 840 is the
    // desktop. The therapist's rows show that width is not what decides there: 1200 outside the
    // shell is compact, while 900 inside it is split.
    void theLayoutFollowsShellWidthAndRole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("inShell");
        QTest::addColumn<bool>("patient");
        QTest::addColumn<int>("layout");
        QTest::newRow("patient 839") << 839 << false << true << int(ChatThreadView::Layout::compact);
        QTest::newRow("patient 840") << 840 << false << true << int(ChatThreadView::Layout::patientDesktop);
        QTest::newRow("therapist 1200 outside the shell") << 1200 << false << false << int(ChatThreadView::Layout::compact);
        QTest::newRow("therapist in the shell") << 900 << true << false << int(ChatThreadView::Layout::shellSplit);
    }

    // Builds a fresh screen per row, so this covers the layout chosen at the start; the switch
    // made by a later resize has its own test below.
    void theLayoutFollowsShellWidthAndRole()
    {
        QFETCH(int, width);
        QFETCH(bool, inShell);
        QFETCH(bool, patient);
        QFETCH(int, layout);
        ChatBackend b;
        b.install();
        ThreadScreen screen(kMartin, width, 700, inShell, patient);
        QVERIFY(screen.loaded());
        QCOMPARE(int(screen.view->layout()), layout);
    }

    // Crosses the patient's limit of 840 in a live screen, from 600 to 1000. The same model
    // pointer before and after means the loaded messages and state carry over.
    void aResizeSwitchesLayoutsAndKeepsTheViewModel()
    {
        ChatBackend b;
        b.install();
        ThreadScreen screen(kMartin, 600, 700, false, true);
        QVERIFY(screen.loaded());
        ChatThreadViewModel *before = screen.view->viewModel();
        screen.root->resize(1000, 700);
        QCoreApplication::processEvents();
        QCOMPARE(screen.view->layout(), ChatThreadView::Layout::patientDesktop);
        QCOMPARE(screen.view->viewModel(), before);
        // Counts over the whole life of the screen, the first load included. A total of 1
        // therefore means that the switch of layout did not fetch the newest page again.
        int latestPages = 0;
        for (const DevRequest &request : b.server.requestsTo("/api/app/chat/" + kMartin.toUtf8() + "/messages"))
            latestPages += request.rawQuery == "limit=30" ? 1 : 0;
        QCOMPARE(latestPages, 1);
    }

    // The split layout is in use on both sides of the limit; what changes is the inbox inside it,
    // hidden at 679 and shown at 680. The same split widget is asked both times, so the inbox must
    // follow a live resize.
    void theShellSplitShowsTheInboxFrom680()
    {
        ChatBackend b;
        b.install();
        ThreadScreen screen(kMartin, 679, 700, true);
        QVERIFY(screen.loaded());
        // The cast gives null if the layout's widget is of another class, so the check after it
        // also proves which layout was built.
        auto *split = qobject_cast<ChatThreadSplitDesktop *>(screen.view->layoutWidget(ChatThreadView::Layout::shellSplit));
        QVERIFY(split);
        QVERIFY(!split->showsInbox());
        screen.root->resize(680, 700);
        QCoreApplication::processEvents();
        QVERIFY(split->showsInbox());
    }

    // The limit applies to the body that holds the panel, not to the window, so the window sizes
    // have to be worked out from the body's.
    void thePatientsCardsAppearFrom820OfBody()
    {
        ChatBackend b(QString::fromLatin1(devdemo::patientId));
        b.install();
        ThreadScreen screen(kMartin, 1000, 760, false, true);
        QVERIFY(screen.loaded());
        auto *desktop = qobject_cast<ChatThreadPatientDesktop *>(screen.view->layoutWidget(ChatThreadView::Layout::patientDesktop));
        QVERIFY(desktop);
        QWidget *body = desktop->panel()->parentWidget();
        // What the window has beyond the body. With 40 of it, for instance, the window is resized
        // to 859 for a body of 819 and to 860 for one of 820.
        const int margins = screen.root->width() - body->width();
        screen.root->resize(819 + margins, 760);
        QCoreApplication::processEvents();
        // Confirms that the margins did not change with the width. Without this, the two checks on
        // the cards could pass on the wrong side of the limit.
        QCOMPARE(body->width(), 819);
        QVERIFY(!desktop->showsCards());
        screen.root->resize(820 + margins, 760);
        QCoreApplication::processEvents();
        QVERIFY(desktop->showsCards());
    }

    // Follows one thread through three things: where a new day starts, which marks own messages
    // carry, and how the retry pill comes and goes around a failed send.
    void daysTicksAndTheRetryPill()
    {
        ChatBackend b;
        b.install();
        // 23:59 and 00:01 clinic time on two days.
        DevChatMessage late;
        late.conversationId = kMartin;
        late.senderUserId = QString::fromLatin1(devdemo::patientId);
        late.text = QStringLiteral("Antes de medianoche");
        // The zone is what makes this a test. 23:59 on the 11th in Montevideo is 02:59 UTC on the
        // 12th and 00:01 is 03:01 UTC, so both fall on one UTC day; only clinic time puts a day's
        // start between them.
        late.creationMs = QDateTime(QDate(2025, 3, 11), QTime(23, 59), QTimeZone("America/Montevideo")).toMSecsSinceEpoch();
        b.server.chat().addMessage(late);
        DevChatMessage early = late;
        early.text = QStringLiteral("Después de medianoche");
        early.creationMs = QDateTime(QDate(2025, 3, 12), QTime(0, 1), QTimeZone("America/Montevideo")).toMSecsSinceEpoch();
        b.server.chat().addMessage(early);
        ThreadScreen screen(kMartin, 420, 2000);
        QVERIFY(screen.loaded());
        const ChatMessageController &controller = *screen.model->chatController();
        // Stays -1 if the message is not in the thread. The check after the loop asks for more
        // than 0, so that something precedes it and index 0 is a different message.
        int lateIndex = -1;
        for (int i = 0; i < controller.size(); ++i)
            if (controller.at(i).text == late.text)
                lateIndex = i;
        QVERIFY(lateIndex > 0);
        QVERIFY(controller.startsDay(0));
        // The message two minutes later, at 00:01, must open a new day.
        QVERIFY(controller.startsDay(lateIndex + 1));
        // Read it as an implication: if the message after the 00:01 one starts a day, its date
        // must differ. A second day mark on the same date fails here.
        QVERIFY(!controller.startsDay(lateIndex + 2) || controller.at(lateIndex + 2).time().date() != controller.at(lateIndex + 1).time().date());
        // The three own messages the patient has read carry the seen mark; the
        // other side's messages carry none.
        QCOMPARE(screen.find<QWidget>(QStringLiteral("chat-list"))->findChildren<QWidget *>(QStringLiteral("chat-message-seen")).size(), 3);
        QVERIFY(screen.find<QWidget>(QStringLiteral("chat-list"))->findChildren<QWidget *>(QStringLiteral("chat-message-sent")).isEmpty());
        QVERIFY(!screen.shown(QStringLiteral("chat-retry")));
        // Armed before the send, and good for one answer: the retry further down succeeds without
        // the fault being cleared.
        b.server.faults().answerNext("/api/app/chat/" + kMartin.toUtf8() + "/send-message", DevReply::error(500, QStringLiteral("x")));
        runSync(screen.model->send(QStringLiteral("¿Llega?")));
        QCoreApplication::processEvents();
        QVERIFY(screen.shown(QStringLiteral("chat-retry")));
        auto *pill = screen.find<TapSurface>(QStringLiteral("chat-retry"));
        QTest::mouseClick(pill, Qt::LeftButton);
        // The failure flag going away would not prove delivery, so the wait also asks that the
        // last stored message has its server id and is no longer being sent.
        QVERIFY(spinUntil([&] {
            const QList<models::ChatMsg> messages = b.store().messagesOf(kMartin);
            return !screen.model->hasFailed() && messages.last().hasServerId() && !messages.last().sending();
        }));
        // The wait above watched the model and the store, not the widgets; this gives the view
        // time to drop the pill and draw the new mark.
        QTest::qWait(50);
        QVERIFY(!screen.shown(QStringLiteral("chat-retry")));
        // Before the send no message had this mark. The retried one has reached the server but has
        // not been read, so now at least one does.
        QVERIFY(!screen.find<QWidget>(QStringLiteral("chat-list"))->findChildren<QWidget *>(QStringLiteral("chat-message-sent")).isEmpty());
    }

    // Walks one field through the Enter variants in order. The request counts build on each other
    // (none, then one, then two), so a step that sends must not be put in between without
    // adjusting those after it.
    void theComposerSendsWithEnterOnly()
    {
        ChatBackend b;
        b.install();
        ThreadScreen screen(kMartin, 420, 760);
        QVERIFY(screen.loaded());
        auto *field = screen.find<ChatComposerEdit>(QStringLiteral("chat-composer"));
        QVERIFY(field);
        const QByteArray sendPath = "/api/app/chat/" + kMartin.toUtf8() + "/send-message";
        // Blank: nothing sent, nothing inserted.
        field->setPlainText(QStringLiteral("   "));
        press(field, Qt::Key_Return);
        QCOMPARE(field->toPlainText(), QStringLiteral("   "));
        // Shift+Enter breaks the line; a held Enter's repeats are ordinary keys.
        field->setPlainText(QStringLiteral("Hola"));
        // Setting the text leaves the cursor at the start; moved to the end, the line breaks land
        // after the word.
        field->moveCursor(QTextCursor::End);
        press(field, Qt::Key_Return, Qt::ShiftModifier);
        press(field, Qt::Key_Return, Qt::NoModifier, true);
        // One break from Shift+Enter and one from the repeated Enter, so the field now holds
        // "Hola" and two line breaks, and the server has still been asked for nothing.
        QCOMPARE(field->toPlainText().count(QLatin1Char('\n')), 2);
        QVERIFY(b.server.requestsTo(sendPath).isEmpty());
        // The keypad's Enter sends as typed, then the field is empty.
        press(field, Qt::Key_Enter, Qt::KeypadModifier);
        // Checked before waiting for the request: the field empties at once on sending, not when
        // the server answers.
        QCOMPARE(field->toPlainText(), QString());
        QVERIFY(spinUntil([&] { return b.server.requestsTo(sendPath).size() == 1; }));
        // The store trims what the field sends as typed.
        QCOMPARE(b.server.requestsTo(sendPath).first().json->at("text").get<std::string>(), std::string("Hola"));
        // Ctrl+Enter sends too.
        field->setPlainText(QStringLiteral("Otra"));
        press(field, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(spinUntil([&] { return b.server.requestsTo(sendPath).size() == 2; }));
        // At most 2000 characters stay.
        field->setPlainText(QString(2001, QLatin1Char('x')));
        // The limit holds for text set by code as well as for typed or pasted text: of 2001
        // letters one is dropped.
        QCOMPARE(field->toPlainText().size(), 2000);
    }

    // Text typed and not sent stays with its conversation: another one
    // chosen opens with its own (empty) composer, and coming back finds the
    // text where it was, in the compact thread and beside the inbox.
    void theComposersTextStaysWithItsConversation_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("inShell");
        QTest::newRow("compact thread") << 420 << false;
        QTest::newRow("thread beside the inbox") << 1200 << true;
    }

    // Opens three screens one after another on a single backend. The blocks matter: the first two
    // screens are destroyed at their closing braces, so the text can come back only from something
    // that outlives the view.
    void theComposersTextStaysWithItsConversation()
    {
        QFETCH(int, width);
        QFETCH(bool, inShell);
        ChatBackend b;
        b.install();
        const auto composerOf = [](ThreadScreen &screen) -> ChatComposerEdit * {
            for (ChatComposerEdit *edit : screen.root->findChildren<ChatComposerEdit *>())
                if (edit->isVisibleTo(screen.root.get()))
                    return edit;
            return nullptr;
        };
        const QString typed = QStringLiteral("Mañana te mando la dirección");
        {
            ThreadScreen screen(kMartin, width, 760, inShell);
            QVERIFY(screen.loaded());
            ChatComposerEdit *composer = composerOf(screen);
            QVERIFY(composer);
            // Gives the field the focus before typing, as a person would have it when leaving the
            // thread half written.
            composer->setFocus();
            typeInto(composer, typed);
            QCOMPARE(composer->toPlainText(), typed);
        }
        {
            ThreadScreen screen(kFederico, width, 760, inShell);
            QVERIFY(screen.loaded());
            QVERIFY(composerOf(screen));
            // An empty field here shows that the kept text is tied to the conversation and not to
            // the composer in general.
            QCOMPARE(composerOf(screen)->toPlainText(), QString());
        }
        ThreadScreen screen(kMartin, width, 760, inShell);
        QVERIFY(screen.loaded());
        ChatComposerEdit *composer = composerOf(screen);
        QVERIFY(composer);
        QCOMPARE(composer->toPlainText(), typed);
        // The cursor comes back at the end of the text, so that typing goes on where it stopped.
        QCOMPARE(composer->textCursor().position(), typed.size());
        // Sent, it is gone for the next visit.
        QTest::keyClick(composer, Qt::Key_Return);
        QCOMPARE(composer->toPlainText(), QString());
        // Zero covers both conversations: sending removed the first one's text, and opening the
        // other with nothing typed left no entry behind.
        QCOMPARE(b.drafts->size(), 0);
    }

    // A paste over the 2000-character limit keeps whole characters only (an
    // emoji, a family of joined emoji, a letter with its combining accent
    // count as one), says so in one line, and what is sent holds no half
    // character.
    void aLongPasteKeepsWholeCharactersAndSaysSo_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // Leaves exactly one place under the limit, so the character that follows decides each of
        // the first four cases.
        const QString letters1999(1999, QLatin1Char('a'));
        const QString emoji = QStringLiteral("😀");
        // Three emoji of two UTF-16 units and two joiners, 8 units in all. Kept whole after 1999
        // letters, the text has 2000 characters but 2007 units, so a limit counted in units would
        // cut it.
        const QString family = QStringLiteral("👩‍👩‍👧");
        // A plain "e" followed by a combining accent: two units, one character to the reader.
        const QString accented = QStringLiteral("e\u0301");
        for (const int width : {420, 1200}) {
            const QByteArray layout = width < 840 ? "compact: " : "desktop: ";
            // The one case that fits: 1999 letters and an emoji make 2000 characters, so nothing
            // is cut and no notice may appear.
            QTest::newRow(layout + "an emoji as the 2000th character stays")
                << width << letters1999 + emoji << letters1999 + emoji;
            // Here the letter "b" takes the last place, and the emoji after it must go completely,
            // not leave its first half.
            QTest::newRow(layout + "an emoji as the 2001st character goes whole")
                << width << letters1999 + QLatin1Char('b') + emoji << letters1999 + QLatin1Char('b');
            QTest::newRow(layout + "a family of joined emoji is one character")
                << width << letters1999 + family + QLatin1Char('z') << letters1999 + family;
            QTest::newRow(layout + "a combining accent stays with its letter")
                << width << letters1999 + accented + QLatin1Char('z') << letters1999 + accented;
            QTest::newRow(layout + "ten thousand characters") << width << QString(10000, QLatin1Char('x'))
                                                               << QString(2000, QLatin1Char('x'));
        }
    }

    // Pastes through the real shortcut, then follows the text from the field to the request and
    // into the server's messages.
    void aLongPasteKeepsWholeCharactersAndSaysSo()
    {
        QFETCH(int, width);
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        ChatBackend b;
        b.install();
        // The wide rows also switch the shell on, which makes them the therapist's split layout;
        // the narrow ones are the compact thread.
        ThreadScreen screen(kMartin, width, 760, width >= 840);
        QVERIFY(screen.loaded());
        auto *field = screen.find<ChatComposerEdit>(QStringLiteral("chat-composer"));
        QVERIFY(field);
        auto *notice = screen.find<TextLine>(QStringLiteral("chat-composer-aviso"));
        QVERIFY(notice);
        // The notice exists from the start, hidden, so finding it is not enough: its visibility
        // has to be checked before and after the paste.
        QVERIFY(!notice->isVisibleTo(screen.root.get()));
        field->setFocus();
        // The clipboard is shared by the whole process, so it is filled right before the paste
        // that reads it.
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(field->toPlainText(), kept);
        // The expectation comes from the row itself: if the text kept differs from the text
        // pasted, the notice must show; if they are equal, it must not.
        const bool cut = kept != pasted;
        QCOMPARE(notice->isVisibleTo(screen.root.get()), cut);
        if (cut)
            QCOMPARE(notice->text(), QStringLiteral("Se recortó el texto: el máximo es 2000 caracteres."));
        // What goes to the server is the text kept, every character whole.
        const QByteArray sendPath = "/api/app/chat/" + kMartin.toUtf8() + "/send-message";
        press(field, Qt::Key_Return);
        QVERIFY(spinUntil([&] { return b.server.requestsTo(sendPath).size() == 1; }));
        const QString sent =
            QString::fromStdString(b.server.requestsTo(sendPath).first().json->at("text").get<std::string>());
        // A surrogate left without its other half has no valid UTF-8 form, so a character cut in
        // two would not come back equal here.
        QCOMPARE(sent, kept);
        // And the server took it: the bubble is not marked failed.
        QVERIFY(spinUntil([&] {
            for (const DevChatMessage &stored : b.server.chat().messagesOf(kMartin))
                if (stored.text == kept)
                    return true;
            return false;
        }));
        // The notice goes with the sent text.
        QVERIFY(!notice->isVisibleTo(screen.root.get()));
    }

    void theCutNoticeScreenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Pictures the notice in both layouts and checks that a field full to the limit still leaves
    // room for it.
    void theCutNoticeScreenshots()
    {
        QFETCH(bool, dark);
        // Theme and controller are declared outside the loop so that they are in place before a
        // screen is built and outlive it.
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        controller.install();
        for (const int width : {420, 1200}) {
            ChatBackend b;
            b.install();
            ThreadScreen screen(kMartin, width, 760, width >= 840);
            QVERIFY(screen.loaded());
            auto *field = screen.find<ChatComposerEdit>(QStringLiteral("chat-composer"));
            QVERIFY(field);
            field->setFocus();
            // 2100 letters become 420 times "hola ", still 2100 characters and so 100 over the
            // limit. The spaces let the text wrap as prose does, where a single long word would
            // not.
            field->insertPlainText(QString(2100, QLatin1Char('x')).replace(QStringLiteral("xxxxx"), QStringLiteral("hola ")));
            QCoreApplication::processEvents();
            auto *notice = screen.find<TextLine>(QStringLiteral("chat-composer-aviso"));
            QVERIFY(notice && notice->isVisibleTo(screen.root.get()));
            QVERIFY(notice->width() > 0 && notice->height() > 0);
            // The grown field and the line under it both fit, unclipped.
            QCOMPARE(field->visibleRegion().boundingRect().height(), field->height());
            // The visible region leaves out what a parent cuts off, so equal heights mean that no
            // part of the line is hidden from top to bottom.
            QCOMPARE(notice->visibleRegion().boundingRect().height(), notice->height());
            // More than three lines high: the field really grew, so the check that it fits was
            // made on the hard case.
            QVERIFY(field->height() > 3 * field->fontMetrics().lineSpacing());
            QVERIFY(!testing_support::saveScreenshot(screen.root.get(),
                                                     QStringLiteral("chat-composer-cut-%1-%2")
                                                         .arg(width < 840 ? "compact" : "desktop")
                                                         .arg(dark ? "dark" : "light"))
                         .isEmpty());
        }
    }

    // Two conversations show opposite states: one is read only, with a banner and no composer or
    // session bar; the other has no banner but offers to confirm and shows the next session.
    void readOnlyAndConfirmationBars()
    {
        ChatBackend b;
        b.install();
        {
            ThreadScreen screen(kCarolina, 420, 760);
            QVERIFY(screen.loaded());
            QVERIFY(screen.shown(QStringLiteral("chat-readonly-banner")));
            QVERIFY(!screen.shown(QStringLiteral("chat-composer")));
            QVERIFY(!screen.shown(QStringLiteral("chat-next-session-bar")));
        }
        ThreadScreen screen(kFederico, 420, 760);
        QVERIFY(screen.loaded());
        QVERIFY(!screen.shown(QStringLiteral("chat-readonly-banner")));
        QVERIFY(screen.shown(QStringLiteral("chat-confirm-attendance")));
        QVERIFY(screen.shown(QStringLiteral("chat-next-session-bar")));
        // Confirming has no request of its own: the click sends the ordinary message "Confirmo" to
        // the conversation, which the check below reads from the server.
        QTest::mouseClick(screen.find(QStringLiteral("chat-confirm-attendance")), Qt::LeftButton);
        const QByteArray sendPath = "/api/app/chat/" + kFederico.toUtf8() + "/send-message";
        QVERIFY(spinUntil([&] { return b.server.requestsTo(sendPath).size() == 1; }));
        QCOMPARE(b.server.requestsTo(sendPath).first().json->at("text").get<std::string>(), std::string("Confirmo"));
        // The pill stays until the server clears the flag.
        QVERIFY(screen.shown(QStringLiteral("chat-confirm-attendance")));
    }

    // The view sits directly in the root with no page to go back to. The title is checked as well,
    // so the missing button is not simply a top bar that failed to appear.
    void theFirstPageHasNoBackButton()
    {
        ChatBackend b;
        b.install();
        ThreadScreen screen(kMartin, 420, 760);
        QVERIFY(screen.loaded());
        QVERIFY(!screen.shown(QStringLiteral("nav-back")));
        QVERIFY(screen.shown(QStringLiteral("chat-title")));
    }

    // Checks the placement as plain numbers first, then that painting puts ink where the grid
    // says.
    void theWallpaperGrid()
    {
        const QList<ChatWallpaperPainter::Cell> cells = ChatWallpaperPainter::grid(QSizeF(130, 80));
        // Cells start at (8, 10) and step by 62: the first row has x = 8 and 70, and the next
        // would be 132, past the width of 130. The second row is at y = 72, shifted by half a step
        // to x = 39, and a third at 134 would fall below the height of 80.
        QCOMPARE(cells.size(), 4);
        QCOMPARE(cells[0], (ChatWallpaperPainter::Cell{QPointF(8, 10), 0, -0.4}));
        QCOMPARE(cells[1].topLeft, QPointF(70, 10));
        QCOMPARE(cells[1].icon, 7);
        QVERIFY(qFuzzyCompare(cells[1].radians, 0.2));
        QCOMPARE(cells[2].topLeft, QPointF(39, 72));
        QCOMPARE(cells[2].icon, 3);
        // Both sides are moved up by 1, so the expected turn is -0.4 and the numbers compared are
        // 0.6.
        QVERIFY(qFuzzyCompare(cells[2].radians + 1.0, 1.0 - 0.4));
        QCOMPARE(cells[3].icon, 0);
        // The size equals the position of the first cell, so a cell that would start right on the
        // edge is left out.
        QVERIFY(ChatWallpaperPainter::grid(QSizeF(8, 10)).isEmpty());

        // A new QImage holds undefined pixels, so the painter has to fill the whole background
        // itself.
        QImage image(130, 80, QImage::Format_ARGB32);
        QPainter painter(&image);
        ChatWallpaperPainter(QColor(250, 240, 230), QColor(0, 0, 0, 60)).paint(painter, QSizeF(130, 80));
        painter.end();
        // Left of and above the first cell, where no icon reaches, so it shows the bare
        // background.
        QCOMPARE(image.pixelColor(2, 2), QColor(250, 240, 230));
        int inked = 0;
        // The 22 by 22 square whose corner is the first cell's position. A pixel that differs from
        // the background counts as ink; more than 10 of the 484 is enough to say an icon was
        // drawn, without tying the test to its exact shape.
        for (int y = 10; y < 32; ++y)
            for (int x = 8; x < 30; ++x)
                inked += image.pixelColor(x, y) != QColor(250, 240, 230) ? 1 : 0;
        QVERIFY(inked > 10);
    }

    // The therapist's thread outside the shell (compact) and inside it (the
    // split), and the patient's (compact, then the patient's desktop from 840),
    // at every size screens are tried at, in both themes; the compact thread
    // also at a phone-like width.
    void everySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("who");
        QList<QSize> sizes = testing_support::screenSizes();
        // Both added sizes are narrower than 840, so the patient's rows get the compact layout
        // there as well.
        sizes.prepend(QSize(420, 760));
        sizes.insert(1, QSize(800, 860));
        // Six rows per size: two themes times three ways to see the thread. The names combine
        // size, theme and viewer, which keeps them distinct.
        for (const QSize &size : sizes)
            for (const bool dark : {false, true})
                for (const QString &who : {QStringLiteral("therapist"), QStringLiteral("shell"), QStringLiteral("patient")})
                    QTest::newRow(qPrintable(testing_support::sizeName(size) + (dark ? "-dark-" : "-light-") + who))
                        << size << dark << who;
    }

    // Builds the thread for the row's viewer, checks the geometry, saves the picture, and last
    // reads the corners of the panels from the drawn pixels.
    void everySize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        QFETCH(QString, who);
        testing_support::ScreenTheme theme(dark);
        const bool patient = who == QStringLiteral("patient");
        // The backend's user and the role given to the screen must agree; both follow from the
        // same flag.
        ChatBackend b(patient ? QString::fromLatin1(devdemo::patientId) : QString::fromLatin1(devdemo::therapistId));
        b.install();
        if (patient)
            b.store().applyPresence(QString::fromLatin1(devdemo::therapistId), true, std::nullopt);
        // The therapist opens the conversation that has both the confirm pill and the session bar,
        // so those have to fit at every size too.
        ThreadScreen screen(patient ? kMartin : kFederico, size.width(), size.height(), who == QStringLiteral("shell"),
                            patient);
        QVERIFY(screen.loaded());
        // The inbox beside the thread loads separately, and loaded() knows only about the thread;
        // without this wait the picture could show an empty list.
        if (who == QStringLiteral("shell"))
            QVERIFY(spinUntil([&] { return !b.store().conversations().isEmpty(); }));
        testing_support::showScreen(screen.root.get(), size);
        QVERIFY_GEOMETRY(screen.root.get());
        QVERIFY(!testing_support::saveScreen(
                     screen.root.get(), testing_support::screenName(QStringLiteral("chat-thread-") + who, size, dark))
                     .isEmpty());
        // A panel's corners are rounded as the kit's cards: just inside each
        // corner the page shows, as it does just outside the panel.
        const QImage image = screen.root->grab().toImage();
        // Where no panel is visible the loop checks nothing, so it asks no panel of a layout that
        // has none.
        for (ChatThreadPanel *panel : screen.root->findChildren<ChatThreadPanel *>()) {
            if (!panel->isVisible())
                continue;
            // In the root's coordinates, which are used as pixel positions in the grabbed image;
            // that holds at a device pixel ratio of 1.
            const QRect box(panel->mapTo(screen.root.get(), QPoint(0, 0)), panel->size());
            const QPoint corners[] = {box.topLeft() + QPoint(2, 2), box.topRight() + QPoint(-2, 2),
                                      box.bottomLeft() + QPoint(2, -2), box.bottomRight() + QPoint(-2, -2)};
            // Taken 3 pixels left of the panel and 2 down, so the page must show there. A square
            // corner would have the panel's own colour 2 pixels inside and differ from this.
            const QColor page = image.pixelColor(box.topLeft() + QPoint(-3, 2));
            for (const QPoint &corner : corners)
                QCOMPARE(image.pixelColor(corner), page);
        }
    }

    // "No se envió. Tocá para reintentar." stands clear of the messages: it
    // covers none of their text, compact and desktop, light and dark.
    void theRetryPillCoversNoMessage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("shell");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            QTest::newRow(dark ? "compact dark" : "compact light") << QSize(420, 760) << false << dark;
            QTest::newRow(dark ? "desktop dark" : "desktop light") << QSize(1280, 800) << true << dark;
        }
    }

    // Fails one send to bring up the pill, then compares rectangles. They are all mapped to the
    // root first, since the pill and the texts have different parents.
    void theRetryPillCoversNoMessage()
    {
        QFETCH(QSize, size);
        QFETCH(bool, shell);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        ChatBackend b;
        b.install();
        ThreadScreen screen(kMartin, size.width(), size.height(), shell);
        QVERIFY(screen.loaded());
        b.server.faults().answerNext("/api/app/chat/" + kMartin.toUtf8() + "/send-message", DevReply::error(500, QStringLiteral("x")));
        runSync(screen.model->send(QStringLiteral("¿Llega este mensaje antes de la sesión del jueves?")));
        QVERIFY(spinUntil([&] { return screen.model->hasFailed(); }));
        // The model has failed by now, but the band still has to be shown and the list moved down
        // before positions mean anything.
        QTest::qWait(100);
        QVERIFY(screen.shown(QStringLiteral("chat-retry")));
        auto *pill = screen.find<QWidget>(QStringLiteral("chat-retry"));
        const QRect pillRect(pill->mapTo(screen.root.get(), QPoint(0, 0)), pill->size());
        QVERIFY(!testing_support::saveScreen(screen.root.get(), QStringLiteral("chat-retry-%1-%2")
                                                                     .arg(shell ? "desktop" : "compact")
                                                                     .arg(dark ? "dark" : "light"))
                     .isEmpty());
        auto *list = screen.find<QAbstractScrollArea>(QStringLiteral("chat-list"));
        QVERIFY(list);
        // The pill stands in its own band, ruled off above the list: a row the
        // list cuts at its top edge passes under the rule, not under the pill.
        auto *band = screen.find<QWidget>(QStringLiteral("chat-retry-band"));
        QVERIFY(band && band->isVisibleTo(screen.root.get()) && band->isAncestorOf(pill));
        // Mapping the height, not the height minus one, gives the first row of pixels below the
        // band, so a list that starts exactly there passes.
        const int bandBottom = band->mapTo(screen.root.get(), QPoint(0, band->height())).y();
        QVERIFY(list->viewport()->mapTo(screen.root.get(), QPoint(0, 0)).y() >= bandBottom);
        const QImage drawn = screen.root->grab().toImage();
        // The rule is the band's last row of pixels, hence the height minus one. It is read a
        // quarter of the way along, with a little tolerance in the colour.
        const QPoint ruleAt = band->mapTo(screen.root.get(), QPoint(band->width() / 4, band->height() - 1));
        QVERIFY2(testing_support::near(drawn.pixelColor(ruleAt), AppPalette::current().border, 12),
                 qPrintable(drawn.pixelColor(ruleAt).name()));
        // Only what the list shows counts: rows scrolled away lie outside it.
        const QRect shownPart(list->viewport()->mapTo(screen.root.get(), QPoint(0, 0)), list->viewport()->size());
        for (QWidget *piece : list->findChildren<QWidget *>()) {
            // Pieces that paint no text, such as plain containers, are passed over; a container
            // can be far larger than the words in it and would give false hits.
            if (!piece->isVisibleTo(screen.root.get()) || PaintedText::of(piece).trimmed().isEmpty())
                continue;
            // Cut down to what the list shows: of a row half scrolled out only the visible half is
            // compared, and one fully outside becomes empty and is skipped.
            const QRect pieceRect = QRect(piece->mapTo(screen.root.get(), QPoint(0, 0)), piece->size()) & shownPart;
            if (pieceRect.isEmpty())
                continue;
            QVERIFY2(!pillRect.intersects(pieceRect), qPrintable(QStringLiteral("the pill covers «%1»").arg(PaintedText::of(piece))));
        }
    }

    // The desktop's next-session strip says the whole day and time, in the
    // strong meta style, at the desktop widths.
    void theNextSessionStripIsWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // 1040: the page beside the sidebar of a 1280-wide window.
        for (const int width : {1040, 1280, 1440})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(width).arg(dark ? "dark" : "light"))) << width << dark;
    }

    // Goes beyond the strip being visible: the text must contain the separator between its parts,
    // use the expected font, and fit its width without being shortened.
    void theNextSessionStripIsWhole()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        ChatBackend b;
        b.install();
        ThreadScreen screen(kMartin, width, 800, true);
        QVERIFY(screen.loaded());
        QVERIFY(spinUntil([&] { return !b.store().conversations().isEmpty(); }));
        QCoreApplication::processEvents();
        auto *text = screen.find<TextLine>(QStringLiteral("chat-next-session-text"));
        QVERIFY(text && text->isVisibleTo(screen.root.get()));
        QVERIFY(text->text().contains(QStringLiteral(" · ")));
        // Compares the font of the style, so a change to another text style is caught even if the
        // words still fit.
        QCOMPARE(text->style().font(), AppDesktopText::metaStrong().font());
        QVERIFY2(!text->isElided(), qPrintable(text->text()));
        QVERIFY(!testing_support::saveScreen(screen.root.get(), QStringLiteral("chat-next-session-%1-%2")
                                                                     .arg(width)
                                                                     .arg(dark ? "dark" : "light"))
                     .isEmpty());
    }

    // A thread opened by its id whose load fails (an error status, or an
    // answer that cannot be read) shows the failure alone in every layout:
    // "No se pudo cargar el chat." with "Reintentar", no empty-thread text,
    // no composer; "Reintentar" opens it. Pictured light and dark.
    void aThreadThatCouldNotBeReadShowsTheFailureAlone_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<bool>("dark");
        // The sizes choose the layouts: 420 is compact, 1280 goes into the shell for the split,
        // and 1200 is past the patient's limit of 840. With two kinds of failure and two themes
        // this gives 12 rows.
        const QList<std::pair<QString, QSize>> layouts{{QStringLiteral("compact"), QSize(420, 760)},
                                                       {QStringLiteral("shell"), QSize(1280, 800)},
                                                       {QStringLiteral("patient"), QSize(1200, 760)}};
        for (const auto &[who, size] : layouts)
            for (const bool unreadable : {false, true})
                for (const bool dark : {false, true})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(who, unreadable ? "unreadable" : "500",
                                                                             dark ? "dark" : "light")))
                        << who << size << unreadable << dark;
    }

    // Runs through three loads of one screen: the first fails, a retry fails again, and a retry
    // after the faults are cleared opens the thread.
    void aThreadThatCouldNotBeReadShowsTheFailureAlone()
    {
        QFETCH(QString, who);
        QFETCH(QSize, size);
        QFETCH(bool, unreadable);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const bool patient = who == QStringLiteral("patient");
        ChatBackend b(patient ? QString::fromLatin1(devdemo::patientId) : QString::fromLatin1(devdemo::therapistId));
        b.install();
        // The two ways of failing differ in kind: a 200 whose JSON is never closed, which only
        // reading the body reveals, and a plain 500. Both are armed 100 times, so that the first
        // load and the retry meet them alike.
        if (unreadable)
            b.server.faults().answerNext("/api/app/chat/*", DevReply::text(200, "{\"sin cerrar\": [", "application/json"), 100);
        else
            b.server.faults().status("/api/app/chat/*", 500, 100);
        ThreadScreen screen(kMartin, size.width(), size.height(), who == QStringLiteral("shell"), patient);
        // True here because of the load error, not because there is a conversation.
        QVERIFY(screen.loaded());
        QVERIFY(screen.model->failureStandsAlone());
        QVERIFY(screen.shown(QStringLiteral("chat-load-error")));
        QCOMPARE(screen.find<TextLine>(QStringLiteral("chat-load-error-message"))->text(),
                 QStringLiteral("No se pudo cargar el chat."));
        QVERIFY(screen.shown(QStringLiteral("chat-load-error-retry")));
        // The kit's retry, as every other page's failure has it: small,
        // secondary, as wide as its label and icon, centred under the message.
        {
            auto *retry = screen.find<AppButton>(QStringLiteral("chat-load-error-retry"));
            QVERIFY(retry);
            QCOMPARE(retry->params().variant, AppButtonVariant::secondary);
            QCOMPARE(retry->params().size, AppButtonSize::small);
            QVERIFY(retry->params().icon == AppIcon(LucideIcons::refreshCw));
            QVERIFY(!retry->params().fullWidth);
            QVERIFY(retry->width() < retry->parentWidget()->width() / 2);
            // Whole-pixel centres can differ by one when one width is odd and the other even, so a
            // pixel of difference is allowed.
            QVERIFY(std::abs(retry->geometry().center().x() - retry->parentWidget()->rect().center().x()) <= 1);
        }
        // That line belongs to a thread that stays in view after a failed reload, and must not
        // join the full-page failure.
        QVERIFY(!screen.shown(QStringLiteral("chat-refresh-failed")));
        QVERIFY(!composerShown(screen));
        // The empty-thread text begins with "Todavía". Lines may exist hidden with that text, so
        // only visible ones count against it.
        for (TextLine *line : screen.root->findChildren<TextLine *>())
            QVERIFY2(!line->isVisibleTo(screen.root.get()) || !line->text().startsWith(QStringLiteral("Todavía")),
                     qPrintable(line->text()));
        testing_support::showScreen(screen.root.get(), size);
        QVERIFY_GEOMETRY(screen.root.get());
        QVERIFY(!testing_support::saveScreen(screen.root.get(),
                                             QStringLiteral("chat-thread-load-failed-%1-%2")
                                                 .arg(who, dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());

        // "Reintentar" that fails again says it tried, and when.
        QTest::mouseClick(screen.find(QStringLiteral("chat-load-error-retry")), Qt::LeftButton);
        // The first load was failure one, so two in a row means the retry has failed as well and
        // not that the old failure is still being read.
        QVERIFY(spinUntil([&] { return screen.model->pageLoadFailuresInRow() >= 2 && !screen.model->isBusy(); }));
        QVERIFY(screen.loaded());
        QVERIFY(screen.shown(QStringLiteral("chat-load-error")));
        {
            auto *detail = screen.find<TextLine>(QStringLiteral("chat-load-error-detail"));
            QVERIFY2(detail && detail->isVisibleTo(screen.root.get())
                         && detail->text().contains(QStringLiteral("Lo intentamos de nuevo a las ")),
                     qPrintable(detail ? detail->text() : QStringLiteral("no detail")));
        }

        // Drops what is left of the 100 armed failures, so the next click reaches the real answer.
        b.server.faults().clear();
        QTest::mouseClick(screen.find(QStringLiteral("chat-load-error-retry")), Qt::LeftButton);
        // Waits for the conversation itself: loaded() also accepts an error, and the old one could
        // satisfy it before the retry has started.
        QVERIFY(spinUntil([&] { return screen.model->conversation() && !screen.model->isBusy(); }));
        QVERIFY(screen.loaded());
        QVERIFY(!screen.shown(QStringLiteral("chat-load-error")));
        QVERIFY(composerShown(screen));
    }

    // F5 that fails keeps the thread in view with its composer and the text
    // typed in it, and says the chat could not be refreshed above the
    // messages; the next F5 that works takes that line away. Pictured light
    // and dark, compact and beside the inbox.
    void aFailedReloadKeepsTheThreadInView_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        const QList<std::pair<QString, QSize>> layouts{{QStringLiteral("compact"), QSize(420, 760)},
                                                       {QStringLiteral("shell"), QSize(1280, 800)},
                                                       {QStringLiteral("patient"), QSize(1200, 760)}};
        for (const auto &[who, size] : layouts)
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(who, dark ? "dark" : "light")))
                    << who << size << dark;
    }

    // Notes the typed text and the number of messages, then reloads twice, once failing and once
    // working, and checks that neither reload changes them.
    void aFailedReloadKeepsTheThreadInView()
    {
        QFETCH(QString, who);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        const bool patient = who == QStringLiteral("patient");
        ChatBackend b(patient ? QString::fromLatin1(devdemo::patientId) : QString::fromLatin1(devdemo::therapistId));
        b.install();
        ThreadScreen screen(kMartin, size.width(), size.height(), who == QStringLiteral("shell"), patient);
        QVERIFY(screen.loaded());
        QVERIFY(composerShown(screen));
        const QString typed = QStringLiteral("Te escribo por el jueves");
        typeInto(composerShown(screen), typed);
        const int messages = screen.model->chatController()->size();

        const QByteArray latest = "/api/app/chat/" + kMartin.toUtf8() + "/messages";
        // The newest page, as a reload asks for it (older pages and catch-ups carry a cursor).
        const auto latestPages = [&] {
            int count = 0;
            for (const DevRequest &request : b.server.requestsTo(latest))
                count += request.rawQuery == "limit=30" ? 1 : 0;
            return count;
        };
        // Only the messages path fails here, and only after the thread has opened; that is what
        // separates a failed reload from a thread that could not be read.
        b.server.faults().status(latest, 500, 100);
        // Forgets the first load's request, so that a count of 1 below means the F5 asked for the
        // page exactly once.
        b.server.clearRequests();
        // F5 from the page (a text being written keeps its keys).
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        // Sent to the view itself, so this is the shortcut handled by the page; the second F5 goes
        // through the composer.
        press(screen.view, Qt::Key_F5);
        // Waits for the request as well as the failure, which ties the failure to this F5.
        QVERIFY(spinUntil([&] { return latestPages() == 1 && screen.model->pageLoadFailed(); }));
        QVERIFY(screen.loaded());
        QVERIFY(screen.shown(QStringLiteral("chat-refresh-failed")));
        QCOMPARE(screen.find<TextLine>(QStringLiteral("chat-refresh-failed-message"))->text(),
                 QStringLiteral("No se pudo actualizar el chat."));
        QVERIFY(!screen.shown(QStringLiteral("chat-load-error")));
        // The messages already there must survive a reload that brought nothing.
        QCOMPARE(screen.model->chatController()->size(), messages);
        QVERIFY(composerShown(screen));
        QCOMPARE(composerShown(screen)->toPlainText(), typed);
        testing_support::showScreen(screen.root.get(), size);
        QVERIFY_GEOMETRY(screen.root.get());
        QVERIFY(!testing_support::saveScreen(screen.root.get(),
                                             QStringLiteral("chat-thread-reload-failed-%1-%2")
                                                 .arg(who, dark ? QStringLiteral("dark") : QStringLiteral("light")))
                     .isEmpty());

        // F5 from inside the text being written (the composer holds the
        // focus): the thread loads again, the text stays as typed.
        b.server.faults().clear();
        // Counting starts again from zero for the second F5, as it did for the first.
        b.server.clearRequests();
        ChatComposerEdit *composer = composerShown(screen);
        composer->setFocus(Qt::OtherFocusReason);
        // Focus may arrive a little later, and the key must be sent while the composer really
        // holds it, since that is the case under test.
        QVERIFY(spinUntil([&] { return QApplication::focusWidget() == composer; }));
        press(composer, Qt::Key_F5);
        // Three conditions together: the page was asked for, the load is over, and the earlier
        // failure is cleared.
        QVERIFY(spinUntil([&] { return latestPages() == 1 && !screen.model->isBusy() && !screen.model->pageLoadFailed(); }));
        QVERIFY(screen.loaded());
        QVERIFY(!screen.shown(QStringLiteral("chat-refresh-failed")));
        QCOMPARE(composerShown(screen)->toPlainText(), typed);
        // The reload must leave the focus in the composer, so the person can go on typing without
        // a click.
        QCOMPARE(QApplication::focusWidget(), composerShown(screen));
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Pictures the three layouts in turn, one block each with its own backend, so that nothing
    // done in one shows in the next.
    void screenshots()
    {
        QFETCH(bool, dark);
        FakeSystemTheme system(dark ? FakeSystemTheme::Scheme::dark : FakeSystemTheme::Scheme::light);
        ThemeController controller(&system);
        controller.install();
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            ChatBackend b;
            b.install();
            ThreadScreen screen(kFederico, 420, 760);
            QVERIFY(screen.loaded());
            QCoreApplication::processEvents();
            QVERIFY(!testing_support::saveScreenshot(screen.root.get(), QStringLiteral("chat-thread-compact-") + theme).isEmpty());
            const QImage image = screen.root->grab().toImage();
            // A point inside the top bar. The expected colour is asked for while the theme is
            // installed, so this also shows that the bar was drawn with that theme's colours.
            QCOMPARE(image.pixelColor(5, 5), ChatColors::of().topBar);
        }
        {
            ChatBackend b;
            b.install();
            ThreadScreen screen(kMartin, 1200, 760, true);
            QVERIFY(screen.loaded());
            // The inbox is in this picture, and its conversations arrive separately from the
            // thread.
            QVERIFY(spinUntil([&] { return !b.store().conversations().isEmpty(); }));
            QCoreApplication::processEvents();
            QVERIFY(!testing_support::saveScreenshot(screen.root.get(), QStringLiteral("chat-thread-desktop-split-") + theme).isEmpty());
        }
        {
            ChatBackend b(QString::fromLatin1(devdemo::patientId));
            b.install();
            // Presence is set before the screen is built, so the therapist is already online when
            // the thread opens.
            b.store().applyPresence(QString::fromLatin1(devdemo::therapistId), true, std::nullopt);
            ThreadScreen screen(kMartin, 1200, 760, false, true);
            QVERIFY(screen.loaded());
            QCoreApplication::processEvents();
            QVERIFY(!testing_support::saveScreenshot(screen.root.get(), QStringLiteral("chat-thread-patient-") + theme).isEmpty());
        }
    }
};

// Provides main() with an application object, needed before a widget can be created. The class
// with Q_OBJECT is declared in a .cpp, so its generated .moc has to be included after it.
QTEST_MAIN(TestChatThreadView)
#include "test_chat_thread_view.moc"
