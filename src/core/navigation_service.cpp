#include "core/navigation_service.h"

#include "core/focus_keeper.h"
#include "core/motion.h"
#include "core/page_hold.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace core {

namespace {
constexpr int kFadeMs = 300;
// How long a page may take to build before the focus settles on the page itself.
constexpr int kEnterTries = 10;
constexpr int kEnterRetryMs = 50;

// Fades a freshly opened page in. The opacity effect lives only while the
// fade runs: effects on a whole page slow every later repaint.
void fadeIn(QWidget *page)
{
    const int duration = Motion::duration(kFadeMs);
    if (duration <= 0)
        return;
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.0);
    page->setGraphicsEffect(effect);
    auto *animation = new QVariantAnimation(page);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant &value) { effect->setOpacity(value.toDouble()); });
    QObject::connect(animation, &QVariantAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
// Runs a removal whose answer nobody waits for.
Task<> leaveUnawaited(Task<bool> leaving)
{
    co_await leaving;
}
} // namespace

UnknownRouteError::UnknownRouteError(const QString &path)
    : std::runtime_error(("Unknown route: " + path).toStdString()), _path(path)
{
}

NavigatorMissingError::NavigatorMissingError()
    : std::logic_error("The navigator is not attached yet; nothing can be shown")
{
}

NavigationService::NavigationService(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<core::RouteEventKind>();
}

NavigationService::~NavigationService()
{
    // Whoever still waits for a page hears that it is gone.
    for (auto &page : _pages)
        page.result.complete(QVariant());
}

void NavigationService::setPageFactory(PageFactory factory)
{
    _factory = std::move(factory);
}

void NavigationService::attach(QStackedWidget *navigator)
{
    _navigator = navigator;
    FocusKeeper::install();
}

void NavigationService::setFadeRoutes(QSet<QString> routes)
{
    _fadeRoutes = std::move(routes);
}

Task<bool> NavigationService::waitOutHolds(std::function<int()> firstIndex)
{
    const QPointer<NavigationService> self(this);
    // The answer acts on its page first, and may start another change there:
    // the road looks again each time.
    while (self && PageHold::holdsFrom(*self, firstIndex())) {
        const int first = firstIndex();
        co_await PageHold::waitOut(self, first);
    }
    co_return bool(self);
}

Task<QVariant> NavigationService::navigateTo(QString path, QVariant arguments, Asker asker)
{
    requireNavigator();
    if (asker == Asker::person) {
        const std::function<int()> top = [this] { return int(_pages.size()) - 1; };
        const bool stillHere = co_await waitOutHolds(top);
        if (!stillHere)
            co_return QVariant();
    }
    if (showsOnTop(path, arguments))
        co_return QVariant();
    // The page on top waits for its change's answer: nothing covers it.
    if (PageHold::holdsFrom(*this, int(_pages.size()) - 1))
        co_return QVariant();
    const Completion<QVariant> result = pushPage(path, arguments, buildPage(path, arguments));
    co_return co_await result.result();
}

Task<QVariant> NavigationService::replaceWith(QString path, QVariant arguments, Asker asker)
{
    requireNavigator();
    if (asker == Asker::person) {
        const std::function<int()> top = [this] { return int(_pages.size()) - 1; };
        const bool stillHere = co_await waitOutHolds(top);
        if (!stillHere)
            co_return QVariant();
    }
    if (showsOnTop(path, arguments))
        co_return QVariant();
    if (!_pages.isEmpty()) {
        const QPointer<NavigationService> self(this);
        const bool allowed = co_await askToLeave(int(_pages.size()) - 1);
        if (!self || !allowed || showsOnTop(path, arguments))
            co_return QVariant();
    }
    QWidget *widget = buildPage(path, arguments);
    if (_pages.isEmpty()) {
        const Completion<QVariant> result = pushPage(path, arguments, widget);
        co_return co_await result.result();
    }
    Page old = _pages.takeLast();
    Page page{path, argumentsFor(path, arguments), widget, {}};
    const Completion<QVariant> result = page.result;
    _pages.append(page);
    showPage(widget, path);
    emit routeEvent(RouteEventKind::Replace, path, false, old.path);
    discardPage(old);
    co_return co_await result.result();
}

void NavigationService::setLastPageExit(LastPageExit exit)
{
    _lastPageExit = std::move(exit);
}

void NavigationService::setDefaultArguments(DefaultArguments defaults)
{
    _defaultArguments = std::move(defaults);
}

void NavigationService::setLeaveGate(LeaveGate gate)
{
    _leaveGate = std::move(gate);
}

bool NavigationService::back(QVariant result)
{
    if (closeTopPopup(result))
        return true;
    if (_pages.size() < 2 && lastPageExit().isEmpty())
        return false;
    if (PageHold::holdsFrom(*this, int(_pages.size()) - 1))
        return false;
    spawn(leaveUnawaited(goBack(std::move(result))), "NavigationService.back");
    return true;
}

Task<bool> NavigationService::goBack(QVariant result)
{
    if (closeTopPopup(result))
        co_return true;
    const QPointer<NavigationService> self(this);
    if (_pages.size() >= 2) {
        const bool allowed = co_await askToLeave(int(_pages.size()) - 1);
        if (!self || !allowed)
            co_return false;
        co_return popTopPage(result);
    }
    const QString exit = lastPageExit();
    if (exit.isEmpty())
        co_return false;
    const bool allowed = co_await askToLeave(0);
    if (!self || !allowed || lastPageExit() != exit)
        co_return false;
    clearNow(exit, QVariant());
    co_return true;
}

QList<QWidget *> NavigationService::pageWidgets() const
{
    QList<QWidget *> widgets;
    for (const Page &page : _pages)
        widgets.append(page.widget.data());
    return widgets;
}

Task<bool> NavigationService::askToLeave(int firstLeaving)
{
    if (firstLeaving >= int(_pages.size()))
        co_return true;
    // A page waiting for its change's answer is not asked: it stays.
    if (PageHold::holdsFrom(*this, firstLeaving))
        co_return false;
    if (!_leaveGate)
        co_return true;
    // The therapist answers one question at a time; a second road out while
    // one is open (a click beside the dialog) changes nothing.
    if (_askingToLeave)
        co_return false;
    const QPointer<NavigationService> self(this);
    const QList<QWidget *> before = pageWidgets();
    const LeaveGate gate = _leaveGate;
    _askingToLeave = true;
    bool allowed = false;
    try {
        allowed = co_await gate(firstLeaving);
    } catch (...) {
        if (self)
            _askingToLeave = false;
        throw;
    }
    if (!self)
        co_return false;
    _askingToLeave = false;
    // The therapist went elsewhere meanwhile: that road won.
    co_return allowed && pageWidgets() == before;
}

void NavigationService::clearStackAndShow(QString path, QVariant arguments, Leaving leaving, Asker asker)
{
    requireNavigator();
    if (leaving == Leaving::decided || _pages.isEmpty()) {
        clearNow(path, arguments);
        return;
    }
    if (PageHold::holdsFrom(*this, 0)) {
        if (asker == Asker::person)
            spawn(clearWhenAnswered(std::move(path), std::move(arguments)), "NavigationService.clearStackAndShow");
        return;
    }
    if (!_leaveGate) {
        clearNow(path, arguments);
        return;
    }
    spawn(leaveAllFor(std::move(path), std::move(arguments)), "NavigationService.clearStackAndShow");
}

Task<> NavigationService::clearWhenAnswered(QString path, QVariant arguments)
{
    const std::function<int()> bottom = [] { return 0; };
    const bool stillHere = co_await waitOutHolds(bottom);
    if (stillHere)
        clearStackAndShow(std::move(path), std::move(arguments), Leaving::asks, Asker::person);
}

Task<> NavigationService::leaveAllFor(QString path, QVariant arguments)
{
    const QPointer<NavigationService> self(this);
    const bool allowed = co_await askToLeave(0);
    if (self && allowed)
        clearNow(path, arguments);
}

void NavigationService::clearNow(const QString &path, const QVariant &arguments)
{
    requireNavigator();
    QWidget *widget = buildPage(path, arguments);
    const QString below = topRouteName();
    const QList<Popup> popups = std::exchange(_popups, {});
    const QList<Page> pages = std::exchange(_pages, {});

    // The new page arrives first, then every earlier route leaves from the top down.
    _pages.append(Page{path, argumentsFor(path, arguments), widget, {}});
    showPage(widget, path);
    emit routeEvent(RouteEventKind::Push, path, false, below);
    for (qsizetype i = popups.size() - 1; i >= 0; --i) {
        const QString below = i > 0 ? popups[i - 1].name : (pages.isEmpty() ? QString() : pages.last().path);
        emit routeEvent(RouteEventKind::Remove, popups[i].name, true, below);
        // Already unregistered, so the popup's own popPopup call finds nothing.
        popups[i].close(QVariant());
    }
    for (qsizetype i = pages.size() - 1; i >= 0; --i) {
        emit routeEvent(RouteEventKind::Remove, pages[i].path, false, i > 0 ? pages[i - 1].path : QString());
        discardPage(pages[i]);
    }
}

void NavigationService::popUntil(RoutePredicate predicate, Asker asker)
{
    // The first page that would go: popups close first, and the bottom page never goes.
    int firstLeaving = int(_pages.size());
    bool acceptedAPopup = false;
    for (qsizetype i = _popups.size() - 1; i >= 0 && !acceptedAPopup; --i)
        acceptedAPopup = predicate(_popups[i].name);
    if (!acceptedAPopup) {
        firstLeaving = std::min<int>(1, int(_pages.size()));
        for (qsizetype i = _pages.size() - 1; i >= 0; --i) {
            if (predicate(_pages[i].path)) {
                firstLeaving = int(i) + 1;
                break;
            }
        }
    }
    if (firstLeaving >= int(_pages.size())) {
        popUntilNow(predicate);
        return;
    }
    if (PageHold::holdsFrom(*this, firstLeaving)) {
        if (asker == Asker::person)
            spawn(popUntilWhenAnswered(std::move(predicate), firstLeaving), "NavigationService.popUntil");
        return;
    }
    if (!_leaveGate) {
        popUntilNow(predicate);
        return;
    }
    spawn(leaveUntil(std::move(predicate), firstLeaving), "NavigationService.popUntil");
}

Task<> NavigationService::popUntilWhenAnswered(RoutePredicate predicate, int firstLeaving)
{
    const std::function<int()> leaving = [firstLeaving] { return firstLeaving; };
    const bool stillHere = co_await waitOutHolds(leaving);
    // Asked again from where the answer left the pages.
    if (stillHere)
        popUntil(std::move(predicate), Asker::person);
}

Task<> NavigationService::leaveUntil(RoutePredicate predicate, int firstLeaving)
{
    const QPointer<NavigationService> self(this);
    const bool allowed = co_await askToLeave(firstLeaving);
    if (self && allowed)
        popUntilNow(predicate);
}

void NavigationService::popUntilNow(const RoutePredicate &predicate)
{
    while (!_popups.isEmpty()) {
        if (predicate(topRouteName()))
            return;
        closeTopPopup(QVariant());
    }
    // The page that stays: the newest the predicate accepts, the bottom one at least.
    int stays = 0;
    for (qsizetype i = _pages.size() - 1; i > 0; --i) {
        if (predicate(_pages[i].path)) {
            stays = int(i);
            break;
        }
    }
    if (stays >= int(_pages.size()) - 1)
        return;
    // Every page above goes before anything is shown or told: a covered page
    // that waits to be on screen to ask or tell hears that it left, never
    // that it was shown on the way down.
    const QList<Page> leaving = _pages.mid(stays + 1);
    _pages.resize(stays + 1);
    if (_navigator && _pages.last().widget)
        _navigator->setCurrentWidget(_pages.last().widget);
    for (qsizetype i = leaving.size() - 1; i >= 0; --i)
        emit routeEvent(RouteEventKind::Pop, leaving[i].path, false,
                        i > 0 ? leaving[i - 1].path : _pages.last().path);
    emit shownPageChanged();
    for (qsizetype i = leaving.size() - 1; i >= 0; --i)
        discardPage(leaving[i]);
}

QString NavigationService::currentRoute() const
{
    return _pages.isEmpty() ? QString() : _pages.last().path;
}

QString NavigationService::previousRoute() const
{
    return _pages.size() < 2 ? QString() : _pages[_pages.size() - 2].path;
}

bool NavigationService::canGoBack() const
{
    return _pages.size() > 1 || !lastPageExit().isEmpty();
}

QString NavigationService::lastPageExit() const
{
    if (_pages.size() != 1 || !_lastPageExit)
        return {};
    const QString exit = _lastPageExit(_pages.last().path);
    return exit == _pages.last().path ? QString() : exit;
}

QStringList NavigationService::pageStack() const
{
    QStringList paths;
    for (const auto &page : _pages)
        paths.append(page.path);
    return paths;
}

QWidget *NavigationService::currentPage() const
{
    return _pages.isEmpty() ? nullptr : _pages.last().widget.data();
}

QWidget *NavigationService::pageAt(int index) const
{
    return index >= 0 && index < _pages.size() ? _pages[index].widget.data() : nullptr;
}

int NavigationService::pageIndexOf(const QObject *object) const
{
    for (const QObject *node = object; node; node = node->parent())
        for (qsizetype i = _pages.size() - 1; i >= 0; --i)
            if (_pages[i].widget == node)
                return int(i);
    return -1;
}

void NavigationService::revealPage(int index)
{
    if (!_navigator || index < 0 || index >= _pages.size() || !_pages[index].widget)
        return;
    if (_navigator->currentWidget() == _pages[index].widget)
        return;
    _navigator->setCurrentWidget(_pages[index].widget);
    emit shownPageChanged();
}

void NavigationService::showTopPage()
{
    if (!_navigator || _pages.isEmpty() || !_pages.last().widget)
        return;
    if (_navigator->currentWidget() == _pages.last().widget)
        return;
    _navigator->setCurrentWidget(_pages.last().widget);
    emit shownPageChanged();
}

bool NavigationService::isShown(const QObject *object) const
{
    const int index = pageIndexOf(object);
    if (index < 0)
        return true;
    if (_navigator)
        return _navigator->currentWidget() == _pages[index].widget;
    return index == int(_pages.size()) - 1;
}

bool NavigationService::isOnTop(const QObject *object) const
{
    const int index = pageIndexOf(object);
    return index < 0 || (index == int(_pages.size()) - 1 && isShown(object));
}

Task<bool> NavigationService::untilShown(QPointer<const QObject> object)
{
    const std::function<bool(const QObject *)> ready = [this](const QObject *o) { return isShown(o); };
    // Called before it is awaited: nothing built for the call lives across the suspension (GCC 12).
    Task<bool> waiting = untilPage(std::move(object), ready);
    const bool shown = co_await std::move(waiting);
    co_return shown;
}

Task<bool> NavigationService::untilPage(QPointer<const QObject> object, std::function<bool(const QObject *)> ready)
{
    // Never on a page: nothing to wait for.
    if (!object || pageIndexOf(object) < 0)
        co_return bool(object);
    const QPointer<NavigationService> self(this);
    for (;;) {
        if (ready(object))
            co_return true;
        Completion<bool> shown;
        auto *watch = new QObject(this);
        const auto check = [this, object, shown, watch, ready]() mutable {
            if (!object || pageIndexOf(object) < 0)
                shown.complete(false);
            else if (ready(object))
                shown.complete(true);
            else
                return;
            watch->deleteLater();
        };
        connect(this, &NavigationService::shownPageChanged, watch, check);
        connect(this, &NavigationService::routeEvent, watch, check);
        connect(this, &QObject::destroyed, watch, [shown]() mutable { shown.complete(false); });
        connect(object.data(), &QObject::destroyed, watch, [shown, watch]() mutable {
            shown.complete(false);
            watch->deleteLater();
        });
        const bool result = co_await shown.result();
        // Heard from the event loop: the page may have gone meanwhile (the
        // rest of a removal), or been covered again, and then it waits on.
        if (!result || !self || !object || pageIndexOf(object) < 0)
            co_return false;
    }
}

bool NavigationService::backFrom(QPointer<const QObject> asker, QVariant result)
{
    if (!asker)
        return false;
    if (isOnTop(asker))
        return back(std::move(result));
    spawn(backWhenOnTop(std::move(asker), std::move(result)), "NavigationService.backFrom");
    return true;
}

Task<> NavigationService::backWhenOnTop(QPointer<const QObject> asker, QVariant result)
{
    const QPointer<NavigationService> self(this);
    const std::function<bool(const QObject *)> ready = [this](const QObject *o) { return isOnTop(o); };
    for (;;) {
        // Its page left the stack: nothing of it is left to close.
        if (!asker || pageIndexOf(asker) < 0)
            co_return;
        Task<bool> waiting = untilPage(asker, ready);
        const bool onTop = co_await std::move(waiting);
        if (!self || !onTop || !asker || pageIndexOf(asker) < 0)
            co_return;
        // Heard from the event loop: another page may have come over it meanwhile.
        if (isOnTop(asker)) {
            back(result);
            co_return;
        }
    }
}

int NavigationService::pushPopup(const QString &name, std::function<void()> closeFromBack)
{
    return pushPopup(name, [closeFromBack = std::move(closeFromBack)](const QVariant &) {
        if (closeFromBack)
            closeFromBack();
    });
}

int NavigationService::pushPopup(const QString &name, std::function<void(const QVariant &)> closeFromBack)
{
    const QString below = topRouteName();
    const int id = _nextPopupId++;
    _popups.append(Popup{id, name, std::move(closeFromBack)});
    emit routeEvent(RouteEventKind::Push, name, true, below);
    return id;
}

void NavigationService::popPopup(int id)
{
    for (qsizetype i = 0; i < _popups.size(); ++i) {
        if (_popups[i].id != id)
            continue;
        const QString name = _popups[i].name;
        _popups.removeAt(i);
        emit routeEvent(RouteEventKind::Pop, name, true, topRouteName());
        return;
    }
}

void NavigationService::requireNavigator() const
{
    if (!_navigator)
        throw NavigatorMissingError();
}

QWidget *NavigationService::buildPage(const QString &path, const QVariant &arguments) const
{
    QWidget *widget = _factory ? _factory(path, arguments) : nullptr;
    if (!widget)
        throw UnknownRouteError(path);
    return widget;
}

bool NavigationService::showsOnTop(const QString &path, const QVariant &arguments) const
{
    if (_pages.isEmpty() || _pages.last().path != path)
        return false;
    // One conversation chosen in place of another is a new page, not the same one again.
    return _pages.last().arguments == argumentsFor(path, arguments);
}

QVariant NavigationService::argumentsFor(const QString &path, const QVariant &arguments) const
{
    if (arguments.isValid() || !_defaultArguments)
        return arguments;
    return _defaultArguments(path);
}

Completion<QVariant> NavigationService::pushPage(const QString &path, const QVariant &arguments, QWidget *widget)
{
    const QString below = topRouteName();
    Page page{path, argumentsFor(path, arguments), widget, {}};
    _pages.append(page);
    showPage(widget, path);
    emit routeEvent(RouteEventKind::Push, path, false, below);
    return page.result;
}

void NavigationService::showPage(QWidget *widget, const QString &path)
{
    // Focus that has to move stays on the page, never wraps to the sidebar.
    FocusKeeper::markScope(widget);
    _navigator->addWidget(widget);
    _navigator->setCurrentWidget(widget);
    emit shownPageChanged();
    if (_fadeRoutes.contains(path))
        fadeIn(widget);
    // Once the page is laid out: the focus starts on the page, where the
    // person works (its text field) or reads (its heading), not on the
    // sidebar or on whichever control happens to come first.
    enterLater(widget, kEnterTries);
}

void NavigationService::enterLater(QWidget *page, int tries)
{
    // A page builds its layout for the window's width as it first shows;
    // until then it has nothing to start on, and the focus waits on it.
    const QPointer<QWidget> shown(page);
    const QPointer<QWidget> before(QApplication::focusWidget());
    QTimer::singleShot(tries == kEnterTries ? 0 : kEnterRetryMs, page, [this, shown, before, tries] {
        if (!shown || !_navigator || _navigator->currentWidget() != shown)
            return;
        // Meanwhile the person moved the focus herself: it stays there.
        if (tries < kEnterTries && QApplication::focusWidget() != before.data())
            return;
        if (FocusKeeper::enterPage(shown))
            return;
        if (tries > 1)
            enterLater(shown, tries - 1);
        else
            FocusKeeper::focusRegion(shown);
    });
}

void NavigationService::discardPage(Page page)
{
    if (page.widget) {
        if (_navigator)
            _navigator->removeWidget(page.widget);
        page.widget->hide();
        page.widget->deleteLater();
    }
    page.result.complete(QVariant());
}

bool NavigationService::closeTopPopup(const QVariant &result)
{
    if (_popups.isEmpty())
        return false;
    const Popup popup = _popups.last();
    if (popup.close)
        popup.close(result);
    // A popup that did not unregister itself is taken off all the same, so
    // back() can never get stuck on it.
    popPopup(popup.id);
    return true;
}

bool NavigationService::popTopPage(const QVariant &result)
{
    if (_pages.size() < 2)
        return false;
    Page top = _pages.takeLast();
    if (_navigator && _pages.last().widget)
        _navigator->setCurrentWidget(_pages.last().widget);
    emit routeEvent(RouteEventKind::Pop, top.path, false, currentRoute());
    emit shownPageChanged();
    // The closing value goes first; discardPage's invalid value is then ignored.
    top.result.complete(result);
    discardPage(top);
    return true;
}

QString NavigationService::topRouteName() const
{
    return _popups.isEmpty() ? currentRoute() : _popups.last().name;
}

} // namespace core

#include "moc_navigation_service.cpp"
