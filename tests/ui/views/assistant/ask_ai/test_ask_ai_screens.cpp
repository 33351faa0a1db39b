/*
 * Drives the question screens as real widgets: a view model loaded from the rig is put behind the
 * compact or the desktop layout, then keys, clicks and window sizes are tried on it and the result
 * is read from widgets found by object name. The model's changed signal is the link between the
 * two halves, so a test that changes the model has to turn the event loop before it looks at the
 * layout. Tests that build their own window dispose of the model at their end, while the rig
 * behind it still stands. The screenshot tests also settle posted work first, then measure, and
 * save a picture last.
 */
#include "ui/views/assistant/ask_ai/ask_ai_compact.h"
#include "ui/views/assistant/ask_ai/ask_ai_cover.h"
#include "ui/views/assistant/ask_ai/ask_ai_desktop.h"
#include "ui/views/assistant/ask_ai/ask_ai_view.h"
#include "ui/views/assistant/ask_ai/ask_ai_view_model.h"
#include "ui/views/assistant/ask_ai/chat_history_drawer.h"

#include "support/assistant_rig.h"
#include "support/geometry_check.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/common/text_controller.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QApplication>

using testing_support::AssistantRig;
using testing_support::runSync;
using testing_support::spinUntil;

// The rig is the only state kept between methods, and init() replaces it for each test and data
// row. Chats, held answers and the virtual clock of one row therefore cannot reach the next.
class TestAskAiScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<AssistantRig> _rig;

    // A loaded view model whose layouts refresh on its notifications.
    AskAiViewModel *loadedModel(QWidget *owner)
    {
        // The window is handed over as the model's owner, so the tests here call dispose() on the
        // model but never delete it.
        auto *model = new AskAiViewModel(AssistantRig::martin(), owner);
        // Both loads run to their end before the model is returned. Callers can take the message
        // count and the chat list as settled and compare against them.
        runSync(model->load());
        runSync(model->loadChats());
        return model;
    }
    // Wires either layout to the model in the same way. The layout is the context object of the
    // connection, so the connection ends with it and the lambda cannot call a destroyed layout.
    // The direct refresh() is needed because the model was loaded before the layout existed, and
    // nothing promises another notification.
    template<class Layout>
    Layout *layoutOf(AskAiViewModel *model, QWidget *window)
    {
        auto *layout = new Layout(model, window);
        auto *column = new QVBoxLayout(window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(layout);
        connect(model, &core::BaseViewModel::changed, layout, [layout] { layout->refresh(); });
        layout->refresh();
        return layout;
    }
    // Delivers one key press straight to a widget, so neither focus nor an active window is
    // needed, and the auto-repeat flag of a held key can be set. Both Enter keys carry a carriage
    // return as their text. sendEvent() works at once and leaves ownership with the caller, so the
    // event can live on the stack and the field has handled it on return.
    void key(QWidget *w, int k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false)
    {
        QKeyEvent press(QEvent::KeyPress, k, m, k == Qt::Key_Enter || k == Qt::Key_Return ? QStringLiteral("\r") : QString(),
                        repeat);
        QCoreApplication::sendEvent(w, &press);
    }

private slots:
    // The bundled faces before any icon is drawn, as start-up loads them.
    void initTestCase() { AppFonts::loadAll(); }
    // QtTest calls this before each data row too, not only before each test method.
    void init() { _rig = std::make_unique<AssistantRig>(); }
    // The windows are locals of the tests, so they are destroyed before this drops the rig that
    // their models talked to.
    void cleanup() { _rig.reset(); }

    // Enter and keypad Enter send (repeats too); Shift+Enter breaks the line;
    // while a question is in flight the field keeps its draft and the send
    // button does nothing.
    void keysOfTheQuestionField_data()
    {
        // Modifiers travel as int because the column is declared so; the test turns them back into
        // Qt::KeyboardModifiers, and 0 stands for none.
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("sends");
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << false << true;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true;
        QTest::newRow("held enter repeat") << int(Qt::Key_Return) << 0 << true << true;
        QTest::newRow("shift enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << false << false;
        // Ctrl+Enter must not send. Unlike the Shift row, nothing is asked about a line break.
        QTest::newRow("ctrl enter") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << false;
    }
    void keysOfTheQuestionField()
    {
        QFETCH(int, k);
        QFETCH(int, mods);
        QFETCH(bool, repeat);
        QFETCH(bool, sends);
        QWidget window;
        AskAiViewModel *model = loadedModel(&window);
        auto *desktop = layoutOf<AskAiDesktop>(model, &window);
        window.resize(1280, 800);
        window.show();
        auto *field = desktop->findChild<QPlainTextEdit *>(QStringLiteral("ask-ai-input"));
        QVERIFY(field);
        field->setPlainText(QStringLiteral("¿Cómo duerme?"));
        // Taken before the key, since the loaded conversation already has messages of its own.
        const int before = model->messages().size();
        // Holds back the answer's text, so no finished answer can change the messages while the
        // key's effect is checked.
        _rig->control(QStringLiteral("/dev/assistant/hold"));
        key(field, k, Qt::KeyboardModifiers(mods) | (k == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier), repeat);
        // A key that does not send leaves the message count alone, and with Shift the editor must
        // have received the line break. This branch returns early, so it disposes of the model
        // itself.
        if (!sends) {
            QCOMPARE(model->messages().size(), before);
            if (mods == int(Qt::ShiftModifier))
                QVERIFY(field->toPlainText().contains(QLatin1Char('\n')));
            model->dispose();
            return;
        }
        // The question and the placeholder of its answer are added together: with 2 messages
        // loaded, the count goes to 4. The field is emptied in the same step.
        QCOMPARE(model->messages().size(), before + 2);
        QCOMPARE(field->toPlainText(), QString());
        QVERIFY(model->asking());
        // The test has not turned the event loop since the first key, so that question is still in
        // flight. Enter and the button are both tried; each must leave the draft and the count as
        // they are.
        field->setPlainText(QStringLiteral("otra"));
        key(field, Qt::Key_Return);
        desktop->findChild<QToolButton *>(QStringLiteral("ask-ai-send"))->click();
        QCOMPARE(field->toPlainText(), QStringLiteral("otra"));
        QCOMPARE(model->messages().size(), before + 2);
        // asking() ends when the request has its reply, which does not wait for the held text, so
        // no release is needed here.
        QVERIFY(spinUntil([&] { return !model->asking(); }));
        QVERIFY(desktop->findChild<QWidget *>(QStringLiteral("ask-ai-answer")));
        model->dispose();
    }

    // The search belongs to two places: the field lives in the drawer and starts empty with each
    // new one, while the filter lives in the model and outlasts it. After reopening, the one chat
    // found is still the only row.
    void drawerSearchStartsEmptyListStaysFiltered()
    {
        QWidget window;
        AskAiViewModel *model = loadedModel(&window);
        auto *compact = layoutOf<AskAiCompact>(model, &window);
        window.resize(420, 800);
        window.show();
        compact->findChild<QToolButton *>(QStringLiteral("ask-ai-open-history"))->click();
        QVERIFY(compact->drawer());
        QCOMPARE(compact->drawer()->objectName(), QStringLiteral("ask-ai-history"));
        compact->drawer()->searchField()->setText(QStringLiteral("supervisión"));
        // The search starts only after a pause in typing, counted on the rig's clock. Moving that
        // clock by 300 ms ends the pause without a real wait.
        _rig->time.advance(300);
        QVERIFY(spinUntil([&] { return model->chats().size() == 1 && !model->busy(AskAiViewModel::chatsKey()); }));
        compact->closeDrawer();
        // Carries out deletions left pending by the close, so that nothing of the old drawer
        // remains when the next one opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        compact->openDrawer();
        QCOMPARE(compact->drawer()->searchField()->text(), QString());
        QCOMPARE(model->chats().size(), 1);
        // The chat ids begin with c0a5, so the pattern counts rows only. Matching "ask-ai-chat-"
        // alone would also count the title and meta lines inside each row.
        QCOMPARE(compact->drawer()->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^ask-ai-chat-c0a5"))).size(), 1);
        model->dispose();
    }

    // While a cited passage loads, a cover lies over the layout. A click aimed at the send button
    // has to end in the cover, and the cover has to go once the popup is open.
    void coverSwallowsClicks()
    {
        QWidget window;
        AskAiViewModel *model = loadedModel(&window);
        auto *compact = layoutOf<AskAiCompact>(model, &window);
        window.resize(420, 800);
        window.show();
        // start() lets the passage load in the background, because the test must act in between:
        // it looks at the cover during the load and closes the popup before waiting for the end.
        auto started = testing_support::start(model->openQuote(AssistantRig::session(3), {18}));
        QVERIFY(model->busy(AskAiViewModel::quoteKey()));
        // The model's notification is queued, so the layout shows the cover only after a turn of
        // the event loop.
        QCoreApplication::processEvents();
        auto *cover = compact->findChild<AskAiCover *>(QStringLiteral("ask-ai-cover"));
        QVERIFY(cover && cover->isVisible());
        auto *send = compact->findChild<QToolButton *>(QStringLiteral("ask-ai-send"));
        // The point is worked out in the layout's coordinates and then used in the cover's, which
        // holds as long as the cover starts at the layout's top left corner.
        const QPoint at = send->mapTo(compact, send->rect().center());
        QTest::mouseClick(cover, Qt::LeftButton, {}, at);
        QCOMPARE(cover->swallowed(), 1);
        // No child of the cover lies at that point, so it was the cover itself that took the
        // click.
        QCOMPARE(cover->childAt(at), nullptr);
        QVERIFY(spinUntil([&] { return _rig->navigation().popupCount() == 1; }));
        // The popup opens in the same turn the quote stops loading; the layout
        // hears of it with the model's next (queued) notification.
        QVERIFY(spinUntil([&] { return !cover->isVisible(); }));
        _rig->navigation().back();
        QVERIFY(spinUntil([&] { return started->done; }));
        model->dispose();
    }

    // The route's page loads by itself and shows the compact layout outside
    // the desktop shell.
    void pageLoadsOnItsOwn()
    {
        AskAiView view(new AskAiViewModel(AssistantRig::martin()));
        view.resize(420, 800);
        view.show();
        // The stored conversation of this patient has two messages, a question and its answer.
        // That is why an answer widget can be expected further down without asking anything.
        QVERIFY(spinUntil([&] { return view.model()->messages().size() == 2; }));
        QVERIFY(!view.host()->showsDesktop());
        auto *compact = qobject_cast<AskAiCompact *>(view.host()->currentView());
        QVERIFY(compact);
        // The model has its messages before the layout has built widgets for them, so the lookup
        // is repeated over several turns of the event loop.
        QVERIFY(spinUntil([&] {
            QCoreApplication::processEvents();
            return compact->findChild<QWidget *>(QStringLiteral("ask-ai-answer")) != nullptr;
        }));
    }

    // Arriving on the page, what the person types goes into the question.
    void theQuestionTakesTheFirstKeys()
    {
        AskAiView view(new AskAiViewModel(AssistantRig::martin()));
        view.resize(420, 800);
        view.show();
        // A widget gets the keyboard focus only in an active window, so the activation is awaited
        // before the focus is looked at.
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QVERIFY(spinUntil([&] {
            auto *focused = QApplication::focusWidget();
            return focused && focused->objectName() == QLatin1String("ask-ai-input");
        }));
        // The keys go to whichever widget has the focus, not to a field found by name, so a focus
        // left elsewhere shows up in the text compared below.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Como duerme"));
        auto *field = view.findChild<QPlainTextEdit *>(QStringLiteral("ask-ai-input"));
        QVERIFY(field);
        QCOMPARE(field->toPlainText(), QStringLiteral("Como duerme"));
    }

    void historyPanelWidth_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("width");
        QTest::newRow("700") << 700 << 220;
        QTest::newRow("1000") << 1000 << 260;
        QTest::newRow("1500") << 1500 << 300;
    }
    void historyPanelWidth()
    {
        QFETCH(int, available);
        QFETCH(int, width);
        // The rule is checked twice: first as a plain function of the available width, then as the
        // width the panel really takes in a shown window.
        QCOMPARE(AskAiDesktop::historyWidthFor(available), width);
        QWidget window;
        AskAiViewModel *model = loadedModel(&window);
        auto *desktop = layoutOf<AskAiDesktop>(model, &window);
        // The available width leaves out 64 px of the window, so the row for 700 needs a window of
        // 764 to end with a panel of 220.
        window.resize(available + 64, 800);
        window.show();
        QCoreApplication::processEvents();
        QCOMPARE(desktop->historyPanel()->width(), width);
        model->dispose();
    }

    // "Todos los pacientes" puts each patient's name before the count and
    // the day: a line longer than the column ends in "…" inside it, and a
    // long title keeps to two lines the same way. Chosen on a wide window
    // and then narrowed, the compact drawer lists every patient's chats the
    // same way, each with its patient's name.
    void allPatientsHistoryRowsElideInsideTheColumn_data()
    {
        // Three widths in two themes make six rows; 420 gets the compact drawer, 1040 and 1280 the
        // desktop panel.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            QTest::newRow(dark ? "420-drawer-dark" : "420-drawer-light") << 420 << dark;
            QTest::newRow(dark ? "1040-dark" : "1040-light") << 1040 << dark;
            QTest::newRow(dark ? "1280-dark" : "1280-light") << 1280 << dark;
        }
    }
    void allPatientsHistoryRowsElideInsideTheColumn()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // Made before the window, so the widgets are built under the chosen theme. Locals are
        // destroyed in reverse order, so it also outlives them.
        testing_support::ScreenTheme theme(dark);
        QWidget window;
        AskAiViewModel *model = loadedModel(&window);
        const bool compact = width < 840;
        if (compact)
            layoutOf<AskAiCompact>(model, &window)->openDrawer();
        else
            layoutOf<AskAiDesktop>(model, &window);
        // The scope changes when the layout already stands, on the compact one with its drawer
        // open, so the rows have to follow the reload and are not simply built right the first
        // time.
        model->setHistoryAllPatients(true);
        const QSize size(width, compact ? 860 : 800);
        testing_support::showScreen(&window, size);
        QVERIFY(spinUntil([&] {
            QCoreApplication::processEvents();
            return !model->busy(AskAiViewModel::chatsKey()) && !model->chatGroups().isEmpty();
        }));
        // The reload can leave deferred deletions and layout requests behind, and one round may
        // post work for the next. Deletions are asked for by type because processEvents() does not
        // run those posted at its own loop level.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        auto *list = window.findChild<QScrollArea *>(QStringLiteral("ask-ai-history-list"));
        QVERIFY(list);
        // The viewport bounds the column, not the whole scroll area, so a line running under a
        // scroll bar counts as outside.
        const QRect column(list->viewport()->mapTo(&window, QPoint(0, 0)), list->viewport()->size());
        int rows = 0;
        int elided = 0;
        for (TextLine *line : list->findChildren<TextLine *>()) {
            const bool meta = line->objectName() == QStringLiteral("ask-ai-chat-meta");
            if (!line->isVisible() || (!meta && line->objectName() != QStringLiteral("ask-ai-chat-title")))
                continue;
            rows += meta ? 1 : 0;
            const QRect box(line->mapTo(&window, QPoint(0, 0)), line->size());
            QVERIFY2(box.left() >= column.left() && box.right() <= column.right(),
                     qPrintable(line->text() + QStringLiteral(" ") + testing_support::rectText(box)));
            // A line longer than the column ends in the ellipsis.
            if (meta && line->naturalWidth() > line->width() + 1)
                QVERIFY2(line->isElided(), qPrintable(line->text()));
            // Titles count here as well as meta lines, whereas rows counts meta lines only, one
            // for each chat.
            elided += line->isElided() ? 1 : 0;
        }
        QVERIFY(rows > 0);
        // The demo practice's names and counts do not all fit the narrowest column.
        if (width == 1040)
            QVERIFY(elided > 0);
        // Every chat says whose it is, the other patients' too.
        QSet<QString> patients;
        // The meta line must open with the trimmed patient name and the separator, so each chat is
        // looked up by id and compared with its own data.
        for (const models::ConversacionResumenDto &chat : model->chats()) {
            auto *row = list->findChild<QWidget *>(QStringLiteral("ask-ai-chat-") + chat.id());
            QVERIFY2(row, qPrintable(chat.id()));
            auto *meta = row->findChild<TextLine *>(QStringLiteral("ask-ai-chat-meta"));
            QVERIFY(meta);
            QVERIFY2(meta->text().startsWith(chat.pacienteNombre().trimmed() + QStringLiteral(" · ")), qPrintable(meta->text()));
            patients.insert(chat.pacienteNombre().trimmed());
        }
        // With a single name the loop above would also pass on a list that never left the first
        // patient.
        QVERIFY(patients.size() >= 2);
        QVERIFY_GEOMETRY(&window);
        QVERIFY(!testing_support::saveScreen(&window, testing_support::screenName(compact ? QStringLiteral("ask-ai-drawer-all-patients")
                                                                                         : QStringLiteral("ask-ai-desktop-all-patients"),
                                                                                 size, dark))
                     .isEmpty());
        model->dispose();
    }

    // The conversation shown: the compact drawer marks its row with the tint
    // and a 3-px accent bar on the left, the desktop panel with the tint only;
    // in both, its text starts at the same x as every other row's.
    void theOpenConversationsRowKeepsItsTextInLine_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            QTest::newRow(dark ? "drawer-dark" : "drawer-light") << true << dark;
            QTest::newRow(dark ? "desktop-dark" : "desktop-light") << false << dark;
        }
    }
    void theOpenConversationsRowKeepsItsTextInLine()
    {
        QFETCH(bool, compact);
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        QWidget window;
        AskAiViewModel *model = loadedModel(&window);
        QVERIFY(model->chats().size() >= 2);
        // The second chat is opened, so the marked row is not the first of the list; this needs
        // the two chats checked above.
        const models::ConversacionResumenDto shown = model->chats().at(1);
        runSync(model->abrirChat(shown));
        QCOMPARE(model->conversacionId(), std::optional<QString>(shown.id()));
        if (compact)
            layoutOf<AskAiCompact>(model, &window)->openDrawer();
        else
            layoutOf<AskAiDesktop>(model, &window);
        const QSize size = compact ? QSize(420, 860) : QSize(1280, 800);
        testing_support::showScreen(&window, size);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        auto *list = window.findChild<QScrollArea *>(QStringLiteral("ask-ai-history-list"));
        QVERIFY(list);
        QWidget *selected = nullptr;
        // Sets keep one entry for each distinct x. Rows in line leave a single value, while a
        // selected row pushed aside by its 3-px bar, say 15 against 12, would leave two.
        QSet<int> titleXs;
        QSet<int> metaXs;
        for (const models::ConversacionResumenDto &chat : model->chats()) {
            auto *row = list->findChild<QWidget *>(QStringLiteral("ask-ai-chat-") + chat.id());
            QVERIFY2(row && row->isVisible(), qPrintable(chat.id()));
            // Only the opened chat may carry the mark: a second marked row fails the comparison of
            // ids.
            if (row->property("selected").toBool()) {
                QCOMPARE(chat.id(), shown.id());
                selected = row;
            }
            titleXs.insert(row->findChild<TextLine *>(QStringLiteral("ask-ai-chat-title"))->mapTo(&window, QPoint()).x());
            metaXs.insert(row->findChild<TextLine *>(QStringLiteral("ask-ai-chat-meta"))->mapTo(&window, QPoint()).x());
        }
        QVERIFY(selected);
        QCOMPARE(titleXs.size(), 1);
        QCOMPARE(metaXs.size(), 1);

        // The row's own pixels: its left edge at mid-height, and well inside.
        const QImage image = selected->grab().toImage();
        const int middle = image.height() / 2;
        // A bar of 3 px covers x from 0 to 2, so x = 1 falls inside it and x = 6 falls past it,
        // still left of the text. Half the height keeps clear of the row's corners.
        const QColor edge = image.pixelColor(1, middle);
        const QColor tint = image.pixelColor(6, middle);
        const AppPalette &palette = AppPalette::current();
        // Allows a difference of 8 in each channel, so a red of 100 matches 108 but not 109. Alpha
        // is not compared.
        auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
        };
        QVERIFY2(near(tint, palette.primarySoft), qPrintable(tint.name()));
        if (compact)
            QVERIFY2(near(edge, palette.primary), qPrintable(edge.name() + QStringLiteral(" vs ") + palette.primary.name()));
        else
            QVERIFY2(near(edge, palette.primarySoft), qPrintable(edge.name()));
        // The bar lies in the padding: the text starts clear of it.
        const int textX = selected->findChild<TextLine *>(QStringLiteral("ask-ai-chat-title"))->x();
        QVERIFY(textX >= 12);
        QVERIFY_GEOMETRY(&window);
        QVERIFY(!testing_support::saveScreen(&window, testing_support::screenName(compact ? QStringLiteral("ask-ai-drawer-selected")
                                                                                         : QStringLiteral("ask-ai-desktop-selected"),
                                                                                 size, dark))
                     .isEmpty());
        model->dispose();
    }

    // Every size in both themes, with an answer streamed in and, on the
    // compact screen, the drawer open.
    void screens_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<int>("width");
        for (bool dark : {false, true}) {
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            QTest::newRow(qPrintable("compact-" + theme)) << false << dark << false << 420;
            // The narrowest window the program allows.
            QTest::newRow(qPrintable("compact-400-" + theme)) << false << dark << false << 400;
            QTest::newRow(qPrintable("compact-drawer-" + theme)) << false << dark << true << 420;
            QTest::newRow(qPrintable("desktop-" + theme)) << true << dark << false << 1280;
            QTest::newRow(qPrintable("desktop-1440-" + theme)) << true << dark << false << 1440;
        }
    }
    void screens()
    {
        QFETCH(bool, desktop);
        QFETCH(bool, dark);
        QFETCH(bool, drawer);
        QFETCH(int, width);
        testing_support::ScreenTheme theme(dark);
        QWidget window;
        AskAiViewModel *model = loadedModel(&window);
        // The question is answered before a layout exists, so the layout is built over a
        // conversation that is already complete. ask() can return while the text is still
        // arriving, hence the wait on generating.
        runSync(model->ask(QStringLiteral("Resumen de los últimos 2 meses")));
        QVERIFY(spinUntil([&] { return !model->messages().constLast().generating; }));
        QSize size(width, 860);
        QString name = QStringLiteral("ask-ai-compact");
        if (desktop) {
            layoutOf<AskAiDesktop>(model, &window);
            // The height follows the width: 1280 gives 1280x800 and 1440 gives 1440x900, while the
            // compact sizes keep 860.
            size = QSize(width, width >= 1440 ? 900 : 800);
            name = QStringLiteral("ask-ai-desktop");
        } else {
            auto *compact = layoutOf<AskAiCompact>(model, &window);
            if (drawer) {
                compact->openDrawer();
                name = QStringLiteral("ask-ai-drawer");
            }
        }
        testing_support::showScreen(&window, size);
        QVERIFY(spinUntil([&] {
            QCoreApplication::processEvents();
            return !model->busy(AskAiViewModel::chatsKey());
        }));
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        QVERIFY_GEOMETRY(&window);
        // The composer keeps inside the window; the suggestions scroll sideways instead.
        auto *composer = window.findChild<QWidget *>(QStringLiteral("ask-ai-composer"));
        QVERIFY(composer);
        // Maps the composer's right edge into the window. The edge is exclusive, so equality is
        // allowed: starting at 16 with a width of 384 it just fits 400.
        QVERIFY(composer->mapTo(&window, QPoint(composer->width(), 0)).x() <= window.width());
        auto *chips = window.findChild<QScrollArea *>(QStringLiteral("ask-ai-suggestions-scroll"));
        QVERIFY(chips);
        // The row of suggestions scrolls exactly when its content is wider than the viewport. At
        // 400 it must be wider, so that row cannot pass with nothing to scroll.
        QCOMPARE(chips->horizontalScrollBar()->maximum() > 0,
                 chips->widget()->width() > chips->viewport()->width());
        if (width == 400)
            QVERIFY(chips->horizontalScrollBar()->maximum() > 0);
        // A short question stands on one line, however wide the page.
        for (QLabel *question : window.findChildren<QLabel *>(QStringLiteral("ask-ai-question-text")))
            if (question->isVisible())
                QVERIFY2(question->height() < 2 * 22, qPrintable(QString::number(question->height())));
        QVERIFY(!testing_support::saveScreen(&window, testing_support::screenName(name, size, dark)).isEmpty());
        model->dispose();
    }
};

// Widgets need a QApplication, which this main() creates before it runs the slots. The class is
// declared in a .cpp, so its moc output has to be included here by name.
QTEST_MAIN(TestAskAiScreens)
#include "test_ask_ai_screens.moc"
