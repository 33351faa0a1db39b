/*
 * Puts an overlay host into a window and checks what it shows, blocks, focuses and answers. Each
 * test builds an OverlayWindow, opens content through open(), present() or a service, and then
 * reads geometry, grabbed pixels, focus, the widget under a point or the answer that came back.
 * Content with a fixed size hint lets expected rectangles be worked out by hand.
 * HALVORA_NO_ANIMATIONS is an environment variable and so shared by the whole process: one test
 * sets it to "0", and cleanup() puts "1" back.
 */
#include "core/overlay_host.h"

#include "core/bottom_sheet_service.h"
#include "core/dialog_service.h"
#include "core/snackbar_service.h"
#include "fakes/fake_scheduler.h"
#include "support/overlay_window.h"
#include "support/run_sync.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

using core::OverlayOptions;
using core::OverlayPlacement;
using testing_support::OverlayWindow;
using testing_support::spinUntil;
using testing_support::start;

namespace {
class SizedContent : public QWidget
{
public:
    // Built without a parent. The tests hand the widget to the host and don't delete it
    // themselves.
    explicit SizedContent(QSize hint) : _hint(hint) {}
    QSize sizeHint() const override { return _hint; }

private:
    QSize _hint;
};

// A small form: two fields and a button, in that tab order.
QWidget *formContent()
{
    // The hint stays 300 by 160 whatever the layout inside would ask for, because sizeHint() is
    // overridden.
    auto *content = new SizedContent(QSize(300, 160));
    auto *layout = new QVBoxLayout(content);
    for (const char *name : {"first", "second"}) {
        auto *field = new QLineEdit(content);
        // The focus test finds the field again by this name, through findChild() on the frame.
        field->setObjectName(name);
        layout->addWidget(field);
    }
    // Qt's default focus chain follows the order in which widgets are created, so the button has
    // to be made after the fields to come last.
    auto *button = new QPushButton("Guardar", content);
    button->setObjectName("save");
    layout->addWidget(button);
    return content;
}

// Derives the route name from the frame name: "a" becomes "popup:a", which the stacking test reads
// back as "push popup:a".
OverlayOptions options(OverlayPlacement placement, const QString &name, bool dismissible = true)
{
    OverlayOptions result;
    result.placement = placement;
    result.frameName = name;
    result.routeName = "popup:" + name;
    result.dismissible = dismissible;
    return result;
}
} // namespace

// QTest runs the private slots in the order they are declared. A slot with a _data() twin runs
// once for each row of it.
class TestOverlayHost : public QObject
{
    Q_OBJECT

private slots:
    // Runs after a failed test as well, so a test that stops at a failing check can't leave its
    // "0" to the next one.
    void cleanup() { qputenv("HALVORA_NO_ANIMATIONS", "1"); }

    // A dialog opened from a side panel dims the panel as much as the page:
    // the whole window under the dialog reads as one dimmed layer, and the
    // page keeps the dim it had under the panel.
    void aDialogOverASidePanelDimsThePanelToo()
    {
        // cleanup() runs only after a test, so nothing in this class has set the variable yet when
        // this first one starts.
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        OverlayWindow ui(QSize(1000, 700));
        QPalette page = ui.window->palette();
        // White has lightness 255, the top of the scale, so dimming can only show as a lower
        // number.
        page.setColor(QPalette::Window, Qt::white);
        ui.window->setPalette(page);
        ui.stack->setAutoFillBackground(true);
        ui.stack->setPalette(page);
        auto *panel = new SizedContent(QSize(440, 700));
        // A child widget paints no background of its own unless this is set. Without it the
        // panel's pixels would show whatever lies beneath.
        panel->setAutoFillBackground(true);
        QPalette white = panel->palette();
        white.setColor(QPalette::Window, Qt::white);
        panel->setPalette(white);
        ui.host->open(panel, options(OverlayPlacement::Right, "panel"));
        QTest::qWait(20);
        // Points of plain page and plain panel, clear of the page's text
        // field, whose border changes with the focus.
        const QPoint inPanel(1000 - 20, 300);
        const QPoint inPage(20, 300);
        const QImage underPanel = ui.window->grab().toImage();
        QCOMPARE(underPanel.pixelColor(inPanel), QColor(Qt::white));
        const QColor pageUnderPanel = underPanel.pixelColor(inPage);
        // The page has to lose more than 20 of its 255 steps of lightness, while the panel on top
        // stays pure white.
        QVERIFY(pageUnderPanel.lightness() < 235);
        ui.host->open(new SizedContent(QSize(300, 160)), options(OverlayPlacement::Center, "dialog"));
        QTest::qWait(20);
        const QImage underDialog = ui.window->grab().toImage();
        const QColor panelUnderDialog = underDialog.pixelColor(inPanel);
        const QColor pageUnderDialog = underDialog.pixelColor(inPage);
        // Page and panel both started white, so equal dimming leaves them equally light. A
        // difference of up to 3 steps passes.
        QVERIFY2(qAbs(panelUnderDialog.lightness() - pageUnderDialog.lightness()) <= 3,
                 qPrintable(QStringLiteral("the panel reads %1, the page %2 under the dialog")
                                .arg(panelUnderDialog.name(), pageUnderDialog.name())));
        // An exact match: a dim that added up with each open overlay would make the page darker
        // here than under the panel alone.
        QCOMPARE(pageUnderDialog, pageUnderPanel);
    }

    void sidePanelKeepsToTheRightEdgeAndTheWindowWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("expected");
        QTest::newRow("wide window") << 1000 << 520 << 520;
        // The expected width is the smaller of the two: a 520 panel in a 480 window gets 480, and
        // its left edge lands at 0.
        QTest::newRow("narrower than the panel") << 480 << 520 << 480;
        QTest::newRow("appointment panel") << 1000 << 440 << 440;
    }

    void sidePanelKeepsToTheRightEdgeAndTheWindowWidth()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, requested);
        QFETCH(int, expected);
        OverlayWindow ui(QSize(windowWidth, 700));
        auto panelOptions = options(OverlayPlacement::Right, "panel");
        panelOptions.panelWidth = requested;
        const int id = ui.host->open(new SizedContent(QSize(100, 100)), panelOptions);
        // The panel takes the full height of 700 and the width from panelWidth. The content's 100
        // by 100 hint plays no part. For the first row the left edge is 1000 - 520 = 480.
        QCOMPARE(ui.host->frame(id)->geometry(), QRect(windowWidth - expected, 0, expected, 700));
    }

    // A sheet spans a compact window; on a wide one it is a dialog's width,
    // centred.
    void sheetIsAnchoredToTheBottomAndAtMost88PercentHigh_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("short sheet") << 600 << 200 << QRect(0, 600, 600, 200);
        // 88 percent of the 800 high window is 704, so the 5000 high content is cut to that and
        // starts at 800 - 704 = 96. The 200 high sheet isn't cut and starts at 600.
        QTest::newRow("tall sheet") << 600 << 5000 << QRect(0, 96, 600, 704);
        QTest::newRow("just below the wide class") << 839 << 200 << QRect(0, 600, 839, 200);
        // The sheet is 560 wide here, which leaves (1280 - 560) / 2 = 360 on either side.
        QTest::newRow("wide window") << 1280 << 200 << QRect(360, 600, 560, 200);
    }

    void sheetIsAnchoredToTheBottomAndAtMost88PercentHigh()
    {
        QFETCH(int, windowWidth);
        QFETCH(int, contentHeight);
        QFETCH(QRect, expected);
        OverlayWindow ui(QSize(windowWidth, 800));
        // Only the hint's height counts. Its width of 300 appears in none of the expected
        // rectangles.
        const int id = ui.host->open(new SizedContent(QSize(300, contentHeight)), options(OverlayPlacement::Bottom, "s"));
        QCOMPARE(ui.host->frame(id)->geometry(), expected);
    }

    void tabStaysInsideTheTopOverlayAndFocusReturnsOnClose()
    {
        OverlayWindow ui;
        ui.window->activateWindow();
        // QApplication::focusWidget() is null while the application has no active window, so the
        // focus checks have to wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(ui.window.get()));
        ui.pageField->setFocus();
        QCOMPARE(QApplication::focusWidget(), ui.pageField);

        const int id = ui.host->open(formContent(), options(OverlayPlacement::Center, "form"));
        QWidget *frame = ui.host->frame(id);
        auto *first = frame->findChild<QWidget *>("first");
        auto *second = frame->findChild<QWidget *>("second");
        auto *save = frame->findChild<QWidget *>("save");
        // No setFocus() call is needed: opening the form moves the focus from the page to its
        // first field.
        QCOMPARE(QApplication::focusWidget(), first);

        // The third step is the wrap: Tab on the button returns to the first field instead of
        // leaving for the page. The fourth moves on, so that the first Backtab below has a field
        // to go back to.
        const QList<QWidget *> forward = {second, save, first, second};
        for (QWidget *expected : forward) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), first);
        // The same wrap backwards, from the first field to the button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), save);

        // Esc from inside a field reaches the overlay and closes it.
        QTest::keyClick(first, Qt::Key_Escape);
        QVERIFY(!ui.host->isOpen(id));
        QCOMPARE(QApplication::focusWidget(), ui.pageField);
    }

    // Follows the host through its states: hidden with nothing to show, covering the window under
    // a dialog, and cut down to the floating items. childAt() skips hidden widgets and respects
    // masks, so it tells which widget a click would land on.
    void hostBlocksThePageOnlyWhileAnOverlayIsOpen()
    {
        OverlayWindow ui;
        QVERIFY(ui.host->isHidden());
        const int id = ui.host->open(new SizedContent(QSize(100, 100)), options(OverlayPlacement::Center, "d"));
        QVERIFY(ui.host->isVisible());
        QCOMPARE(ui.host->geometry(), ui.window->rect());
        // An empty region means that no mask is set, so the host covers its whole rectangle, not
        // none of it.
        QVERIFY(ui.host->mask().isEmpty());
        QCOMPARE(ui.window->childAt(5, 5), ui.host->findChild<QWidget *>("overlay-scrim"));
        QVERIFY(ui.host->close(id, QVariant(1)));
        // The id is no longer open, so a second close is refused.
        QVERIFY(!ui.host->close(id, QVariant(2)));
        QVERIFY(ui.host->isHidden());
        QCOMPARE(ui.window->childAt(5, 5), ui.pageField);

        // A floating item takes clicks only where it is.
        auto *item = new QWidget;
        item->setGeometry(10, 700, 200, 50);
        ui.host->addFloating(item);
        item->show();
        QVERIFY(ui.host->isVisible());
        // With no overlay open the mask shrinks to the item's rectangle, which lets the point (5,
        // 5) through to the page.
        QCOMPARE(ui.host->mask(), QRegion(10, 700, 200, 50));
        QCOMPARE(ui.window->childAt(20, 710), item);
        QCOMPARE(ui.window->childAt(5, 5), ui.pageField);

        // A question opened over it dims it with the page; one added while
        // the question is open goes under the dimming too.
        const int question = ui.host->open(new SizedContent(QSize(100, 100)), options(OverlayPlacement::Center, "q"));
        QCOMPARE(ui.window->childAt(20, 710)->objectName(), QStringLiteral("overlay-scrim"));
        auto *later = new QWidget;
        later->setGeometry(10, 600, 200, 50);
        ui.host->addFloating(later);
        later->show();
        QCOMPARE(ui.window->childAt(20, 610)->objectName(), QStringLiteral("overlay-scrim"));
        QVERIFY(ui.host->close(question, QVariant()));
        // Polled, not read at once: the item may come out from under the scrim a little after
        // close() has returned.
        QVERIFY(spinUntil([&] { return ui.window->childAt(20, 710) == item; }));
        QCOMPARE(ui.window->childAt(20, 610), later);
        later->hide();
        // With no overlay open, hiding the last floating item is enough to hide the host. Nothing
        // has to be removed from it first.
        item->hide();
        QVERIFY(ui.host->isHidden());
    }

    // Moves the animations by hand with setCurrentTime() and so needs no real waiting. The answer
    // comes as soon as close() is called, while the frame lives on until the exit has run out.
    void closingDuringTheEntryAnimationAnswersOnceAndCleansUp()
    {
        qputenv("HALVORA_NO_ANIMATIONS", "0");
        OverlayWindow ui;
        QStringList answers;
        const int id = ui.host->open(new SizedContent(QSize(200, 100)), options(OverlayPlacement::Center, "anim"),
                                     [&](const std::optional<QVariant> &value) {
                                         // A close without a value is recorded as "none", so a
                                         // stray second answer of that kind would show up in the
                                         // list too.
                                         answers << (value ? value->toString() : QString("none"));
                                     });
        // QPointer turns null when the frame is deleted, which the end of the test checks. A plain
        // pointer would dangle there.
        QPointer<QWidget> frame = ui.host->frame(id);
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(frame->graphicsEffect()));
        auto *entry = ui.host->findChild<QVariantAnimation *>();
        QVERIFY(entry);
        QCOMPARE(entry->duration(), 180);
        entry->setCurrentTime(60);
        // At 60 of 180 ms the frame is still narrower than its final 200, so the entry changes its
        // size as well as its opacity.
        QVERIFY(frame->width() < 200);

        // Closed twice in the middle of its entry: one answer, and the exit runs on.
        QVERIFY(ui.host->close(id, QVariant("ok")));
        QVERIFY(!ui.host->close(id, QVariant("again")));
        QCOMPARE(answers, QStringList{"ok"});
        QCOMPARE(ui.navigation.popupCount(), 0);
        QVERIFY(frame);
        // The host may hold the entry animation as well as the exit, so the one to drive is picked
        // by its running state.
        QVariantAnimation *exit = nullptr;
        for (auto *animation : ui.host->findChildren<QVariantAnimation *>())
            if (animation->state() == QAbstractAnimation::Running)
                exit = animation;
        QVERIFY(exit);
        QVERIFY(exit->duration() < 180);
        // Reaching the full duration ends the animation within this call, so the effect must be
        // gone on the next line.
        exit->setCurrentTime(exit->duration());
        QVERIFY(!frame->graphicsEffect());
        // Deferred deletion is only a posted event. Sending it here deletes the frame without a
        // return to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(frame.isNull());
        QVERIFY(ui.host->isHidden());
        QCOMPARE(answers, QStringList{"ok"});
    }

    void overlaysStackAndTheAwaitedFormAnswersWithTheValue()
    {
        OverlayWindow ui;
        auto lower = start(ui.host->present(new SizedContent(QSize(300, 300)), options(OverlayPlacement::Center, "a")));
        auto upper = start(ui.host->present(new SizedContent(QSize(100, 100)), options(OverlayPlacement::Right, "b")));
        QCOMPARE(ui.host->openCount(), 2);
        QCOMPARE(ui.popupEvents, (QStringList{"push popup:a", "push popup:b"}));

        // Going back in the navigation closes the upper overlay and passes the value on as its
        // answer. The lower one keeps waiting.
        QVERIFY(ui.navigation.back(QVariant("chosen")));
        QVERIFY(spinUntil([&] { return upper->done; }));
        // There are two layers here: value is what the awaited call returned, and that is itself
        // an optional, empty when the overlay closed without an answer.
        QCOMPARE(upper->value->value_or(QVariant()).toString(), QString("chosen"));
        QVERIFY(!lower->done);
        QVERIFY(ui.host->closeTop());
        QVERIFY(spinUntil([&] { return lower->done; }));
        QVERIFY(!lower->value->has_value());
        QVERIFY(!ui.host->closeTop());
    }

    void closingTheWindowEndsOpenOverlays()
    {
        auto ui = std::make_unique<OverlayWindow>();
        auto answer = start(ui->host->present(new SizedContent(QSize(100, 100)), options(OverlayPlacement::Center, "x")));
        // Destroys the window alone. The navigation object lives on in ui, so its popup count can
        // still be read.
        ui->window.reset();
        QCOMPARE(ui->navigation.popupCount(), 0);
        QVERIFY(spinUntil([&] { return answer->done; }));
        QVERIFY(!answer->value->has_value());
    }

    void theHostGoingWithADialogASheetAndASnackbarUpEndsEachAndIsNotReachedAgain()
    {
        auto ui = std::make_unique<OverlayWindow>();
        FakeScheduler clock;
        core::DialogService dialogs(ui->host);
        core::BottomSheetService sheets(ui->host);
        core::SnackbarService snackbars(clock);
        snackbars.attach(ui->host);
        // A sheet whose content hands back what was typed as it is torn down,
        // which happens while the host under it is being destroyed.
        int lateAnswers = 0;
        const core::SheetBuilder draftSheet = [&lateAnswers](const core::SheetRequest &,
                                                             core::SheetCompleter done) -> QWidget * {
            auto *content = new SizedContent(QSize(300, 200));
            // The lambda keeps its own copy of done, because the builder has long returned when
            // destroyed is emitted. That happens in the QObject destructor, so it must not use the
            // content as a SizedContent any more.
            QObject::connect(content, &QObject::destroyed, [done, &lateAnswers] {
                ++lateAnswers;
                done(core::SheetResponse{true, QStringLiteral("a medio escribir")});
            });
            return content;
        };
        QHash<int, core::SheetBuilder> builders;
        builders.insert(7, draftSheet);
        sheets.registerCustomSheetBuilders(builders);

        core::DialogRequest request;
        request.title = QStringLiteral("¿Descartar la nota?");
        request.mainButtonTitle = QStringLiteral("Descartar");
        auto dialog = start(dialogs.showDialog(request));
        auto sheet = start(sheets.showCustomSheet(7, core::SheetRequest{}));
        snackbars.showSnackbar(QStringLiteral("Mensaje copiado"), {}, {}, QStringLiteral("Deshacer"), [] {});
        // Two overlays, the dialog and the sheet: the snackbar is up but isn't counted as one.
        QCOMPARE(ui->host->openCount(), 2);
        QCOMPARE(snackbars.currentMessage(), QStringLiteral("Mensaje copiado"));

        ui->window.reset();
        // Read before the event loop runs again, which shows that the content was torn down within
        // the reset itself.
        QCOMPARE(lateAnswers, 1);
        QCOMPARE(ui->navigation.popupCount(), 0);
        QVERIFY(spinUntil([&] { return dialog->done && sheet->done; }));
        QVERIFY(!dialog->value->has_value());
        // The host's own "no value" came first; the late answer found nobody.
        QVERIFY(!sheet->value->has_value());
        QCOMPARE(snackbars.currentMessage(), QString());
        // The snackbar's display time runs out with nothing left to hide.
        clock.advance(5000);

        // Later requests hear that there is no window, not the one that went.
        QTest::ignoreMessage(QtWarningMsg, "DialogService: no window to show dialog basic in");
        auto later = start(dialogs.showDialog(request));
        QVERIFY(spinUntil([&] { return later->done; }));
        QVERIFY(!later->value->has_value());
        // ignoreMessage() also fails the test if the warning never comes, and it has to be set up
        // before the call that logs it.
        QTest::ignoreMessage(QtWarningMsg, "SnackbarService: no window to show a snackbar in");
        snackbars.showSnackbar(QStringLiteral("Nota guardada"));
        QCOMPARE(snackbars.currentMessage(), QString());
    }
};

// Widgets need a QApplication, which this macro creates. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestOverlayHost)
#include "test_overlay_host.moc"
