#include "core/navigation_service.h"
#include "core/page_hold.h"

#include "support/run_sync.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>
#include <QVariantAnimation>

#include <memory>

using core::NavigationService;
using core::RouteEventKind;
using testing_support::runSync;
using testing_support::start;

namespace {
const QStringList kKnownRoutes = {"/home", "/a", "/b", "/c", "/login", "/today-view"};

QString kindName(RouteEventKind kind)
{
    switch (kind) {
    case RouteEventKind::Push:
        return "push";
    case RouteEventKind::Pop:
        return "pop";
    case RouteEventKind::Remove:
        return "remove";
    case RouteEventKind::Replace:
        return "replace";
    }
    return {};
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Lets every step already queued run (a page's waiting task hears the stack).
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A leave gate that lets every page go and counts how often it was asked.
core::Task<bool> agreeCounting(int *asked)
{
    ++*asked;
    co_return true;
}
} // namespace

class TestNavigationService : public QObject
{
    Q_OBJECT

    QStackedWidget *_stack = nullptr;
    NavigationService *_nav = nullptr;
    QStringList _events;

    // Every page is a bare widget named after its route, holding its arguments.
    void makeService(bool attach = true)
    {
        _stack = new QStackedWidget;
        _nav = new NavigationService;
        _nav->setPageFactory([](const QString &path, const QVariant &arguments) -> QWidget * {
            if (!kKnownRoutes.contains(path))
                return nullptr;
            auto *page = new QWidget;
            page->setObjectName(path);
            page->setProperty("arguments", arguments);
            return page;
        });
        if (attach)
            _nav->attach(_stack);
        connect(_nav, &NavigationService::routeEvent, this,
                [this](RouteEventKind kind, const QString &route, bool isPopup, const QString &previous) {
                    _events << QStringLiteral("%1 %2%3 <- %4")
                                   .arg(kindName(kind), route, isPopup ? " (popup)" : "", previous);
                });
    }

private slots:
    void init()
    {
        _events.clear();
        makeService();
    }

    void cleanup()
    {
        delete _nav;
        delete _stack;
        flushDeletes();
    }

    void pushCompletesWithTheValueThePageClosesWith()
    {
        _nav->clearStackAndShow("/home");
        auto result = start(_nav->navigateTo("/a", 7));
        QVERIFY(!result->done);
        QCOMPARE(_nav->currentRoute(), QString("/a"));
        QCOMPARE(_nav->previousRoute(), QString("/home"));
        QVERIFY(_nav->canGoBack());
        QCOMPARE(_stack->currentWidget(), _nav->currentPage());
        QCOMPARE(_nav->currentPage()->property("arguments").toInt(), 7);
        QPointer<QWidget> page = _nav->currentPage();

        QVERIFY(_nav->back(QString("saved")));
        QVERIFY(testing_support::spinUntil([&] { return result->done; }));
        QCOMPARE(result->value->toString(), QString("saved"));
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});
        QVERIFY(!_nav->canGoBack());
        QCOMPARE(_stack->currentWidget()->objectName(), QString("/home"));
        flushDeletes();
        QVERIFY(page.isNull());
    }

    void openingTheTopPageAgainDoesNothing()
    {
        _nav->clearStackAndShow("/home");
        auto first = start(_nav->navigateTo("/a"));
        _events.clear();

        auto again = start(_nav->navigateTo("/a"));
        auto replaced = start(_nav->replaceWith("/a"));
        QVERIFY(again->done);
        QVERIFY(replaced->done);
        QVERIFY(!again->value->isValid());
        QVERIFY(!replaced->value->isValid());
        QVERIFY(!first->done);
        QCOMPARE(_nav->pageStack(), (QStringList{"/home", "/a"}));
        QCOMPARE(_stack->count(), 2);
        QVERIFY(_events.isEmpty());
    }

    // The same path with other arguments is another page (another
    // conversation chosen in the list beside the one shown): a push stacks
    // it, a replace takes the top page's place. Equal arguments, or none
    // where the page shows its route's defaults, are the page already shown.
    void theSamePathWithOtherArgumentsIsAnotherPage_data()
    {
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QVariant>("asked");
        QTest::addColumn<bool>("opens");
        const QVariant none;
        const QVariant defaults = QStringLiteral("defaults");
        QTest::newRow("push, other arguments") << QVariant(1) << false << QVariant(2) << true;
        QTest::newRow("replace, other arguments") << QVariant(1) << true << QVariant(2) << true;
        QTest::newRow("replace, arguments where there were none") << none << true << QVariant(2) << true;
        QTest::newRow("push, equal arguments") << QVariant(1) << false << QVariant(1) << false;
        QTest::newRow("replace, equal arguments") << QVariant(1) << true << QVariant(1) << false;
        QTest::newRow("push, the defaults over none") << none << false << defaults << false;
        QTest::newRow("replace, none over the defaults") << defaults << true << none << false;
    }

    void theSamePathWithOtherArgumentsIsAnotherPage()
    {
        QFETCH(QVariant, shown);
        QFETCH(bool, replace);
        QFETCH(QVariant, asked);
        QFETCH(bool, opens);
        _nav->setDefaultArguments([](const QString &path) {
            return path == QLatin1String("/a") ? QVariant(QStringLiteral("defaults")) : QVariant();
        });
        _nav->clearStackAndShow("/home");
        auto first = start(_nav->navigateTo("/a", shown));
        QPointer<QWidget> firstPage = _nav->currentPage();
        _events.clear();

        auto second = start(replace ? _nav->replaceWith("/a", asked) : _nav->navigateTo("/a", asked));
        QCOMPARE(second->done, !opens);
        if (!opens) {
            QCOMPARE(_nav->pageStack(), (QStringList{"/home", "/a"}));
            QCOMPARE(_nav->currentPage(), firstPage.data());
            QVERIFY(_events.isEmpty());
            return;
        }
        QVERIFY(_nav->currentPage() != firstPage.data());
        QCOMPARE(_nav->currentPage()->property("arguments"), asked);
        QCOMPARE(_nav->pageStack(), replace ? (QStringList{"/home", "/a"}) : (QStringList{"/home", "/a", "/a"}));
        QCOMPARE(_events, QStringList{replace ? "replace /a <- /a" : "push /a <- /a"});
        // The page now on top counts as shown: asking for it again does nothing.
        auto again = start(_nav->navigateTo("/a", asked));
        QVERIFY(again->done);
        QCOMPARE(_nav->pageStack().size(), replace ? 2 : 3);
    }

    void popupsDoNotCountForTheDuplicateCheck()
    {
        _nav->clearStackAndShow("/home");
        // A popup that happens to carry a page's name does not stop that page from opening...
        _nav->pushPopup("/a", [] {});
        auto opened = start(_nav->navigateTo("/a"));
        QVERIFY(!opened->done);
        QCOMPARE(_nav->currentRoute(), QString("/a"));
        // ...and a popup over the page does not hide that the page is on top.
        _nav->pushPopup("dialog:1", [] {});
        auto again = start(_nav->navigateTo("/a"));
        QVERIFY(again->done);
        QCOMPARE(_nav->pageStack(), (QStringList{"/home", "/a"}));
    }

    void replaceTakesThePlaceOfTheTopPage()
    {
        _nav->clearStackAndShow("/home");
        auto first = start(_nav->navigateTo("/a"));
        QPointer<QWidget> oldPage = _nav->currentPage();
        _events.clear();

        auto second = start(_nav->replaceWith("/b", "x"));
        QVERIFY(testing_support::spinUntil([&] { return first->done; }));
        QVERIFY(!first->value->isValid());
        QVERIFY(!second->done);
        QCOMPARE(_nav->pageStack(), (QStringList{"/home", "/b"}));
        QCOMPARE(_stack->currentWidget()->objectName(), QString("/b"));
        QCOMPARE(_events, QStringList{"replace /b <- /a"});
        flushDeletes();
        QVERIFY(oldPage.isNull());

        _nav->back(true);
        QVERIFY(testing_support::spinUntil([&] { return second->done; }));
        QCOMPARE(second->value->toBool(), true);
    }

    void backClosesTheTopPopupBeforeAnyPage()
    {
        _nav->clearStackAndShow("/home");
        auto page = start(_nav->navigateTo("/a"));
        QStringList closed;
        int wellBehaved = 0;
        wellBehaved = _nav->pushPopup("dialog:1", [&] {
            closed << "dialog:1";
            _nav->popPopup(wellBehaved);
        });
        // This one never unregisters itself; back() must not get stuck on it.
        _nav->pushPopup("sheet:1", [&](const QVariant &value) { closed << "sheet:1=" + value.toString(); });

        QVERIFY(_nav->back("v"));
        QCOMPARE(closed, QStringList{"sheet:1=v"});
        QCOMPARE(_nav->popupCount(), 1);
        QVERIFY(_nav->back());
        QCOMPARE(closed, (QStringList{"sheet:1=v", "dialog:1"}));
        QCOMPARE(_nav->popupCount(), 0);
        QCOMPARE(_nav->pageStack(), (QStringList{"/home", "/a"}));
        QVERIFY(!page->done);

        QVERIFY(_nav->back());
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});
        QVERIFY(!_nav->back());
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});
    }

    // A page whose own work ends it (a note deleted, a form saved) while
    // another page covers it never takes the page on top with it: it leaves
    // once it is on top again, with its value, and not at all when it left
    // the stack first. Shown for its guard's question is not on top.
    void aCoveredPageLeavesItselfOnlyOnceOnTop()
    {
        _nav->clearStackAndShow("/home");
        auto a = start(_nav->navigateTo("/a"));
        auto *modelOfA = new QObject(_nav->currentPage());
        QVERIFY(_nav->isOnTop(modelOfA));
        auto b = start(_nav->navigateTo("/b"));
        QVERIFY(!_nav->isOnTop(modelOfA));

        QVERIFY(_nav->backFrom(modelOfA, QString("deleted")));
        settle();
        QCOMPARE(_nav->pageStack(), (QStringList{"/home", "/a", "/b"}));
        _nav->revealPage(1);
        settle();
        _nav->showTopPage();
        settle();
        QCOMPARE(_nav->pageStack(), (QStringList{"/home", "/a", "/b"}));
        QVERIFY(!a->done);
        QVERIFY(!b->done);

        // The therapist leaves the page on top: the covered one goes after it.
        QVERIFY(_nav->back());
        QVERIFY(testing_support::spinUntil([&] { return a->done; }));
        QCOMPARE(a->value->toString(), QString("deleted"));
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});

        // A page that leaves the stack before it is uncovered asks nothing more of it.
        auto c = start(_nav->navigateTo("/c"));
        auto *modelOfC = new QObject(_nav->currentPage());
        auto d = start(_nav->navigateTo("/a"));
        QVERIFY(_nav->backFrom(modelOfC));
        _nav->clearStackAndShow("/b");
        QVERIFY(testing_support::spinUntil([&] { return c->done && d->done; }));
        auto e = start(_nav->navigateTo("/c"));
        settle();
        QCOMPARE(_nav->pageStack(), (QStringList{"/b", "/c"}));

        // Anything on no page goes back at once, as back() does.
        QObject service;
        QVERIFY(_nav->backFrom(&service));
        QVERIFY(testing_support::spinUntil([&] { return e->done; }));
        QCOMPARE(_nav->pageStack(), QStringList{"/b"});
    }

    void clearStackAndShowEndsEveryWaitingPage()
    {
        _nav->clearStackAndShow("/home");
        auto a = start(_nav->navigateTo("/a"));
        auto b = start(_nav->navigateTo("/b"));
        bool popupClosed = false;
        _nav->pushPopup("dialog:2", [&] { popupClosed = true; });
        QPointer<QWidget> pageA = _stack->widget(1);
        _events.clear();

        _nav->clearStackAndShow("/login");
        QVERIFY(testing_support::spinUntil([&] { return a->done && b->done; }));
        QVERIFY(!a->value->isValid());
        QVERIFY(!b->value->isValid());
        QVERIFY(popupClosed);
        QCOMPARE(_nav->popupCount(), 0);
        QCOMPARE(_nav->pageStack(), QStringList{"/login"});
        QCOMPARE(_events, (QStringList{"push /login <- dialog:2", "remove dialog:2 (popup) <- /b", "remove /b <- /a",
                                       "remove /a <- /home", "remove /home <- "}));
        flushDeletes();
        QVERIFY(pageA.isNull());
        QCOMPARE(_stack->count(), 1);
    }

    void popUntilStopsAtTheFirstAcceptedRoute()
    {
        _nav->clearStackAndShow("/home");
        auto a = start(_nav->navigateTo("/a"));
        auto b = start(_nav->navigateTo("/b"));
        auto c = start(_nav->navigateTo("/c"));
        bool popupClosed = false;
        _nav->pushPopup("dialog:3", [&] { popupClosed = true; });

        _nav->popUntil([](const QString &route) { return route == "/a"; });
        QVERIFY(popupClosed);
        QCOMPARE(_nav->pageStack(), (QStringList{"/home", "/a"}));
        QVERIFY(testing_support::spinUntil([&] { return b->done && c->done; }));
        QVERIFY(!a->done);

        // Never below the first page, even when nothing matches.
        _nav->popUntil([](const QString &) { return false; });
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});
    }

    // A page whose change is on the wire holds its place: no road that
    // removes pages takes it and nothing opens over it; its guards are not
    // even asked, as nothing typed will be lost. A popup over it still
    // closes; the end of the session takes it; released, it goes as usual.
    void aHeldPageStaysOnEveryRoad_data()
    {
        QTest::addColumn<QString>("road");
        for (const char *road : {"back", "goBack", "backFrom", "replace", "push", "pushWithArguments", "clear",
                                 "popUntil", "popUntilNothing"})
            QTest::newRow(road) << QString::fromLatin1(road);
    }

    void aHeldPageStaysOnEveryRoad()
    {
        QFETCH(QString, road);
        int asked = 0;
        _nav->setLeaveGate([&asked](int) { return agreeCounting(&asked); });
        _nav->clearStackAndShow("/home");
        auto a = start(_nav->navigateTo("/a"));
        auto *model = new QObject(_nav->currentPage());
        auto hold = std::make_unique<core::PageHold>(model);
        QVERIFY(core::PageHold::holdsFrom(*_nav, 1));
        QVERIFY(!core::PageHold::holdsFrom(*_nav, 2));
        const QStringList held{"/home", "/a"};
        _events.clear();

        if (road == "back") {
            QVERIFY(!_nav->back());
        } else if (road == "goBack") {
            QVERIFY(!runSync(_nav->goBack()));
        } else if (road == "backFrom") {
            QVERIFY(!_nav->backFrom(model));
        } else if (road == "replace") {
            auto replaced = start(_nav->replaceWith("/b"));
            QVERIFY(testing_support::spinUntil([&] { return replaced->done; }));
            QVERIFY(!replaced->value->isValid());
        } else if (road == "push" || road == "pushWithArguments") {
            auto pushed = start(road == "push" ? _nav->navigateTo("/b") : _nav->navigateTo("/a", 2));
            QVERIFY(pushed->done);
            QVERIFY(!pushed->value->isValid());
        } else if (road == "clear") {
            _nav->clearStackAndShow("/b");
        } else if (road == "popUntil") {
            _nav->popUntil([](const QString &route) { return route == "/home"; });
        } else {
            _nav->popUntil([](const QString &) { return false; });
        }
        settle();
        QCOMPARE(_nav->pageStack(), held);
        QCOMPARE(_nav->currentPage()->objectName(), QString("/a"));
        QVERIFY(_events.isEmpty());
        QCOMPARE(asked, 0);
        QVERIFY(!a->done);

        // A dialog over it closes as always.
        bool closed = false;
        _nav->pushPopup("dialog:1", [&] { closed = true; });
        QVERIFY(_nav->back());
        QVERIFY(closed);
        QCOMPARE(_nav->pageStack(), held);

        // Answered: the page goes on the same road, asked first.
        hold->release();
        QVERIFY(!core::PageHold::holdsFrom(*_nav, 0));
        QVERIFY(runSync(_nav->goBack()));
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});
        QCOMPARE(asked, 1);
    }

    // A road a person asked for waits a hold out instead of being refused:
    // it completes once the hold ends (released, or its owner gone), after
    // the answer that ended it has acted, and at once when nothing from its
    // page up is held.
    void aRoadWaitsOutAHold()
    {
        _nav->clearStackAndShow("/home");
        auto a = start(_nav->navigateTo("/a"));
        auto none = start(core::PageHold::waitOut(_nav, 0));
        QVERIFY(none->done && !*none->value);
        auto *model = new QObject(_nav->currentPage());
        auto hold = std::make_unique<core::PageHold>(model);
        auto fromTop = start(core::PageHold::waitOut(_nav, 1));
        auto fromBottom = start(core::PageHold::waitOut(_nav, 0));
        auto above = start(core::PageHold::waitOut(_nav, 2));
        QVERIFY(above->done && !*above->value);
        settle();
        QVERIFY(!fromTop->done && !fromBottom->done);
        hold->release();
        QVERIFY(!fromTop->done);
        QVERIFY(testing_support::spinUntil([&] { return fromTop->done && fromBottom->done; }));
        QVERIFY(*fromTop->value && *fromBottom->value);

        auto *other = new QObject(_nav->currentPage());
        const core::PageHold held(other);
        auto waiting = start(core::PageHold::waitOut(_nav, 0));
        settle();
        QVERIFY(!waiting->done);
        delete other;
        QVERIFY(testing_support::spinUntil([&] { return waiting->done; }));
        QVERIFY(*waiting->value);
    }

    // Only the end of the session takes a held page; a page that is gone,
    // or an owner that is, holds nothing.
    void theSessionsEndTakesAHeldPage()
    {
        _nav->clearStackAndShow("/home");
        auto a = start(_nav->navigateTo("/a"));
        auto *model = new QObject(_nav->currentPage());
        const core::PageHold hold(model);
        QObject nowhere;
        const core::PageHold onNoPage(&nowhere);
        QVERIFY(core::PageHold::holdsFrom(*_nav, 0));
        _nav->clearStackAndShow("/login", {}, core::Leaving::decided);
        QCOMPARE(_nav->pageStack(), QStringList{"/login"});
        QVERIFY(!core::PageHold::holdsFrom(*_nav, 0));
        QVERIFY(testing_support::spinUntil([&] { return a->done; }));
        flushDeletes();
        auto b = start(_nav->navigateTo("/b"));
        QCOMPARE(_nav->pageStack(), (QStringList{"/login", "/b"}));
        QVERIFY(_nav->back());
        QCOMPARE(_nav->pageStack(), QStringList{"/login"});
    }

    // popUntil takes its pages in one step: no page between comes on screen
    // on the way down, so a covered page that waits to be shown (to ask, to
    // tell) hears that it left instead.
    void popUntilTakesItsPagesInOneStep()
    {
        _nav->clearStackAndShow("/home");
        auto a = start(_nav->navigateTo("/a"));
        auto b = start(_nav->navigateTo("/b"));
        auto *modelOfB = new QObject(_nav->currentPage());
        auto c = start(_nav->navigateTo("/c"));
        auto waiting = start(_nav->untilShown(modelOfB));
        QVERIFY(!waiting->done);
        QStringList shown;
        connect(_nav, &NavigationService::shownPageChanged, this,
                [&] { shown << _stack->currentWidget()->objectName(); });
        connect(_nav, &NavigationService::routeEvent, this,
                [&] { shown << _stack->currentWidget()->objectName(); });
        _events.clear();

        _nav->popUntil([](const QString &route) { return route == "/home"; });
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});
        QCOMPARE(shown, (QStringList{"/home", "/home", "/home", "/home"}));
        QCOMPARE(_events, (QStringList{"pop /c <- /b", "pop /b <- /a", "pop /a <- /home"}));
        QVERIFY(testing_support::spinUntil([&] { return waiting->done && a->done && b->done && c->done; }));
        QVERIFY(!*waiting->value);
    }

    // A covered page that waits to be on screen and is covered again before
    // it hears its turn waits on: it neither speaks nor leaves over the new
    // page, and does once that one goes.
    void aPageCoveredAgainBeforeItsTurnWaitsOn()
    {
        _nav->clearStackAndShow("/home");
        auto a = start(_nav->navigateTo("/a"));
        auto *modelOfA = new QObject(_nav->currentPage());
        auto b = start(_nav->navigateTo("/b"));
        auto shown = start(_nav->untilShown(modelOfA));
        QVERIFY(_nav->backFrom(modelOfA, QString("done")));
        settle();
        QVERIFY(!shown->done);

        // Uncovered and covered again in the same turn.
        QVERIFY(_nav->back());
        auto c = start(_nav->navigateTo("/c"));
        settle();
        QVERIFY(!shown->done);
        QVERIFY(!a->done);
        QCOMPARE(_nav->pageStack(), (QStringList{"/home", "/a", "/c"}));

        QVERIFY(_nav->back());
        QVERIFY(testing_support::spinUntil([&] { return shown->done && a->done; }));
        QVERIFY(*shown->value);
        QCOMPARE(a->value->toString(), QString("done"));
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});
    }

    // A page alone on the stack goes back to its exit, and only back does:
    // the exit is asked for the page on top, a page that is its own exit
    // has none, and popUntil never leaves through it.
    void theLastPageGoesBackToItsExit()
    {
        QStringList asked;
        _nav->setLastPageExit([&](const QString &route) {
            asked << route;
            return route == "/a" || route == "/home" ? QStringLiteral("/home") : QString();
        });
        _nav->clearStackAndShow("/a");
        QVERIFY(_nav->canGoBack());
        _nav->popUntil([](const QString &) { return false; });
        QCOMPARE(_nav->pageStack(), QStringList{"/a"});

        QVERIFY(_nav->back());
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});
        QCOMPARE(asked.last(), QStringLiteral("/a"));
        QVERIFY(!_nav->canGoBack());
        QVERIFY(!_nav->back());

        _nav->clearStackAndShow("/b");
        QVERIFY(!_nav->canGoBack());
        QVERIFY(!_nav->back());
        QCOMPARE(_nav->pageStack(), QStringList{"/b"});

        // With pages under it the top page goes to the one below, as always.
        auto c = start(_nav->navigateTo("/c"));
        QVERIFY(_nav->back());
        QCOMPARE(_nav->pageStack(), QStringList{"/b"});
        QVERIFY(testing_support::spinUntil([&] { return c->done; }));

        _nav->setLastPageExit({});
        _nav->clearStackAndShow("/a");
        QVERIFY(!_nav->canGoBack());
        QVERIFY(!_nav->back());
    }

    void routeEventsFollowPagesAndPopupsInOrder()
    {
        _nav->clearStackAndShow("/home");
        auto a = start(_nav->navigateTo("/a"));
        const int dialog = _nav->pushPopup("dialog:1", [] {});
        const int sheet = _nav->pushPopup("sheet:4", [] {});
        _nav->popPopup(sheet);
        _nav->popPopup(dialog);
        _nav->popPopup(dialog); // already gone: nothing more
        auto b = start(_nav->replaceWith("/b"));
        _nav->back();
        QCOMPARE(_events, (QStringList{"push /home <- ", "push /a <- /home", "push dialog:1 (popup) <- /a",
                                       "push sheet:4 (popup) <- dialog:1", "pop sheet:4 (popup) <- dialog:1",
                                       "pop dialog:1 (popup) <- /a", "replace /b <- /a", "pop /b <- /home"}));
    }

    void unknownRouteAndMissingNavigatorFail()
    {
        cleanup();
        _events.clear();
        makeService(false);
        QVERIFY_THROWS_EXCEPTION(core::NavigatorMissingError, runSync(_nav->navigateTo("/a")));
        QVERIFY_THROWS_EXCEPTION(core::NavigatorMissingError, runSync(_nav->replaceWith("/a")));
        QVERIFY_THROWS_EXCEPTION(core::NavigatorMissingError, _nav->clearStackAndShow("/home"));

        _nav->attach(_stack);
        _nav->clearStackAndShow("/home");
        _events.clear();
        try {
            runSync(_nav->navigateTo("/nowhere-view"));
            QFAIL("an unknown route opened");
        } catch (const core::UnknownRouteError &error) {
            QCOMPARE(error.path(), QString("/nowhere-view"));
            QVERIFY(QString::fromUtf8(error.what()).contains("/nowhere-view"));
        }
        QVERIFY_THROWS_EXCEPTION(core::UnknownRouteError, _nav->clearStackAndShow("/nowhere-view"));
        QCOMPARE(_nav->pageStack(), QStringList{"/home"});
        QVERIFY(_events.isEmpty());
    }

    void fadeRoutesFadeInOnlyWhenAnimationsAreOn()
    {
        _nav->setFadeRoutes({"/today-view"});
        _nav->clearStackAndShow("/home");
        auto today = start(_nav->navigateTo("/today-view"));
        QVERIFY(!_nav->currentPage()->graphicsEffect());

        qputenv("HALVORA_NO_ANIMATIONS", "0");
        _nav->back();
        auto again = start(_nav->navigateTo("/today-view"));
        auto other = start(_nav->navigateTo("/a"));
        qputenv("HALVORA_NO_ANIMATIONS", "1");
        QWidget *fading = _stack->widget(1);
        QVERIFY(qobject_cast<QGraphicsOpacityEffect *>(fading->graphicsEffect()));
        QVERIFY(!_nav->currentPage()->graphicsEffect());

        auto *animation = fading->findChild<QVariantAnimation *>();
        QVERIFY(animation);
        QCOMPARE(animation->duration(), 300);
        animation->setCurrentTime(animation->duration());
        QVERIFY(!fading->graphicsEffect());
    }
};

QTEST_MAIN(TestNavigationService)
#include "test_navigation_service.moc"
