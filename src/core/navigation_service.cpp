#include "core/navigation_service.h"

#include "core/focus_keeper.h"
#include "core/motion.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>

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

Task<QVariant> NavigationService::navigateTo(QString path, QVariant arguments)
{
    requireNavigator();
    if (showsOnTop(path, arguments))
        co_return QVariant();
    const Completion<QVariant> result = pushPage(path, arguments, buildPage(path, arguments));
    co_return co_await result.result();
}

Task<QVariant> NavigationService::replaceWith(QString path, QVariant arguments)
{
    requireNavigator();
    if (showsOnTop(path, arguments))
        co_return QVariant();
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

bool NavigationService::back(QVariant result)
{
    if (closeTopPopup(result))
        return true;
    if (popTopPage(result))
        return true;
    const QString exit = lastPageExit();
    if (exit.isEmpty())
        return false;
    clearStackAndShow(exit);
    return true;
}

void NavigationService::clearStackAndShow(QString path, QVariant arguments)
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

void NavigationService::popUntil(RoutePredicate predicate)
{
    while (!predicate(topRouteName())) {
        if (!closeTopPopup(QVariant()) && !popTopPage(QVariant()))
            return;
    }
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

int NavigationService::pageIndexOf(const QObject *object) const
{
    for (const QObject *node = object; node; node = node->parent())
        for (qsizetype i = _pages.size() - 1; i >= 0; --i)
            if (_pages[i].widget == node)
                return int(i);
    return -1;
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
