/*
 * Drives the desktop shell through a test window: the route, the kind of session and the window's
 * width decide whether the sidebar stands beside the page, and fake services feed its badges,
 * credits card and account row. A test that needs a window builds its own ShellWindow, shows a
 * route, acts by click, key or resize, and then reads widgets by their object names. Navigation
 * and dialogs run as tasks, so settle() or spinUntil() comes between an action and the check of
 * its result. A few tests call static helpers or a KeyHint directly and need no window.
 */
#include "support/run_sync.h"
#include "support/shell_window.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/window_size_context.h"
#include "ui/widgets/common/app_avatar.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/key_hint.h"
#include "ui/widgets/common/layout_host.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using testing_support::ShellWindow;
using testing_support::spinUntil;
using testing_support::start;

namespace {

// A leave guard's "no". Being a coroutine of its own, it lets the guard lambda stay an ordinary
// function that counts the call and returns this task, so the task holds nothing of the lambda's
// captures.
core::Task<bool> refuse()
{
    co_return false;
}

// A TextLine gives the text it displays, any other widget its accessible name. A null widget gives
// an empty string, so a missing one fails the comparison instead of crashing the test.
QString shownText(const QWidget *widget)
{
    if (auto *line = qobject_cast<const TextLine *>(widget))
        return line->displayText();
    return widget ? widget->accessibleName() : QString();
}

} // namespace

class TestDesktopShell : public QObject
{
    Q_OBJECT

    void click(ShellWindow &ui, const QString &name)
    {
        // A missing widget is reported by name. QVERIFY2 returns from click() alone, so the
        // calling test goes on to its own next check.
        QWidget *target = ui.find(name);
        QVERIFY2(target, qPrintable(name));
        // The click goes straight to this widget, without asking what lies over it; the popup test
        // goes through the window instead, where that matters.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        ShellWindow::settle();
    }

private slots:
    void initTestCase() { QCOMPARE(AppFonts::loadAll(), QStringList()); }

    // The rows sit on both sides of the two borders. The page gets what the sidebar leaves: 840 -
    // 248 is 592, 1199 - 248 is 951, and at 1200 the sidebar widens, so the page shrinks to 1200 -
    // 272, which is 928.
    void theSidebarFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<int>("sidebarWidth");
        QTest::addColumn<int>("pageWidth");
        QTest::newRow("839") << 839 << false << 0 << 839;
        QTest::newRow("840") << 840 << true << 248 << 592;
        QTest::newRow("1199") << 1199 << true << 248 << 951;
        QTest::newRow("1200") << 1200 << true << 272 << 928;
    }
    void theSidebarFollowsTheWindowWidth()
    {
        QFETCH(int, window);
        QFETCH(bool, sidebar);
        QFETCH(int, sidebarWidth);
        QFETCH(int, pageWidth);
        ShellWindow ui(window);
        ui.show(QStringLiteral("/today-view"));
        QCOMPARE(ui.shell->sidebarShown(), sidebar);
        QCOMPARE(ui.shell->sidebar()->isVisible(), sidebar);
        QCOMPARE(ui.shell->sidebarWidth(), sidebarWidth);
        // A hidden sidebar need not have been laid out, so its own width is compared only when it
        // shows; sidebarWidth() is 0 then.
        if (sidebar)
            QCOMPARE(ui.shell->sidebar()->width(), sidebarWidth);
        QWidget *page = ui.page();
        // The page learns the width of its own area, not the window's: at 840 it is told 592.
        // Screens that pick a layout by width alone would take that for a narrow window, so the
        // presence of the sidebar is told separately.
        QCOMPARE(DesktopShellScope::hasSidebarOf(page), sidebar);
        QCOMPARE(WindowSizeContext::mediaWidth(page), double(pageWidth));
        QCOMPARE(page->width(), pageWidth);
        QCOMPARE(page->mapTo(ui.shell.get(), QPoint(0, 0)).x(), sidebarWidth);
        QCOMPARE(page->height(), 800);
    }

    void routesOutsideTheShellNeverShowTheSidebar_data()
    {
        // The last row shows that the route is not enough: "/today-view" belongs to the shell, but
        // a patient's session gets no sidebar on it either.
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("patient");
        QTest::newRow("login") << "/login-view" << false;
        QTest::newRow("patient portal") << "/client-home-view" << false;
        QTest::newRow("patient session on a shell route") << "/today-view" << true;
    }
    void routesOutsideTheShellNeverShowTheSidebar()
    {
        QFETCH(QString, route);
        QFETCH(bool, patient);
        // 1400 is well past both width borders, so the width cannot be what keeps the sidebar
        // away.
        ShellWindow ui(1400, 800, patient);
        ui.show(route);
        QVERIFY(!ui.shell->sidebarShown());
        QVERIFY(!ui.shell->sidebar()->isVisible());
        // Nor are its contents made for them.
        QVERIFY(!ui.find(QStringLiteral("desktop-start-session")));
        QVERIFY(!DesktopShellScope::hasSidebarOf(ui.page()));
        QCOMPARE(ui.page()->width(), 1400);
        QCOMPARE(WindowSizeContext::mediaWidth(ui.page()), 1400.0);
        // Ctrl+K is a therapist's shortcut.
        ui.shell->model()->onKey(Qt::Key_K, Qt::ControlModifier, true);
        ShellWindow::settle();
        QVERIFY(!ui.shell->model()->searchOpen());
    }

    void thePageKeepsItsStateAcrossTheSidebarComingAndGoing()
    {
        ShellWindow ui(1200);
        ui.show(QStringLiteral("/agenda-view"));
        // A QPointer turns null if its widget is deleted, so a page that was thrown away and built
        // again cannot pass for the old one in the loop below.
        QPointer<QWidget> page = ui.page();
        auto *field = page->findChild<QLineEdit *>(QStringLiteral("page-field"));
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Ana"));
        // Position 1 in "Ana" is neither the start nor the end, so a field that was filled again
        // or had its cursor reset would show it.
        field->setCursorPosition(1);
        QPointer<QWidget> content = ui.shell->content();

        // From 1200, each step crosses the 840 border: away at 839, back at 1200, away at 600,
        // back at exactly 840.
        for (const int width : {839, 1200, 600, 840}) {
            ui.shell->resize(width, 800);
            ShellWindow::settle();
            QCOMPARE(ui.shell->sidebarShown(), width >= 840);
            QCOMPARE(ui.page(), page.data());
            QCOMPARE(ui.shell->content(), content.data());
            QCOMPARE(content->objectName(), QStringLiteral("desktop-shell-content"));
            QCOMPARE(field->text(), QStringLiteral("Ana"));
            QCOMPARE(field->cursorPosition(), 1);
        }
    }

    // The sidebar is made when it first shows, after the page beside it;
    // Tab still reaches its controls before the page's, as they read.
    void aSidebarMadeAfterItsPageComesFirstInTheFocusOrder()
    {
        ShellWindow ui(600);
        ui.show(QStringLiteral("/agenda-view"));
        QVERIFY(!ui.shell->sidebarShown());
        // Its contents are not there yet at 600; the resize to 1200 has them made after the page,
        // which is the order that would put them last in the focus chain if nothing moved them.
        QVERIFY(!ui.find(QStringLiteral("desktop-start-session")));

        ui.shell->resize(1200, 800);
        ShellWindow::settle();
        QVERIFY(ui.shell->sidebarShown());
        QWidget *start = ui.find(QStringLiteral("desktop-start-session"));
        QVERIFY(start);
        QWidget *field = ui.page()->findChild<QWidget *>(QStringLiteral("page-field"));
        QVERIFY(field);
        QStringList order;
        // The focus chain is a ring, so the walk ends when it comes back to the shell. Only the
        // two widgets of interest are noted, whatever else stands between them.
        for (QWidget *widget = ui.shell->nextInFocusChain(); widget != ui.shell.get();
             widget = widget->nextInFocusChain()) {
            if (widget == start || widget == field)
                order << widget->objectName();
        }
        QCOMPARE(order, (QStringList{QStringLiteral("desktop-start-session"), QStringLiteral("page-field")}));

        // And Tab moves through them in that order.
        start->setFocus();
        QVERIFY(start->hasFocus());
        // The limit of 40 presses ends the loop if the field is never reached. The focused widget
        // is asked for again on each round because every Tab moves it.
        for (int presses = 0; presses < 40 && !field->hasFocus(); ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(field->hasFocus());
    }

    void screensSwitchTheirLayoutWithTheSidebarAndKeepBoth()
    {
        ShellWindow ui(1200);
        // The counters tell a view that was kept from one that was built again, which the object
        // names alone could not.
        int compactBuilt = 0;
        int desktopBuilt = 0;
        ui.navigation.setPageFactory([&](const QString &path, const QVariant &) -> QWidget * {
            // The host takes a builder for each layout rather than finished views: it calls one
            // when its layout is first needed and keeps the result for later.
            auto *host = new LayoutHost(
                [&compactBuilt] {
                    ++compactBuilt;
                    auto *view = new QLineEdit;
                    view->setObjectName(QStringLiteral("compact-view"));
                    return view;
                },
                [&desktopBuilt] {
                    ++desktopBuilt;
                    auto *view = new QLineEdit;
                    view->setObjectName(QStringLiteral("desktop-view"));
                    return view;
                });
            host->setObjectName(path);
            return host;
        });
        ui.show(QStringLiteral("/patients-view"));
        auto *host = qobject_cast<LayoutHost *>(ui.page());
        QVERIFY(host);
        QVERIFY(host->showsDesktop());
        QCOMPARE(desktopBuilt, 1);
        QCOMPARE(compactBuilt, 0);
        auto *desktop = qobject_cast<QLineEdit *>(host->desktopView());
        // Text typed by nobody else: finding it again after the trip through the compact layout
        // proves that the view survived.
        desktop->setText(QStringLiteral("borrador"));

        ui.shell->resize(839, 800);
        ShellWindow::settle();
        QVERIFY(!host->showsDesktop());
        QCOMPARE(host->currentView()->objectName(), QStringLiteral("compact-view"));
        ui.shell->resize(1000, 800);
        ShellWindow::settle();
        QVERIFY(host->showsDesktop());
        // After 1200, 839 and 1000 the desktop view is the same object with its text, and each
        // builder has run exactly once.
        QCOMPARE(host->desktopView(), desktop);
        QCOMPARE(desktop->text(), QStringLiteral("borrador"));
        QCOMPARE(desktopBuilt, 1);
        QCOMPARE(compactBuilt, 1);
    }

    void onTheApplicationsRouteTrackingTheShellAndItsPagesAgree()
    {
        // Here the window uses its tracked routes, which is also where the leave guard further
        // down is registered.
        ShellWindow ui(1200, 800, false, ShellWindow::Routes::tracked);
        int compactBuilt = 0;
        int desktopBuilt = 0;
        ui.navigation.setPageFactory([&](const QString &path, const QVariant &) -> QWidget * {
            auto *host = new LayoutHost([&compactBuilt] { ++compactBuilt; return new QWidget; },
                                        [&desktopBuilt] { ++desktopBuilt; return new QWidget; });
            host->setObjectName(path);
            return host;
        });
        ui.show(QStringLiteral("/login-view"));
        // The login route is outside the shell: no sidebar even at 1200, so this page builds its
        // compact layout. That 1 must stay unchanged when the agenda's page is built below.
        QCOMPARE(compactBuilt, 1);
        // The tracking tells the shell a turn later; the page still starts in
        // its desktop layout, and only that one is built.
        ui.show(QStringLiteral("/agenda-view"));
        QVERIFY(ui.shell->sidebarShown());
        QCOMPARE(desktopBuilt, 1);
        QCOMPARE(compactBuilt, 1);
        QVERIFY(qobject_cast<LayoutHost *>(ui.page())->showsDesktop());

        // An editor with unsaved changes keeps the therapist on it.
        start(ui.navigation.navigateTo(QStringLiteral("/turno-detalle-view")));
        ShellWindow::settle();
        // Counts the guard's calls; it must go up once for the refused click and stay there after
        // the guard is removed.
        int asked = 0;
        // The guard is asked before the stack changes. What addLeaveGuard() returns takes it out
        // again when called.
        const auto remove = ui.tracking->addLeaveGuard([&asked]() -> core::Task<bool> {
            ++asked;
            return refuse();
        });
        click(ui, QStringLiteral("desktop-nav-chat"));
        QVERIFY(spinUntil([&] { return asked == 1; }));
        ShellWindow::settle();
        // Refusing leaves the whole stack as it was, not just the top page.
        QCOMPARE(ui.navigation.pageStack(), (QStringList{"/agenda-view", "/turno-detalle-view"}));
        remove();
        click(ui, QStringLiteral("desktop-nav-chat"));
        QVERIFY(spinUntil([&] { return ui.navigation.currentRoute() == QStringLiteral("/chat-view"); }));
        QCOMPARE(asked, 1);

        // A dialog counts as a popup: the scrim comes, Ctrl+K waits.
        auto dialog = start(ui.dialogs.showDialog(
            core::DialogRequest{QStringLiteral("Aviso"), {}, QStringLiteral("Entendido"), {}, {}, true, 0, {}}));
        ShellWindow::settle();
        QVERIFY(ui.shell->model()->hasPopupOnTop());
        QVERIFY(ui.find(QStringLiteral("desktop-sidebar-scrim"))->isVisible());
        // The false result says that the key was not taken; with a popup on top the palette must
        // not open over it.
        QVERIFY(!ui.shell->model()->onKey(Qt::Key_K, Qt::ControlModifier, true));
        // With a dialog open, back() closes the dialog and leaves the page below; the dialog's
        // task is then done.
        ui.navigation.back();
        QVERIFY(spinUntil([&] { return dialog->done; }));
        ShellWindow::settle();
        QVERIFY(!ui.find(QStringLiteral("desktop-sidebar-scrim"))->isVisible());
    }

    void badgesShowCountsAndCapAtNinetyNine()
    {
        ShellWindow ui(1200);
        ui.show(QStringLiteral("/today-view"));
        // The badges exist even with nothing to count and are merely hidden, so the pointers stay
        // good while the counts change below.
        auto *requests = ui.find(QStringLiteral("desktop-nav-solicitudes-badge"));
        auto *chat = ui.find(QStringLiteral("desktop-nav-chat-badge"));
        QVERIFY(requests && chat);
        QVERIFY(!requests->isVisible());
        QVERIFY(!chat->isVisible());

        ui.services.setPending(7);
        ui.services.setUnread(150);
        ShellWindow::settle();
        QVERIFY(requests->isVisible());
        QCOMPARE(requests->accessibleName(), QStringLiteral("7"));
        // The height is fixed at 22 and the width is at least that, so a single digit is never
        // narrower than it is tall; longer texts such as "99+" may widen it.
        QCOMPARE(requests->height(), 22);
        QVERIFY(requests->width() >= 22);
        QCOMPARE(chat->accessibleName(), QStringLiteral("99+"));

        ui.services.setUnread(0);
        ShellWindow::settle();
        QVERIFY(!chat->isVisible());
        QVERIFY(ui.find(QStringLiteral("desktop-nav-comunidad-pronto")));
    }

    void countLabels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("label");
        // 99 is the last count shown in full and 100 the first that is capped; 1 and 150 stand for
        // the two ranges.
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
        QTest::newRow("150") << 150 << "99+";
    }
    void countLabels()
    {
        QFETCH(int, count);
        QFETCH(QString, label);
        QCOMPARE(DesktopShell::countLabel(count), label);
    }

    // Where back leads from a sidebar page left alone on a narrow window:
    // the tab the compact screens reach it from; nowhere for the tab screens,
    // the agenda (it has the tab bar) and routes outside the shell.
    void compactExits_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("exit");
        QTest::newRow("templates") << "/plantillas-nota-view" << "/more-view";
        QTest::newRow("template editor") << "/plantilla-nota-editor-view" << "/more-view";
        QTest::newRow("frameworks") << "/marcos-terapeuticos-view" << "/more-view";
        QTest::newRow("intake forms") << "/formularios-admision-view" << "/more-view";
        QTest::newRow("bookings and payments") << "/configuraciones-view" << "/more-view";
        QTest::newRow("notifications") << "/notificaciones-view" << "/more-view";
        QTest::newRow("invite colleagues") << "/invitar-colegas-view" << "/more-view";
        QTest::newRow("credits") << "/mi-suscripcion-view" << "/more-view";
        QTest::newRow("requests") << "/booking-request-view" << "/today-view";
        QTest::newRow("today") << "/today-view" << "";
        QTest::newRow("patients") << "/patients-view" << "";
        QTest::newRow("agenda") << "/agenda-view" << "";
        QTest::newRow("chat") << "/chat-view" << "";
        QTest::newRow("community") << "/comunidad-view" << "";
        QTest::newRow("more") << "/more-view" << "";
        // A route the therapist opens over another page gives no exit either, although it is none
        // of the tab screens.
        QTest::newRow("recording") << "/session-recording-view" << "";
        QTest::newRow("outside the shell") << "/login-view" << "";
    }
    void compactExits()
    {
        QFETCH(QString, route);
        QFETCH(QString, exit);
        // An empty exit means there is none. A null and an empty QString compare equal, so either
        // form passes.
        QCOMPARE(DesktopShell::compactExit(route), exit);
    }

    void theCurrentSectionIsSelected()
    {
        ShellWindow ui(1200);
        ui.show(QStringLiteral("/patients-view"));
        // The note goes on top of the patients' page, so the stack and not the top route alone is
        // what lights "Pacientes" below.
        start(ui.navigation.navigateTo(QStringLiteral("/session-note-view")));
        ShellWindow::settle();
        auto *patients = ui.find<TapSurface>(QStringLiteral("desktop-nav-pacientes"));
        auto *today = ui.find<TapSurface>(QStringLiteral("desktop-nav-hoy"));
        QCOMPARE(patients->accessibleChecked(), std::optional<bool>(true));
        QCOMPARE(today->accessibleChecked(), std::optional<bool>(false));
        QCOMPARE(patients->accessibleName(), QStringLiteral("Pacientes"));

        ui.show(QStringLiteral("/idioma-view"));
        QCOMPARE(ui.find<TapSurface>(QStringLiteral("desktop-nav-cuenta"))->accessibleChecked(),
                 std::optional<bool>(true));
        QCOMPARE(ui.find<TapSurface>(QStringLiteral("desktop-nav-pacientes"))->accessibleChecked(),
                 std::optional<bool>(false));
        // The avatar changes its tone with the row: surface while "Tu cuenta" is lit, primary
        // otherwise, as the credits test sees on "/today-view".
        QCOMPARE(ui.find<AppAvatar>(QStringLiteral("desktop-account-avatar"))->params().tone, AppAvatarTone::surface);
    }

    void clickingASectionShowsItsRootAlone()
    {
        ShellWindow ui(1200);
        ui.show(QStringLiteral("/agenda-view"));
        // A second page on the agenda gives the click something to leave; from the root alone the
        // section would do nothing.
        start(ui.navigation.navigateTo(QStringLiteral("/turno-detalle-view")));
        ShellWindow::settle();
        click(ui, QStringLiteral("desktop-nav-agenda"));
        QVERIFY(spinUntil([&] { return ui.navigation.pageStack() == QStringList{"/agenda-view"}; }));
        // Going back to the section's own root drops the page above it, so the guard is asked
        // once, as for any other way of leaving.
        QCOMPARE(ui.guarded->asked, 1);

        // Alone on its root: nothing to do, no guard asked.
        click(ui, QStringLiteral("desktop-nav-agenda"));
        QCOMPARE(ui.guarded->asked, 1);

        click(ui, QStringLiteral("desktop-nav-chat"));
        // The next click waits until this route has arrived; a section is judged against the stack
        // as it stands when clicked.
        QVERIFY(spinUntil([&] { return ui.navigation.currentRoute() == QStringLiteral("/chat-view"); }));
        click(ui, QStringLiteral("desktop-nav-creditos"));
        QVERIFY(spinUntil([&] { return ui.navigation.currentRoute() == QStringLiteral("/mi-suscripcion-view"); }));
        click(ui, QStringLiteral("desktop-nav-cuenta"));
        QVERIFY(spinUntil([&] { return ui.navigation.currentRoute() == QStringLiteral("/more-view"); }));
    }

    void anEditorThatRefusesToBeLeftKeepsItsPage()
    {
        ShellWindow ui(1200);
        ui.show(QStringLiteral("/formularios-admision-view"));
        start(ui.navigation.navigateTo(QStringLiteral("/formulario-admision-editor-view")));
        ShellWindow::settle();
        // From here the guard says no: it is asked once and both pages stay, although "Hoy" is
        // another section.
        ui.guarded->mayLeave = false;
        click(ui, QStringLiteral("desktop-nav-hoy"));
        QCOMPARE(ui.guarded->asked, 1);
        QCOMPARE(ui.navigation.pageStack(),
                 (QStringList{"/formularios-admision-view", "/formulario-admision-editor-view"}));
    }

    void aPopupDimsTheSidebarAndBlocksItsClicks()
    {
        ShellWindow ui(1200);
        ui.show(QStringLiteral("/today-view"));
        // The scrim is there before any popup, hidden and with progress 0; a progress of 1 means
        // fully dimmed.
        auto *scrim = ui.find(QStringLiteral("desktop-sidebar-scrim"));
        QVERIFY(scrim);
        QVERIFY(!scrim->isVisible());
        QCOMPARE(ui.shell->scrimProgress(), 0.0);

        auto dialog = start(ui.dialogs.showDialog(
            core::DialogRequest{QStringLiteral("¿Descartar cambios?"), {}, QStringLiteral("Descartar"), {}, {}, true, 0, {}}));
        ShellWindow::settle();
        QVERIFY(scrim->isVisible());
        QCOMPARE(scrim->geometry(), ui.shell->sidebar()->geometry());
        QCOMPARE(ui.shell->scrimProgress(), 1.0);
        // The dialog's own barrier covers the page area only.
        auto *barrier = ui.host->findChild<QWidget *>(QStringLiteral("overlay-scrim"));
        QVERIFY(barrier);
        // 272 is the sidebar's width at 1200: the dialog's barrier begins where the sidebar ends,
        // so the sidebar is dimmed by its own scrim and not twice.
        QCOMPARE(barrier->mapTo(ui.shell.get(), QPoint(0, 0)).x(), 272);

        // A click on a section under the scrim does nothing.
        auto *chat = ui.find(QStringLiteral("desktop-nav-chat"));
        // Worked out once in the shell's coordinates and used twice: the same point must do
        // nothing under the scrim and open the chat once it is gone.
        const QPoint inChat = chat->mapTo(ui.shell.get(), chat->rect().center());
        QCOMPARE(ui.shell->childAt(inChat), scrim);
        // Sent to the window rather than to the chat item, so Qt looks up the widget under the
        // point and the scrim can catch the click.
        QTest::mouseClick(ui.shell->windowHandle(), Qt::LeftButton, {}, inChat);
        ShellWindow::settle();
        QCOMPARE(ui.navigation.currentRoute(), QStringLiteral("/today-view"));

        ui.navigation.back();
        QVERIFY(spinUntil([&] { return dialog->done; }));
        ShellWindow::settle();
        QVERIFY(!scrim->isVisible());
        QCOMPARE(ui.shell->scrimProgress(), 0.0);
        QTest::mouseClick(ui.shell->windowHandle(), Qt::LeftButton, {}, inChat);
        QVERIFY(spinUntil([&] { return ui.navigation.currentRoute() == QStringLiteral("/chat-view"); }));
    }

    void theCreditsCardShowsTheBalanceAndTheShareUsed()
    {
        ShellWindow ui(1200);
        // Empty optionals stand for services that have nothing to give: the card and the account
        // row must fall back to their placeholder texts.
        ui.services.credits.reset();
        ui.services.profile.reset();
        ui.show(QStringLiteral("/today-view"));
        // Showing the sidebar asks for each of the two once; waiting for both makes sure the
        // placeholders are the final state and not one seen before the answers.
        QVERIFY(spinUntil([&] { return ui.services.creditsRequests == 1 && ui.services.profileRequests == 1; }));
        ShellWindow::settle();
        QCOMPARE(shownText(ui.find(QStringLiteral("desktop-credits-balance"))), QStringLiteral("—"));
        QCOMPARE(shownText(ui.find(QStringLiteral("desktop-credits-caption"))), QStringLiteral("Ver mis créditos"));
        // A failed profile: "Tu cuenta" twice and "—" in the avatar.
        QCOMPARE(shownText(ui.find(QStringLiteral("desktop-account-name"))), QStringLiteral("Tu cuenta"));
        QCOMPARE(ui.find<AppAvatar>(QStringLiteral("desktop-account-avatar"))->params().initials, QStringLiteral("—"));
        QCOMPARE(ui.find<AppAvatar>(QStringLiteral("desktop-account-avatar"))->params().tone, AppAvatarTone::primary);

        // 7 of 10 gives the 70 % in the caption, and 1234.5 is written the Spanish way, with a
        // point for thousands and a comma for decimals: "1.234,5".
        ui.services.credits = ShellCredits{1234.5, 7, 10};
        // The title does not count for the initials: "Lic. Ana" and "Gómez" give "AG", while the
        // name is shown in full.
        ui.services.profile = ShellProfile{QStringLiteral("Lic. Ana"), QStringLiteral("Gómez"), {}};
        // Changing the fakes alone tells the shell nothing. Leaving for a route without the
        // sidebar and coming back makes it load the values again.
        ui.show(QStringLiteral("/login-view"));
        ui.show(QStringLiteral("/today-view"));
        QVERIFY(spinUntil([&] { return ui.shell->model()->creditBalance().has_value(); }));
        ShellWindow::settle();
        QCOMPARE(shownText(ui.find(QStringLiteral("desktop-credits-balance"))), QStringLiteral("1.234,5 disponibles"));
        QCOMPARE(shownText(ui.find(QStringLiteral("desktop-credits-caption"))),
                 QStringLiteral("70 % consumido del último pack"));
        QCOMPARE(shownText(ui.find(QStringLiteral("desktop-account-name"))), QStringLiteral("Lic. Ana Gómez"));
        QCOMPARE(ui.find<AppAvatar>(QStringLiteral("desktop-account-avatar"))->params().initials, QStringLiteral("AG"));
    }

    void theSearchFieldAndCtrlKOpenThePalette()
    {
        ShellWindow ui(839);
        int palettes = 0;
        ui.dialogs.registerCustomDialogBuilders(
            {{DesktopShellModel::kSearchPaletteDialogType,
              [&palettes](const core::DialogRequest &, core::DialogCompleter) -> QWidget * {
                  ++palettes;
                  auto *palette = new QWidget;
                  palette->setFixedSize(300, 200);
                  return palette;
              }}});
        ui.show(QStringLiteral("/today-view"));
        // No sidebar at 839, yet Ctrl+K works on a shell route.
        QVERIFY(!ui.shell->sidebarShown());
        // The key starts in the page's text field, as it would while the therapist is writing, and
        // still has to reach the shell.
        QTest::keyClick(ui.page()->findChild<QLineEdit *>(), Qt::Key_K, Qt::ControlModifier);
        ShellWindow::settle();
        QCOMPARE(palettes, 1);
        ui.host->closeTop();
        // The model has to see the palette closed before the search is opened a second time, this
        // time by the field.
        QVERIFY(spinUntil([&] { return !ui.shell->model()->searchOpen(); }));

        ui.shell->resize(1200, 800);
        ShellWindow::settle();
        auto *search = ui.find(QStringLiteral("desktop-search"));
        QCOMPARE(search->accessibleName(), QStringLiteral("Buscar paciente"));
        QCOMPARE(search->height(), 40);
        QVERIFY(search->findChild<KeyHint *>());
        QCOMPARE(search->findChild<KeyHint *>()->params().keys, (QStringList{"Ctrl", "K"}));
        click(ui, QStringLiteral("desktop-search"));
        QCOMPARE(palettes, 2);
    }

    void theStartButtonStartsASession()
    {
        ShellWindow ui(1200);
        ui.show(QStringLiteral("/today-view"));
        auto *button = ui.find<AppButton>(QStringLiteral("desktop-start-session"));
        QVERIFY(button);
        QCOMPARE(button->params().label, QStringLiteral("Iniciar sesión"));
        QCOMPARE(button->height(), 44);
        // The sidebar's 272 less 28 of side padding leaves 244, the same width the section items
        // have below.
        QCOMPARE(button->width(), 272 - 28);
        click(ui, QStringLiteral("desktop-start-session"));
        QVERIFY(spinUntil([&] { return ui.services.sessionStarts == 1; }));
    }

    void navigationItemsHaveTheirSizes()
    {
        ShellWindow ui(1200);
        ui.show(QStringLiteral("/today-view"));
        auto *item = ui.find(QStringLiteral("desktop-nav-marcos"));
        QCOMPARE(item->height(), 38);
        QCOMPARE(item->width(), 272 - 28);
        auto *next = ui.find(QStringLiteral("desktop-nav-formularios"));
        // QRect's bottom() is the last row inside the item, one less than top plus height, hence
        // the extra 1. An item at 100 with a height of 38 has its bottom at 137; a next item at
        // 140 leaves 140 - 137 - 1, which is 2. Both must share a parent for the positions to
        // compare.
        QCOMPARE(next->y() - item->geometry().bottom() - 1, 2);
        // At least one tap surface for each of the 14 sections; the sidebar may hold others, so
        // the count is a lower bound.
        QCOMPARE(ui.find(QStringLiteral("desktop-sidebar"))->findChildren<TapSurface *>().size() >= 14, true);
    }

    void keyHintsDrawKeycaps()
    {
        // primary() puts "Ctrl" before the given key, and the accessible name reads the keys and
        // then the label.
        KeyHint hint(KeyHint::primary(QStringLiteral("K"), QStringLiteral("buscar")));
        QCOMPARE(hint.params().keys, (QStringList{"Ctrl", "K"}));
        QCOMPARE(hint.accessibleName(), QStringLiteral("Ctrl K buscar"));
        // 1 + 1 + 16 + 0 + 2: border, padding, caption line, padding, thick bottom edge.
        QCOMPARE(KeyHint::keycapSize(QStringLiteral("K")).height(), 20.0);
        // The two keycaps with a gap of 4 between them; the whole hint has to be wider than that
        // because the label follows.
        const double caps = KeyHint::keycapSize(QStringLiteral("Ctrl")).width() + 4 + KeyHint::keycapSize(QStringLiteral("K")).width();
        QVERIFY(hint.sizeHint().width() > caps + 2);
        KeyHint bare({{QStringLiteral("Esc")}, {}});
        // With one key and no label the hint is just its keycap, rounded up to a whole pixel so
        // that its edge is not cut.
        QCOMPARE(bare.sizeHint().width(), int(std::ceil(KeyHint::keycapSize(QStringLiteral("Esc")).width())));
    }
};

// Real widgets, focus and key events are used here, so the test needs the full widget application.
QTEST_MAIN(TestDesktopShell)
#include "test_desktop_shell.moc"
