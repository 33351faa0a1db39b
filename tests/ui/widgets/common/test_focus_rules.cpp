#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/button_look.h"
#include "ui/widgets/common/tap_surface.h"

#include "support/app_services.h"
#include "support/geometry_check.h"
#include "support/person_walk.h"
#include "support/run_sync.h"
#include "support/running_program.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QTest>
#include <QToolButton>

using testing_support::AppServices;
using testing_support::PersonWalk;
using testing_support::RunningProgram;
using testing_support::start;

namespace {

// Presses Tab until the control named `name` has the focus; false when a
// whole round of the page did not reach it.
bool tabTo(PersonWalk &walk, const QString &name, int most = 60)
{
    // The name is tested before each press, so a control that already has the focus costs no Tab
    // at all.
    for (int i = 0; i < most; ++i) {
        if (walk.focusName() == name)
            return true;
        walk.key(Qt::Key_Tab);
    }
    // The loop ends on a press that it has not looked at yet, so the result is read once more.
    // With most = 3 the focus is examined after 0, 1 and 2 presses inside the loop and after the
    // third one here.
    return walk.focusName() == name;
}

// Where the focus may never be while the person works on a page.
bool onTheSidebar(const PersonWalk &walk)
{
    // The start button is tested by its own name, so it counts whether or not it sits inside the
    // sidebar widget.
    return walk.focusInside(QStringLiteral("desktop-sidebar"))
           || walk.focusName() == QStringLiteral("desktop-start-session");
}

} // namespace

// The keyboard stays where the person works, walked in the whole program
// against the stand-in's demo practice: a control that is disabled or
// rebuilt under the focus hands it to its page (and gets it back), a closed
// dialog hands it back to what opened it, and Esc closes a message dialog.
class TestFocusRules : public QObject
{
    Q_OBJECT

private slots:
    // Edits a patient, keeps the server's reply back to look at the focus in the middle of the
    // save, then lets the reply go and expects the focus on the save button again.
    void guardarKeepsTheFocusOnItsPageWhileSaving()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window());
        QVERIFY2(walk.click(QStringLiteral("desktop-nav-pacientes")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("patient-row-name")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("patient-datos-editar")), qPrintable(walk.why()));
        QVERIFY2(walk.click(QStringLiteral("patient-nombre")), qPrintable(walk.why()));
        QVERIFY(walk.type(QStringLiteral("a")));
        QVERIFY2(tabTo(walk, QStringLiteral("patient-save")), qPrintable(walk.describe()));

        // The stand-in holds the save until the test has looked at the page.
        static const QRegularExpression patientPath(QStringLiteral("^/api/app/pacientes/[^/]+$"));
        // The patient's id is not known here, so the path is taken from the requests the program
        // has already made. The pattern allows exactly one segment after pacientes/, so
        // /api/app/pacientes/7 matches while /api/app/pacientes and /api/app/pacientes/7/x do not.
        // With several matches the latest one wins.
        QByteArray path;
        for (const DevRequest &request : program.server().requests())
            if (request.method == "GET" && patientPath.match(QString::fromLatin1(request.path)).hasMatch())
                path = request.path;
        QVERIFY(!path.isEmpty());
        // The hold has to be in place before Space is pressed; otherwise the save could finish
        // before the saving state is seen. It goes by path, and the heldCount() check below
        // confirms that the save really used this one.
        program.server().faults().hold(path);
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return walk.shows(QStringLiteral("Guardando…")); }, QStringLiteral("saving")),
                 qPrintable(walk.why()));
        QVERIFY2(!onTheSidebar(walk), qPrintable(walk.describe()));
        // The label can change before the request reaches the server. Releasing earlier could find
        // nothing held, so the test first waits until exactly one request is waiting.
        QVERIFY(walk.waitFor([&] { return program.server().heldCount() == 1; }, QStringLiteral("the save sent")));
        program.server().releaseHeld();
        QVERIFY2(walk.waitFor([&] { return !walk.shows(QStringLiteral("Guardando…")); }, QStringLiteral("saved")),
                 qPrintable(walk.why()));
        // Polled, because the focus may come back a moment after the label has changed.
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("patient-save"); },
                              QStringLiteral("the focus back on Guardar")),
                 qPrintable(walk.why()));
        // Space presses Guardar again, never "Iniciar sesión".
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(!walk.find(QStringLiteral("dialog-3")), qPrintable(walk.describe()));
        QVERIFY2(!onTheSidebar(walk), qPrintable(walk.describe()));
    }

    // Focuses a day in the month view and opens it by keyboard, so that the focused widget itself
    // goes away, then checks that the focus landed on something else within the agenda.
    void aMonthDayTakenAwayUnderTheFocusLeavesItOnThePage()
    {
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window());
        QVERIFY(program.open(QStringLiteral("/agenda-view")));
        QVERIFY2(walk.waitFor(QStringLiteral("agenda-view-switch")), qPrintable(walk.why()));
        // The segment is found by its shown text or its accessible name, so it is also found when
        // it does not show the word. It stays null when neither matches, and the check after the
        // loop stops the test before the click.
        TapSurface *month = nullptr;
        for (auto *segment : walk.find(QStringLiteral("agenda-view-switch"))->findChildren<TapSurface *>())
            if (segment->shownText() == QStringLiteral("Mes") || segment->accessibleName() == QStringLiteral("Mes"))
                month = segment;
        QVERIFY(month);
        QVERIFY2(walk.click(month), qPrintable(walk.why()));
        QVERIFY2(walk.waitFor(QStringLiteral("agenda-month-cell")), qPrintable(walk.why()));
        QVERIFY2(tabTo(walk, QStringLiteral("agenda-month-cell")), qPrintable(walk.describe()));
        // Opening the day may delete the cell or merely hide it. QPointer turns null on deletion,
        // so the wait below can accept both cases, testing isNull() first so that a deleted cell
        // is not touched.
        const QPointer<QWidget> cell = walk.focusWidget();

        // Opening the day puts the month's cells away, the focused one with them.
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(walk.waitFor([&] { return cell.isNull() || !cell->isVisible(); }, QStringLiteral("the month put away")),
                 qPrintable(walk.why()));
        // There may be a moment with no focused widget after the cell goes, so the test waits for
        // one before asking where it is.
        QVERIFY2(walk.waitFor([&] { return walk.focusWidget() != nullptr; }, QStringLiteral("a focused control")),
                 qPrintable(walk.why()));
        QVERIFY2(walk.focusInside(QStringLiteral("agenda-view")), qPrintable(walk.describe()));
        QVERIFY2(!onTheSidebar(walk), qPrintable(walk.describe()));
        // Space presses what is on the agenda, never "Iniciar sesión".
        QVERIFY(walk.key(Qt::Key_Space));
        QVERIFY2(!walk.find(QStringLiteral("start-session-dialog")), qPrintable(walk.describe()));
    }

    void aClosedDialogGivesTheFocusBackAndEscClosesAMessage_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::newRow("Sesión cerrada automáticamente")
            << QStringLiteral("Sesión cerrada automáticamente") << QStringLiteral("Entendido");
        QTest::newRow("No se pudo completar") << QStringLiteral("No se pudo completar") << QStringLiteral("Entendido");
    }

    // Puts the focus on a known control, opens a one-button message over it and closes that with
    // Esc, then expects the focus and its ring on the same control.
    void aClosedDialogGivesTheFocusBackAndEscClosesAMessage()
    {
        QFETCH(QString, title);
        QFETCH(QString, button);
        RunningProgram program;
        QVERIFY(program.signIn());
        PersonWalk walk(program.window());
        QVERIFY(program.open(QStringLiteral("/agenda-view")));
        QVERIFY2(walk.waitFor(QStringLiteral("agenda-today")), qPrintable(walk.why()));
        QVERIFY2(tabTo(walk, QStringLiteral("agenda-today")), qPrintable(walk.describe()));

        // A message as the screens show them.
        core::DialogRequest request;
        request.title = title;
        request.description = QStringLiteral("La sesión con Ana se cerró a los 90 minutos.");
        request.mainButtonTitle = button;
        // The dialog is started without waiting for its answer, since the test itself must press
        // the key that closes it; answer->done is polled afterwards.
        auto answer = start(core::locator().get<core::DialogService>().showDialog(request));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        // No Tab has been pressed since the dialog opened, so the focus must have moved to its
        // button by itself.
        QCOMPARE(walk.focusName(), QStringLiteral("dialog-main"));
        QVERIFY(walk.shows(title));

        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY2(walk.waitFor([&] { return answer->done; }, QStringLiteral("the dialog's answer")),
                 qPrintable(walk.why()));
        // Esc answers as its only button does.
        QVERIFY(answer->value && *answer->value && answer->value->value().confirmed);
        QVERIFY2(walk.waitGone(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QCOMPARE(walk.focusName(), QStringLiteral("agenda-today"));
        // Having the focus is not enough: after a return from the keyboard the ring must be
        // visible too.
        QVERIFY(qobject_cast<TapSurface *>(walk.focusWidget())->showsFocusRing());
    }

    // A push or tool button built by anyone (a screen, the platform) takes
    // the theme's look and the kit's ring from Tab, and draws no platform
    // focus rectangle of its own: focused and unfocused, it looks the same
    // inside its box; the ring is around it.
    void everyPushAndToolButtonDrawsTheKitsRing_data()
    {
        QTest::addColumn<bool>("tool");
        QTest::addColumn<bool>("dark");
        // Two themes times two kinds of button give four rows.
        for (const bool dark : {false, true}) {
            QTest::addRow("push button, %s", dark ? "dark" : "light") << false << dark;
            QTest::addRow("tool button, %s", dark ? "dark" : "light") << true << dark;
        }
    }

    void everyPushAndToolButtonDrawsTheKitsRing()
    {
        QFETCH(bool, tool);
        QFETCH(bool, dark);
        // Declared before the window, so it is destroyed after it: the theme object outlives every
        // widget built here.
        testing_support::ScreenTheme theme(dark);
        QWidget window;
        window.setAutoFillBackground(true);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        // Gives the focus somewhere else to rest, so the button can be pictured unfocused and then
        // reached with a single Tab.
        auto *before = new QLineEdit;
        before->setObjectName(QStringLiteral("before"));
        column->addWidget(before);
        QAbstractButton *button = nullptr;
        if (tool) {
            auto *toolButton = new QToolButton;
            toolButton->setText(QStringLiteral("B"));
            button = toolButton;
        } else {
            button = new QPushButton(QStringLiteral("Entendido"));
        }
        button->setObjectName(QStringLiteral("plain"));
        // A QToolButton takes the focus from Tab only by default; StrongFocus also lets the click
        // at the end of this test give it.
        button->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(button, 0, Qt::AlignLeft);
        column->addStretch(1);
        testing_support::showScreen(&window, QSize(320, 200));
        PersonWalk walk(&window);
        QVERIFY2(walk.click(QStringLiteral("before")), qPrintable(walk.why()));
        // The grab covers just the button's own rectangle. A ring drawn around it stays out of the
        // picture, while a focus rectangle inside it would make the later comparison fail.
        const QImage resting = button->grab().toImage();
        QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("plain"));
        QTest::qWait(50);
        QVERIFY(ButtonLook::showsRing(button));
        QCOMPARE(button->grab().toImage(), resting);
        // The ring, 3 px left of the box, in the text colour.
        const QImage picture = window.grab().toImage();
        // The point is in window coordinates but the picture is in device pixels, hence the
        // multiplication. A button whose left edge is at 24 is sampled at 21, which is column 42
        // at a ratio of 2.
        const QColor ring = picture.pixelColor(button->mapTo(&window, QPoint(-3, button->height() / 2)) * picture.devicePixelRatio());
        const QColor text = AppPalette::current().text;
        // Lightness runs from 0 to 255 and is compared loosely, not as an exact colour: with text
        // at 30, a ring of up to 119 passes.
        QVERIFY2(qAbs(ring.lightness() - text.lightness()) < 90,
                 qPrintable(QStringLiteral("ring %1, text %2").arg(ring.name(), text.name())));
        // A click gives the focus without the ring.
        QVERIFY(walk.click(QStringLiteral("before")));
        // The field is clicked first to take the focus off the button, so this click has to give
        // it anew.
        QVERIFY(walk.click(QStringLiteral("plain")));
        QVERIFY(!ButtonLook::showsRing(button));
    }

    // The kit's buttons and the dialog service's draw the kit's ring for the
    // keyboard, in both themes (pictures: focus-ring-<theme>-page/-dialog).
    void buttonsDrawTheKitsRing_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Checks the ring on a page button reached by Tab, then on a dialog button opened over that
    // page, and finally that Esc declines and returns the focus to the page button.
    void buttonsDrawTheKitsRing()
    {
        QFETCH(bool, dark);
        testing_support::ScreenTheme theme(dark);
        AppServices app;
        // Builds the same two-button page whatever the path, and names it after the path.
        app.pages = [](const QString &path, const QVariant &) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(path);
            auto *column = new QVBoxLayout(page);
            column->setContentsMargins(24, 24, 24, 24);
            auto *cancel = new AppButton(AppButton::Params{.label = QStringLiteral("Cancelar"),
                                                           .onPressed = [] {},
                                                           .variant = AppButtonVariant::secondary});
            cancel->setObjectName(QStringLiteral("page-cancel"));
            column->addWidget(cancel, 0, Qt::AlignLeft);
            auto *button = new AppButton(AppButton::Params{.label = QStringLiteral("Guardar"), .onPressed = [] {}});
            button->setObjectName(QStringLiteral("page-save"));
            column->addWidget(button, 0, Qt::AlignLeft);
            column->addStretch(1);
            return page;
        };
        app.navigation->clearStackAndShow(QStringLiteral("/page"));
        app.window.resize(640, 420);
        app.show();
        PersonWalk walk(&app.window);
        // Cancelar is added before Guardar, so Tab reaches it first and one more Tab leads to
        // Guardar.
        QVERIFY2(tabTo(walk, QStringLiteral("page-cancel"), 5), qPrintable(walk.describe()));
        QVERIFY(walk.key(Qt::Key_Tab));
        QCOMPARE(walk.focusName(), QStringLiteral("page-save"));
        QVERIFY(walk.find<TapSurface>(QStringLiteral("page-save"))->showsFocusRing());
        QVERIFY(!testing_support::saveScreen(&app.window, QStringLiteral("focus-ring-%1-page").arg(theme.name())).isEmpty());

        core::DialogRequest request;
        request.title = QStringLiteral("¿Descartar los cambios?");
        request.description = QStringLiteral("Lo que escribiste en la nota se pierde.");
        request.mainButtonTitle = QStringLiteral("Descartar");
        request.secondaryButtonTitle = QStringLiteral("Cancelar");
        auto answer = start(app.dialogs->showDialog(request));
        QVERIFY2(walk.waitFor(QStringLiteral("dialog-main")), qPrintable(walk.why()));
        QVERIFY2(tabTo(walk, QStringLiteral("dialog-main"), 3), qPrintable(walk.describe()));
        auto *main = walk.find<QPushButton>(QStringLiteral("dialog-main"));
        QTest::qWait(300);
        // The ring: 2 px outside the button's box, in the dialog's text colour.
        QWidget *content = walk.find(QStringLiteral("dialog-basic-content"));
        QVERIFY(ButtonLook::showsRing(main));
        // Here the dialog's content is grabbed instead of the window, so the sampled point is
        // mapped to that widget and the expected colour comes from its palette.
        const QImage picture = content->grab().toImage();
        const QPoint beside = main->mapTo(content, QPoint(-3, main->height() / 2));
        const QColor ring = picture.pixelColor(beside * picture.devicePixelRatio());
        const QColor text = content->palette().color(QPalette::Text);
        QVERIFY2(qAbs(ring.lightness() - text.lightness()) < 90,
                 qPrintable(QStringLiteral("ring %1, text %2").arg(ring.name(), text.name())));
        QVERIFY(!testing_support::saveScreen(&app.window, QStringLiteral("focus-ring-%1-dialog").arg(theme.name())).isEmpty());

        // Esc is its cancel button.
        QVERIFY(walk.key(Qt::Key_Escape));
        QVERIFY(walk.waitFor([&] { return answer->done; }));
        // The answer arrives with a value but confirmed is false, whereas the one-button message
        // earlier reports true for the same key.
        QVERIFY(answer->value && *answer->value && !answer->value->value().confirmed);
        QVERIFY2(walk.waitFor([&] { return walk.focusName() == QStringLiteral("page-save"); },
                              QStringLiteral("the focus back on the page's button")),
                 qPrintable(walk.why()));
    }
};

// Creates the application object and runs the private slots. The .moc include after it is needed
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestFocusRules)
#include "test_focus_rules.moc"
