/*
 * Checks the service that follows the open pages and popups and asks leave guards before a page
 * goes. init connects it to a navigation service before the first page opens, because it knows
 * only what it has observed. Its page names are up to date right after a push, while the changed
 * signal comes once in a later turn, which settle() runs. The later tests register guards with or
 * without an owner, then remove pages directly or through confirmLeave, confirmBack and leavePage,
 * and compare who was asked with what stayed open.
 */
#include "services/shell/current_route_service.h"

#include "core/completion.h"
#include "core/dialog_service.h"
#include "support/overlay_window.h"
#include "support/run_sync.h"

#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

using testing_support::OverlayWindow;
using testing_support::runSync;
using testing_support::spinUntil;
using testing_support::start;

namespace {
// Runs one turn of the event loop. processEvents leaves deleteLater requests alone when no outer
// loop is running, so they are sent separately; otherwise removed pages and the guard owners
// inside them would linger.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A guard that answers `answer` and writes down that it was asked.
CurrentRouteService::LeaveGuard guard(QStringList *asked, QString name, bool answer)
{
    // The outer lambda is no coroutine, so the name is noted at the moment of the call. The inner
    // one takes the answer as a parameter because a coroutine copies its parameters into its frame
    // but not its lambda's captures, which may be gone when it resumes.
    return [asked, name, answer]() -> core::Task<bool> {
        asked->append(name);
        return [](bool value) -> core::Task<bool> { co_return value; }(answer);
    };
}
} // namespace

class TestCurrentRouteService : public QObject
{
    Q_OBJECT

    std::unique_ptr<QStackedWidget> _stack;
    // Members are destroyed in reverse order, so the observer goes before the navigation, and the
    // navigation before the widget it is attached to.
    std::unique_ptr<core::NavigationService> _navigation;
    std::unique_ptr<CurrentRouteService> _routes;

    // Also called by a test that needs pages opened before anything observes them, which is why it
    // is separate from init.
    void openNavigation()
    {
        _stack = std::make_unique<QStackedWidget>();
        _navigation = std::make_unique<core::NavigationService>();
        // A blank widget serves for each route, since these tests care about names, order and
        // ownership, not content.
        _navigation->setPageFactory([](const QString &, const QVariant &) { return new QWidget; });
        _navigation->attach(_stack.get());
    }

private slots:
    void init()
    {
        openNavigation();
        _routes = std::make_unique<CurrentRouteService>();
        // Must come before the first page is shown, or "/startup-view" would be missing from the
        // service's stack.
        _routes->observe(*_navigation);
        _navigation->clearStackAndShow("/startup-view");
        settle();
    }

    void cleanup()
    {
        // The service goes first because it observes the navigation, which in turn works on the
        // stack widget. settle() then carries out deletions that were put off, so nothing reaches
        // into the next test.
        _routes.reset();
        _navigation.reset();
        _stack.reset();
        settle();
    }

    void followsPushesPopsAndReplacements()
    {
        QCOMPARE(_routes->stack(), QStringList{"/startup-view"});
        start(_navigation->replaceWith("/today-view"));
        start(_navigation->navigateTo("/agenda-view"));
        start(_navigation->navigateTo("/session-note-view"));
        // Read without settling: the names must be right as soon as the calls return.
        // "/startup-view" is gone because it was replaced, not covered.
        QCOMPARE(_routes->stack(), QStringList({"/today-view", "/agenda-view", "/session-note-view"}));
        QCOMPARE(_routes->current(), QStringLiteral("/session-note-view"));

        // A page replaced by a page keeps its place.
        start(_navigation->replaceWith("/chat-thread-view"));
        QCOMPARE(_routes->stack(), QStringList({"/today-view", "/agenda-view", "/chat-thread-view"}));
        _navigation->back();
        QCOMPARE(_routes->stack(), QStringList({"/today-view", "/agenda-view"}));

        // Clearing the stack leaves the new page alone, whatever the names.
        _navigation->clearStackAndShow("/agenda-view");
        QCOMPARE(_routes->stack(), QStringList{"/agenda-view"});
        QCOMPARE(_routes->current(), QStringLiteral("/agenda-view"));
    }

    void aDialogCountsAsAPopupAndLeavesTheCurrentPage()
    {
        // A dialog needs an overlay host, so this test uses its own window and service in place of
        // those from init.
        OverlayWindow window;
        CurrentRouteService routes;
        routes.observe(window.navigation);
        window.navigation.clearStackAndShow("/agenda-view");
        settle();
        core::DialogService dialogs(window.host);
        QSignalSpy changed(&routes, &CurrentRouteService::changed);

        core::DialogRequest request;
        request.title = QStringLiteral("¿Cancelar el turno?");
        auto answer = start(dialogs.showDialog(request));
        QCOMPARE(routes.current(), QStringLiteral("/agenda-view"));
        // The count is right at once, but the signal is put off to a later turn, hence the wait
        // below.
        QCOMPARE(routes.popupCount(), 1);
        QVERIFY(spinUntil([&] { return changed.count() == 1; }));

        // Back closes the popup on top and not the page beneath it, so "/agenda-view" is still
        // there at the end.
        QVERIFY(window.navigation.back());
        QVERIFY(spinUntil([&] { return answer->done; }));
        QCOMPARE(routes.popupCount(), 0);
        QVERIFY(spinUntil([&] { return changed.count() == 2; }));
        QCOMPARE(routes.stack(), QStringList{"/agenda-view"});
    }

    void whatWasOpenBeforeObservingChangesNothing()
    {
        // Pages and a popup opened before the service listened.
        openNavigation();
        _navigation->clearStackAndShow("/today-view");
        start(_navigation->navigateTo("/agenda-view"));
        const int popup = _navigation->pushPopup("dialog:7", [] {});
        CurrentRouteService routes;
        routes.observe(*_navigation);
        QSignalSpy changed(&routes, &CurrentRouteService::changed);

        // The service never saw this popup open, so its closing must not take the count from 0 to
        // -1.
        _navigation->popPopup(popup);
        // This uncovers "/today-view", which the service does not know either. Its stack stays
        // empty and no signal is sent.
        _navigation->back();
        settle();
        QCOMPARE(routes.popupCount(), 0);
        QVERIFY(routes.stack().isEmpty());
        QCOMPARE(changed.count(), 0);
    }

    void manyChangesInOneTurnNotifyOnceAfterThem()
    {
        QSignalSpy changed(_routes.get(), &CurrentRouteService::changed);
        start(_navigation->navigateTo("/patients-view"));
        start(_navigation->navigateTo("/patient-detail-view"));
        // Two pushes have happened but the signal is still pending; settle() then delivers one for
        // both.
        QCOMPARE(changed.count(), 0);
        settle();
        QCOMPARE(changed.count(), 1);

        // A clear-and-show over three pages and a popup: one notification.
        _navigation->pushPopup("sheet:0", [] {});
        _navigation->clearStackAndShow("/today-view");
        settle();
        // Two in total: one for the pushes above and one for the whole clearing, although it
        // removed three pages and a popup.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(_routes->stack(), QStringList{"/today-view"});
        QCOMPARE(_routes->popupCount(), 0);
    }

    void anUnnamedPageIsLeftOutOfTheStack()
    {
        start(_navigation->navigateTo("/patients-view"));
        start(_navigation->navigateTo(QString()));
        // The unnamed page is on top on screen, yet the current name remains that of the last
        // named page.
        QCOMPARE(_routes->stack(), QStringList({"/startup-view", "/patients-view"}));
        QCOMPARE(_routes->current(), QStringLiteral("/patients-view"));
    }

    void theNewestGuardIsAskedFirstAndARefusalEndsTheRound()
    {
        QStringList asked;
        _routes->addLeaveGuard(guard(&asked, "A", true));
        _routes->addLeaveGuard(guard(&asked, "B", false));
        // B was added last, so it is asked first. Its refusal settles the matter, and A is never
        // heard.
        QCOMPARE(runSync(_routes->confirmLeave()), false);
        QCOMPARE(asked, QStringList{"B"});
    }

    void leavingIsAllowedWhenEveryGuardAgreesOrNoneIsLeft()
    {
        QStringList asked;
        // With no guard registered there is nobody to object.
        QCOMPARE(runSync(_routes->confirmLeave()), true);
        const auto removeA = _routes->addLeaveGuard(guard(&asked, "A", true));
        const auto removeB = _routes->addLeaveGuard(guard(&asked, "B", false));
        const auto removeC = _routes->addLeaveGuard(guard(&asked, "C", true));
        removeB();
        removeB(); // a second call removes nothing else
        QCOMPARE(runSync(_routes->confirmLeave()), true);
        // Newest first: C and then A. B would have refused, so the true result also shows that its
        // remover worked.
        QCOMPARE(asked, QStringList({"C", "A"}));
        removeA();
        removeC();
        asked.clear();
        QCOMPARE(runSync(_routes->confirmLeave()), true);
        QVERIFY(asked.isEmpty());
    }

    // A guard belongs to the page its owner sits on: back asks only the top
    // page's guards (and those of no page), leaving every page asks all of
    // them, and a guard goes with its owner or once its page has left.
    void guardsBelongToTheirPage_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("asked");
        // The guards are added in the order list, app, editor and asked in reverse. Back leaves
        // out "list", because its page is covered and would stay.
        QTest::newRow("back from the editor") << "back" << QStringList{"editor", "app"};
        QTest::newRow("another section") << "leave" << QStringList{"editor", "app", "list"};
        // Nobody calls a remover here; the editor's guard drops out because its page has left.
        QTest::newRow("the editor page has gone") << "editor gone, leave" << QStringList{"app", "list"};
        QTest::newRow("the editor's owner is gone") << "owner gone, leave" << QStringList{"app", "list"};
        // With the editor closed, the list page is on top, so its guard now counts for back too.
        QTest::newRow("back onto the list, then back") << "editor gone, back" << QStringList{"app", "list"};
    }

    void guardsBelongToTheirPage()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, asked);
        start(_navigation->navigateTo("/plantillas-nota-view"));
        // A child of the page, so it is destroyed along with it.
        auto *listOwner = new QObject(_navigation->currentPage());
        QStringList heard;
        _routes->addLeaveGuard(listOwner, guard(&heard, "list", true));
        // Added without an owner, so it belongs to no page and takes part in every row's round.
        _routes->addLeaveGuard(guard(&heard, "app", true));
        start(_navigation->navigateTo("/plantilla-nota-editor-view"));
        // Guarded, because in the "editor gone" rows the page takes this object with it.
        QPointer<QObject> editorOwner = new QObject(_navigation->currentPage());
        _routes->addLeaveGuard(editorOwner, guard(&heard, "editor", true));
        settle();
        // The row's text steers the test: its beginning says what goes away first, its ending
        // which question is put.
        if (what.startsWith(u"editor gone")) {
            _navigation->back();
            settle();
        } else if (what.startsWith(u"owner gone")) {
            delete editorOwner.data();
        }
        // Only the round under test counts (the editor's own back asked too).
        heard.clear();
        // Only texts ending in "back" ask confirmBack; "editor gone, leave" therefore goes to
        // confirmLeave.
        const bool allowed = runSync(what.endsWith(u"back") ? _routes->confirmBack() : _routes->confirmLeave());
        QVERIFY(allowed);
        QCOMPARE(heard, asked);
    }

    // The page's own back control closes it once its guards agree, and not
    // when one keeps the therapist there.
    void leavingAPageAsksItsGuardsFirst()
    {
        start(_navigation->navigateTo("/nuevo-paciente-view"));
        auto *owner = new QObject(_navigation->currentPage());
        bool allow = false;
        // Captures the flag by reference, so the one guard refuses the first time and agrees the
        // second.
        _routes->addLeaveGuard(owner, [&allow]() -> core::Task<bool> {
            return [](bool value) -> core::Task<bool> { co_return value; }(allow);
        });
        runSync(_routes->leavePage(owner));
        // After the refusal the page must still be the current one.
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/nuevo-paciente-view"));
        allow = true;
        runSync(_routes->leavePage(owner));
        QCOMPARE(_navigation->currentRoute(), QStringLiteral("/startup-view"));
    }

    // Whichever operation removes a page asks that page's guards first, so a
    // road that never asks itself (a link, a notification) cannot skip them;
    // a refusal keeps the stack as it is. Guards of pages that stay are not
    // asked.
    void everyRemovalOfAPageAsksItsGuards_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("afterwards");
        QTest::newRow("back") << "back" << QStringList{"top"} << QStringList{"/startup-view", "/covered-view"};
        QTest::newRow("back as a task") << "goBack" << QStringList{"top"}
                                        << QStringList{"/startup-view", "/covered-view"};
        // Only the top page goes, so the covered page's guard is left out, and the new page takes
        // the free place.
        QTest::newRow("replace") << "replace" << QStringList{"top"}
                                 << QStringList{"/startup-view", "/covered-view", "/other-view"};
        // Clearing removes every page, so both guards are asked, the top one first.
        QTest::newRow("clear") << "clear" << QStringList{"top", "covered"} << QStringList{"/other-view"};
        // Two pages go at once here, so both their guards must agree before either is removed.
        QTest::newRow("pop until the first") << "popUntil" << QStringList{"top", "covered"}
                                             << QStringList{"/startup-view"};
    }
    void everyRemovalOfAPageAsksItsGuards()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, afterwards);
        start(_navigation->navigateTo("/covered-view"));
        auto *coveredOwner = new QObject(_navigation->currentPage());
        start(_navigation->navigateTo("/top-view"));
        auto *topOwner = new QObject(_navigation->currentPage());
        QStringList heard;
        bool allow = false;
        // Unlike guard() above, this reads the answer when it is asked, so the same guards can
        // refuse in the first run and agree in the second.
        const auto answering = [&heard, &allow](QString name) -> CurrentRouteService::LeaveGuard {
            return [&heard, &allow, name]() -> core::Task<bool> {
                heard << name;
                return [](bool value) -> core::Task<bool> { co_return value; }(allow);
            };
        };
        _routes->addLeaveGuard(coveredOwner, answering("covered"));
        _routes->addLeaveGuard(topOwner, answering("top"));
        settle();
        const QStringList before = _navigation->pageStack();
        // Done twice with the same operation: first while the guards refuse, then after they have
        // been switched to agree.
        const auto run = [&] {
            if (operation == u"back")
                _navigation->back();
            else if (operation == u"goBack")
                start(_navigation->goBack());
            else if (operation == u"replace")
                start(_navigation->replaceWith("/other-view"));
            else if (operation == u"clear")
                _navigation->clearStackAndShow("/other-view");
            else
                _navigation->popUntil([](const QString &route) { return route == u"/startup-view"; });
            // The guards answer through tasks, so the pages may change only in a later turn.
            settle();
        };
        run();
        // The top guard refuses first in every row, so even clearing never gets as far as
        // "covered", and no page is lost.
        QCOMPARE(heard, QStringList{"top"});
        QCOMPARE(_navigation->pageStack(), before);
        heard.clear();
        allow = true;
        run();
        QCOMPARE(heard, asked);
        QCOMPARE(_navigation->pageStack(), afterwards);
    }

    // A road that asked the guards and navigates in the same turn is not
    // asked twice; a road that decided (the session ended) asks nothing.
    void theTherapistIsAskedOncePerRoad()
    {
        start(_navigation->navigateTo("/editor-view"));
        auto *owner = new QObject(_navigation->currentPage());
        QStringList heard;
        _routes->addLeaveGuard(owner, guard(&heard, "editor", true));
        settle();
        // Captures nothing: both services come in as parameters, which live in the coroutine's
        // frame and so outlast the wait for the guards.
        auto road = [](CurrentRouteService *routes, core::NavigationService *navigation) -> core::Task<bool> {
            const bool allowed = co_await routes->confirmLeave();
            if (allowed)
                navigation->clearStackAndShow("/agenda-view");
            co_return allowed;
        };
        QVERIFY(runSync(road(_routes.get(), _navigation.get())));
        // One entry, from confirmLeave. The clearing that followed in the same turn did not ask
        // again.
        QCOMPARE(heard, QStringList{"editor"});
        QCOMPARE(_navigation->pageStack(), QStringList{"/agenda-view"});

        start(_navigation->navigateTo("/editor-view"));
        // This guard would refuse, so reaching "/login-view" below shows that it was passed over,
        // not that it agreed.
        _routes->addLeaveGuard(new QObject(_navigation->currentPage()), guard(&heard, "second editor", false));
        settle();
        heard.clear();
        // The third argument marks the leaving as already decided, as when a session has ended.
        _navigation->clearStackAndShow("/login-view", {}, core::Leaving::decided);
        settle();
        QCOMPARE(heard, QStringList());
        QCOMPARE(_navigation->pageStack(), QStringList{"/login-view"});
    }

    // The question of a covered page stands over that page: it shows while
    // its guard asks, and the page on top comes back when the therapist stays.
    void aCoveredPageAsksOverItself()
    {
        start(_navigation->navigateTo("/note-view"));
        QWidget *note = _navigation->currentPage();
        auto *owner = new QObject(note);
        start(_navigation->navigateTo("/patient-detail-view"));
        QWidget *record = _navigation->currentPage();
        bool noteShownWhenAsked = false;
        _routes->addLeaveGuard(owner, [&]() -> core::Task<bool> {
            // Noted while the guard is being asked, because the page is covered again once the
            // answer is in.
            noteShownWhenAsked = _stack->currentWidget() == note && _navigation->isShown(owner);
            return [](bool value) -> core::Task<bool> { co_return value; }(false);
        });
        settle();
        QVERIFY(!_navigation->isShown(owner));
        QVERIFY(!runSync(_routes->confirmLeave()));
        QVERIFY(noteShownWhenAsked);
        // The refusal puts the covering page back on top, and the note's owner is hidden as
        // before.
        QCOMPARE(_stack->currentWidget(), record);
        QVERIFY(!_navigation->isShown(owner));
    }

    // A dialog or a notice of a covered page waits until that page is on
    // screen again, and is dropped when the page goes first.
    void aCoveredPageSpeaksWhenItIsOnTopAgain()
    {
        OverlayWindow window;
        window.navigation.clearStackAndShow("/note-view");
        // Sits on the note page, so requests that name it as asker depend on whether that page is
        // on screen.
        auto *asker = new QObject(window.navigation.currentPage());
        start(window.navigation.navigateTo("/patient-detail-view"));
        settle();
        core::DialogService dialogs(window.host);
        core::DialogRequest request;
        request.title = QStringLiteral("No se pudo guardar");
        request.asker = asker;
        auto answer = start(dialogs.showDialog(request));
        settle();
        // The note is covered: no popup has opened, and the request is waiting, neither shown nor
        // refused.
        QCOMPARE(window.navigation.popupCount(), 0);
        QVERIFY(!answer->done);
        // This removes the covering page and lets the waiting dialog open. The next back closes
        // that dialog, which completes the answer.
        QVERIFY(window.navigation.back());
        QVERIFY(spinUntil([&] { return window.navigation.popupCount() == 1; }));
        QVERIFY(window.navigation.back());
        QVERIFY(spinUntil([&] { return answer->done; }));

        // The note goes before it is shown again: nothing is asked.
        start(window.navigation.navigateTo("/patient-detail-view"));
        settle();
        auto dropped = start(dialogs.showDialog(request));
        settle();
        window.navigation.clearStackAndShow("/agenda-view");
        QVERIFY(spinUntil([&] { return dropped->done; }));
        // The task still finishes, so its caller is not left waiting, but it carries an empty
        // result.
        QVERIFY(!dropped->value->has_value());
        QCOMPARE(window.navigation.popupCount(), 0);
    }

    void aGuardThatAsksTheTherapistHoldsTheSectionChange()
    {
        // The editor's guard waits for the therapist's answer; meanwhile the
        // editor goes away, which must not disturb the round under way.
        core::Completion<bool> therapistAnswer;
        QStringList asked;
        _routes->addLeaveGuard(guard(&asked, "agenda", true));
        CurrentRouteService::LeaveGuardRemover removeEditor;
        // The guard holds a copy of the completion, and completing the original ends the task it
        // returned, so both share one state.
        removeEditor = _routes->addLeaveGuard([therapistAnswer, &asked]() -> core::Task<bool> {
            asked << "editor";
            return therapistAnswer.result();
        });
        auto leaving = start(_routes->confirmLeave());
        QCoreApplication::processEvents();
        QVERIFY(!leaving->done);
        // The guard is removed while its own question is still open. The round must go on waiting
        // for that answer and not touch the list entry that has gone.
        removeEditor();
        therapistAnswer.complete(false);
        QVERIFY(spinUntil([&] { return leaving->done; }));
        QCOMPARE(*leaving->value, false);
        // The late refusal still counts and ends the round, so the older "agenda" guard is not
        // asked.
        QCOMPARE(asked, QStringList{"editor"});
        // Once the editor is gone, nothing holds the change any more.
        QCOMPARE(runSync(_routes->confirmLeave()), true);
    }
};

// Pages are widgets, so this needs a full QApplication and not the GUI-less main.
QTEST_MAIN(TestCurrentRouteService)
#include "test_current_route_service.moc"
