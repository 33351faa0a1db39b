/*
 * Drives the snackbar service inside an overlay window with a fake clock, so time moves only when
 * a test advances it. Before each test init builds a fresh window, clock and service, attaches the
 * service to the window's host widget and gives it appStyle. A test then shows a snackbar, steps
 * the clock or sends mouse input, and reads the result from currentMessage, from the widgets bars
 * finds under the host and from the timers still pending.
 */
#include "core/snackbar_service.h"

#include "fakes/fake_scheduler.h"
#include "support/overlay_window.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using core::SnackbarService;
using core::SnackbarStyle;
using testing_support::OverlayWindow;

class TestSnackbarService : public QObject
{
    Q_OBJECT

    std::unique_ptr<OverlayWindow> _ui;
    // Declared before the service, which is built on it: members are destroyed in reverse order,
    // so the clock outlives the service even without cleanup.
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<SnackbarService> _snackbars;

    // The application's style, as start-up sets it.
    static SnackbarStyle appStyle()
    {
        SnackbarStyle style;
        style.textColor = Qt::white;
        style.background = QColor(0x30, 0x30, 0x30);
        style.margin = 16;
        // Square corners keep pixel (2, 2) inside the fill, where the colour check samples it.
        style.radius = 0;
        style.titleSize = 16;
        style.titleWeight = 800;
        style.messageSize = 14;
        style.messageWeight = 300;
        style.floating = true;
        style.position = Qt::BottomEdge;
        style.displayMs = 3000;
        // The tests expect a bar gone exactly at displayMs, so none of them adds this second to
        // its wait.
        style.animationMs = 1000;
        style.curve = QEasingCurve::OutCirc;
        return style;
    }

    QList<QWidget *> bars() const
    {
        // A widget released with deleteLater stays a child of its parent until its DeferredDelete
        // event is handled, and a test body does not return to the event loop by itself. Flushing
        // those events first keeps a dismissed bar out of the count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return _ui->host->findChildren<QWidget *>("snackbar");
    }

private slots:
    void init()
    {
        _ui = std::make_unique<OverlayWindow>();
        _clock = std::make_unique<FakeScheduler>();
        _snackbars = std::make_unique<SnackbarService>(*_clock);
        // Needed before anything is shown: a service with no window only warns and keeps no
        // message, as noWindowShowsNothing checks.
        _snackbars->attach(_ui->host);
        _snackbars->setStyle(appStyle());
    }

    void cleanup()
    {
        // The service goes first because it works with both the clock and the host widget, which
        // must still exist while it is destroyed.
        _snackbars.reset();
        _clock.reset();
        _ui.reset();
    }

    void showsTheMessageInTheStyleAndLeavesAfterItsTime()
    {
        _snackbars->showSnackbar("Mensaje copiado");
        QCOMPARE(_snackbars->currentMessage(), QString("Mensaje copiado"));
        QCOMPARE(bars().size(), 1);
        QWidget *bar = bars().first();
        QCOMPARE(bar->findChild<QLabel *>("snackbar-message")->text(), QString("Mensaje copiado"));
        // Without a title the label is absent, not present and empty.
        QVERIFY(!bar->findChild<QLabel *>("snackbar-title"));
        // Floating at the bottom, 16 from every edge, in #303030.
        QCOMPARE(bar->geometry().left(), 16);
        QCOMPARE(bar->width(), 600 - 32);
        // QRect::bottom() is top + height - 1, so a gap of 16 in a height of 800 gives 783.
        QCOMPARE(bar->geometry().bottom(), 800 - 16 - 1);
        QCOMPARE(bar->grab().toImage().pixelColor(2, 2), QColor(0x30, 0x30, 0x30));
        // The page around it stays usable.
        QCOMPARE(_ui->host->mask(), QRegion(bar->geometry()));
        QCOMPARE(_snackbars->style().displayMs, 3000);

        // 2999 ms and then 1 more pin the limit: still there just before 3000, gone exactly at it.
        _clock->advance(2999);
        QCOMPARE(_snackbars->currentMessage(), QString("Mensaje copiado"));
        _clock->advance(1);
        QCOMPARE(_snackbars->currentMessage(), QString());
        QVERIFY(bars().isEmpty());
        QVERIFY(_ui->host->isHidden());
    }

    void aNewSnackbarReplacesTheShownOne()
    {
        _snackbars->showSnackbar("Cita copiada", "Listo");
        // The first bar was due at 3000. Replaced at 2000, the second is due at 5000, so the check
        // at 3500 would find no message if the old timer still ran.
        _clock->advance(2000);
        _snackbars->showSnackbar("No se pudo guardar la nota");
        QCOMPARE(bars().size(), 1);
        QCOMPARE(bars().first()->findChild<QLabel *>("snackbar-message")->text(), QString("No se pudo guardar la nota"));
        // The first one's timer went with it: the new one has its full time.
        _clock->advance(1500);
        QCOMPARE(_snackbars->currentMessage(), QString("No se pudo guardar la nota"));
        _clock->advance(1500);
        QCOMPARE(_snackbars->currentMessage(), QString());
        QCOMPARE(_clock->pendingCount(), 0);
    }

    void durationComesFromTheCallerOrTheStyle_data()
    {
        QTest::addColumn<int>("styleMs");
        QTest::addColumn<int>("callerMs"); // -1: none given
        QTest::addColumn<int>("expected");
        QTest::newRow("style default") << 3000 << -1 << 3000;
        QTest::newRow("other style") << 1200 << -1 << 1200;
        QTest::newRow("caller's duration") << 3000 << 500 << 500;
        QTest::newRow("caller's longer duration") << 3000 << 8000 << 8000;
    }

    void durationComesFromTheCallerOrTheStyle()
    {
        QFETCH(int, styleMs);
        QFETCH(int, callerMs);
        QFETCH(int, expected);
        SnackbarStyle style = appStyle();
        style.displayMs = styleMs;
        _snackbars->setStyle(style);
        // The column is a plain int, so -1 stands for no duration and becomes nullopt here, which
        // makes the service use the style's time.
        _snackbars->showSnackbar("Guardado", {}, callerMs < 0 ? std::nullopt : std::optional<int>(callerMs));
        _clock->advance(expected - 1);
        QCOMPARE(_snackbars->currentMessage(), QString("Guardado"));
        _clock->advance(1);
        QCOMPARE(_snackbars->currentMessage(), QString());
    }

    void buttonRunsItsActionAndHides()
    {
        int pressed = 0;
        _snackbars->showSnackbar("Turno cancelado", "Agenda", std::nullopt, "Deshacer", [&] { ++pressed; });
        QWidget *bar = bars().first();
        QCOMPARE(bar->findChild<QLabel *>("snackbar-title")->text(), QString("Agenda"));
        auto *button = bar->findChild<QPushButton *>("snackbar-button");
        QCOMPARE(button->text(), QString("Deshacer"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(pressed, 1);
        QCOMPARE(_snackbars->currentMessage(), QString());
        // The style's 3000 ms timer had not run out when the button was clicked, so a count of
        // zero shows that the click cancelled it too.
        QCOMPARE(_clock->pendingCount(), 0);
    }

    // Server texts and names reach the bar as they are: tags shown, never applied.
    void textsShowAsTheyAre_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << QStringLiteral("<b>Martín</b> & <i>Sofía</i> no pudo reservar");
        QTest::newRow("line break after a tag") << QStringLiteral("Ana <Luz>\nSegunda línea");
    }

    void textsShowAsTheyAre()
    {
        QFETCH(QString, text);
        // The same text goes in as title and as message, so each row checks both labels.
        _snackbars->showSnackbar(text, text);
        QWidget *bar = bars().first();
        for (const char *name : {"snackbar-title", "snackbar-message"}) {
            auto *label = bar->findChild<QLabel *>(QString::fromLatin1(name));
            QVERIFY2(label, name);
            QCOMPARE(label->text(), text);
            // text() returns the source string even when a label renders it as rich text, so
            // comparing texts would not notice applied tags. The format must be checked as well,
            // since QLabel's default guesses it from the content.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    void verticalSwipeDismisses()
    {
        _snackbars->showSnackbar("Mensaje copiado");
        QWidget *bar = bars().first();
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(50, 10));
        // A drag 30 pixels down from the press. A move has no button of its own, hence NoButton,
        // while the held left one is in the buttons state. No release follows: the move alone must
        // dismiss the bar.
        QMouseEvent move(QEvent::MouseMove, QPointF(50, 40), bar->mapToGlobal(QPointF(50, 40)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
        QCOMPARE(_snackbars->currentMessage(), QString());
    }

    // A page's action bar at the bottom keeps its buttons reachable: the
    // snackbar rests above it while it shows, and goes back to the bottom
    // when the bar leaves (and up again when it comes back).
    void restsAboveAPagesActionBar()
    {
        QWidget *page = _ui->stack->currentWidget();
        auto *actions = new QWidget(page);
        actions->setGeometry(0, 700, 600, 100);
        auto *save = new QPushButton(QStringLiteral("Guardar"), actions);
        save->setGeometry(300, 20, 280, 48);
        actions->show();
        SnackbarService::keepClearOf(actions);

        _snackbars->showSnackbar(QStringLiteral("Se cortó la conexión. Seguí dictando: lo enviamos cuando vuelva."));
        QWidget *bar = bars().first();
        QCOMPARE(bar->geometry().bottom(), 700 - 16 - 1);
        QCOMPARE(bar->geometry().left(), 16);
        const QPoint onSave = save->mapTo(_ui->window.get(), save->rect().center());
        // childAt gives the widget found at that point of the window, so this fails if the
        // snackbar or its host covers the button.
        QCOMPARE(_ui->window->childAt(onSave), save);

        actions->hide();
        // The bar already shown has to move, from 683 down to 783, without another call to
        // showSnackbar.
        QCOMPARE(bar->geometry().bottom(), 800 - 16 - 1);
        actions->show();
        QCOMPARE(bar->geometry().bottom(), 700 - 16 - 1);
        // A bar that grows (a notice above its buttons) lifts the snackbar with it.
        actions->setGeometry(0, 640, 600, 160);
        QCOMPARE(bar->geometry().bottom(), 640 - 16 - 1);
        // The mask has to follow the bar to its new place, or the host would clip the part outside
        // the old region.
        QCOMPARE(_ui->host->mask(), QRegion(bar->geometry()));
    }

    void noWindowShowsNothing()
    {
        SnackbarService detached(*_clock);
        // Must be registered before the call that warns. QTest also fails the test if the expected
        // message never comes, so the warning itself is checked.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no window"));
        detached.showSnackbar("Hola");
        QCOMPARE(detached.currentMessage(), QString());
        QCOMPARE(_clock->pendingCount(), 0);
    }
};

// Widgets need a QApplication, which the guiless variant does not create.
QTEST_MAIN(TestSnackbarService)
#include "test_snackbar_service.moc"
