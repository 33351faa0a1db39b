#include "services/shell/current_route_service.h"
#include "core/discard_question.h"

#include "core/dialog_service.h"
#include "core/page_hold.h"
#include "core/service_locator.h"

#include <QMetaObject>
#include <QWidget>

#include <algorithm>

namespace {

core::Task<bool> leaveFreely()
{
    co_return true;
}

} // namespace

CurrentRouteService::CurrentRouteService(QObject *parent) : QObject(parent)
{
}

void CurrentRouteService::observe(core::NavigationService &navigation)
{
    if (_navigation)
        disconnect(_navigation, nullptr, this, nullptr);
    _navigation = &navigation;
    connect(&navigation, &core::NavigationService::routeEvent, this, &CurrentRouteService::onRouteEvent);
    // The navigation asks the guards itself before any page goes, so a road
    // that never heard of them (a link, a notification) cannot skip them.
    const QPointer<CurrentRouteService> self(this);
    navigation.setLeaveGate([self](int firstLeaving) -> core::Task<bool> {
        return self ? self->_gate(firstLeaving) : leaveFreely();
    });
}

QString CurrentRouteService::current() const
{
    for (qsizetype i = _pageRoutes.size() - 1; i >= 0; --i)
        if (!_pageRoutes[i].isEmpty())
            return _pageRoutes[i];
    return {};
}

QStringList CurrentRouteService::stack() const
{
    QStringList named;
    for (const QString &name : _pageRoutes)
        if (!name.isEmpty())
            named << name;
    return named;
}

CurrentRouteService::LeaveGuardRemover CurrentRouteService::addLeaveGuard(LeaveGuard guard)
{
    return _add(nullptr, std::move(guard));
}

CurrentRouteService::LeaveGuardRemover CurrentRouteService::addLeaveGuard(QObject *owner, LeaveGuard guard)
{
    return _add(owner, std::move(guard));
}

core::Task<bool> CurrentRouteService::askToDiscard(QString description)
{
    // Without a way to ask, the page cannot hold the therapist back.
    if (!core::locator().isRegistered<core::DialogService>())
        co_return true;
    const core::DialogRequest request =
        core::DiscardQuestion::request(QStringLiteral("¿Descartar los cambios?"), description);
    const std::optional<core::DialogResponse> answer =
        co_await core::locator().get<core::DialogService>().showDialog(request);
    co_return answer && answer->confirmed;
}

namespace {

core::Task<bool> askIfUnsent(QPointer<QObject> owner, std::function<bool()> hasUnsentText)
{
    if (!owner || !hasUnsentText())
        co_return true;
    const bool discard =
        co_await CurrentRouteService::askToDiscard(QStringLiteral("Lo que escribiste todavía no se guardó y se va a perder."));
    co_return discard;
}

} // namespace

CurrentRouteService::LeaveGuardRemover CurrentRouteService::addUnsentTextGuard(QObject *owner,
                                                                              std::function<bool()> hasUnsentText)
{
    QPointer<QObject> weak(owner);
    // Each call makes its own coroutine from copies; the guard holds no reference.
    return _add(owner, [weak, hasUnsentText]() { return askIfUnsent(weak, hasUnsentText); },
                [weak, hasUnsentText]() { return weak && hasUnsentText(); });
}

CurrentRouteService::LeaveGuardRemover CurrentRouteService::_add(QObject *owner, LeaveGuard guard,
                                                                std::function<bool()> hasQuestion)
{
    const int id = _nextGuardId++;
    _leaveGuards.append(Guard{id, owner != nullptr, owner, false, std::move(guard), std::move(hasQuestion)});
    if (owner)
        connect(owner, &QObject::destroyed, this, [this, id] { _removeGuard(id); });
    QPointer<CurrentRouteService> self(this);
    return [self, id] {
        if (self)
            self->_removeGuard(id);
    };
}

void CurrentRouteService::_removeGuard(int id)
{
    _leaveGuards.removeIf([id](const Guard &guard) { return guard.id == id; });
}

void CurrentRouteService::_findGuardPages()
{
    if (!_navigation)
        return;
    for (Guard &guard : _leaveGuards) {
        if (!guard.owned || !guard.owner)
            continue;
        if (_navigation->pageIndexOf(guard.owner) >= 0)
            guard.pageSeen = true;
    }
}

int CurrentRouteService::_pageOf(const Guard &guard) const
{
    return guard.owned && guard.owner && _navigation ? _navigation->pageIndexOf(guard.owner) : -1;
}

bool CurrentRouteService::_asks(const Guard &guard, int firstLeaving) const
{
    if (!guard.owned)
        return true;
    if (!guard.owner)
        return false;
    const int index = _pageOf(guard);
    if (index < 0)
        // A page that has left the stack takes its question with it; an owner
        // never seen on a page (built outside the navigation) still asks.
        return !guard.pageSeen;
    return index >= firstLeaving;
}

core::Task<bool> CurrentRouteService::confirmLeave()
{
    return _confirm(0);
}

core::Task<bool> CurrentRouteService::confirmBack()
{
    const int top = _navigation ? int(_navigation->pageStack().size()) - 1 : 0;
    return _confirm(std::max(top, 0));
}

core::Task<> CurrentRouteService::leavePage(QObject *owner)
{
    const QPointer<QObject> weak(owner);
    const QPointer<core::NavigationService> navigation(_navigation);
    if (!navigation)
        co_return;
    const int page = navigation->pageIndexOf(owner);
    const QStringList stack = navigation->pageStack();
    const bool allowed = co_await confirmBack();
    if (!allowed || !weak || !navigation || navigation->popupCount() > 0)
        co_return;
    // Still on that page, and it is still the top one (an owner outside the
    // pages: nothing moved meanwhile).
    const bool stillThere = page >= 0 ? navigation->pageIndexOf(weak) == page && page == int(stack.size()) - 1
                                               && navigation->pageStack().size() == stack.size()
                                      : navigation->pageStack() == stack;
    if (stillThere)
        navigation->back();
}

core::Task<bool> CurrentRouteService::_gate(int firstLeaving)
{
    // The road asked these guards a moment ago and goes on now: the
    // therapist is not asked twice.
    if (_agreement && _agreement->firstLeaving <= firstLeaving && _navigation
        && _agreement->pages == _pageWidgets())
        co_return true;
    const bool allowed = co_await _ask(firstLeaving);
    co_return allowed;
}

core::Task<bool> CurrentRouteService::_confirm(int firstLeaving)
{
    const QPointer<CurrentRouteService> self(this);
    // A page waiting for its change's answer stays until it has it,
    // whichever road asks (a section, back, the window closing, the
    // sign-out): the road says why it waits, then goes on, asking the pages
    // as they are by then; a road whose page the answer took away finds
    // nothing to ask and looks itself at where it stands.
    co_await core::PageHold::waitOut(_navigation, firstLeaving);
    if (!self)
        co_return false;
    const bool allowed = co_await _ask(firstLeaving);
    if (!self || !allowed)
        co_return allowed;
    // Good for the road that asked, in this turn of the event loop only.
    _agreement = Agreement{firstLeaving, _pageWidgets()};
    QMetaObject::invokeMethod(
        this, [self] { if (self) self->_agreement.reset(); }, Qt::QueuedConnection);
    co_return true;
}

QList<QObject *> CurrentRouteService::_pageWidgets() const
{
    QList<QObject *> pages;
    if (!_navigation)
        return pages;
    const int count = int(_navigation->pageStack().size());
    for (int i = 0; i < count; ++i)
        pages.append(_navigation->pageAt(i));
    return pages;
}

core::Task<bool> CurrentRouteService::_ask(int firstLeaving)
{
    // One round at a time: a second road out while a guard asks (a click on
    // the sidebar beside the question) keeps the pages.
    if (_asking)
        co_return false;
    // A copy, newest first: an editor that closes (or opens) while a guard
    // asks the therapist must not disturb the round.
    _findGuardPages();
    struct Asked {
        LeaveGuard ask;
        QPointer<QObject> owner;
    };
    QList<Asked> guards;
    for (auto it = _leaveGuards.rbegin(); it != _leaveGuards.rend(); ++it)
        if (_asks(*it, firstLeaving) && (!it->hasQuestion || it->hasQuestion()))
            guards.append(Asked{it->ask, it->owner});
    if (guards.isEmpty())
        co_return true;
    const QPointer<CurrentRouteService> self(this);
    const QPointer<core::NavigationService> navigation(_navigation);
    bool revealed = false;
    bool allowed = true;
    _asking = true;
    try {
        for (const Asked &guard : guards) {
            // A covered page's question stands over that page, never over the
            // page of another patient that covers it.
            const int page = guard.owner && navigation ? navigation->pageIndexOf(guard.owner) : -1;
            if (page >= 0 && navigation) {
                navigation->revealPage(page);
                revealed = true;
            }
            allowed = co_await guard.ask();
            if (!self)
                co_return false;
            if (!allowed)
                break;
        }
    } catch (...) {
        if (self)
            _asking = false;
        throw;
    }
    _asking = false;
    if (revealed && navigation)
        navigation->showTopPage();
    co_return allowed;
}

void CurrentRouteService::onRouteEvent(core::RouteEventKind kind, const QString &route, bool isPopup,
                                       const QString &previousRoute)
{
    switch (kind) {
    case core::RouteEventKind::Push:
        _push(Route{route, isPopup});
        break;
    case core::RouteEventKind::Pop:
    case core::RouteEventKind::Remove:
        _remove(Route{route, isPopup});
        break;
    case core::RouteEventKind::Replace:
        // The navigation replaces pages only, and names the old page as the
        // previous route.
        _replace(Route{previousRoute, false}, Route{route, isPopup});
        break;
    }
}

void CurrentRouteService::_push(const Route &route)
{
    if (route.isPopup)
        ++_popupCount;
    else
        _pageRoutes.append(route.name);
    _findGuardPages();
    _changed();
}

void CurrentRouteService::_remove(const Route &route)
{
    if (route.isPopup) {
        if (_popupCount == 0)
            return;
        --_popupCount;
        _changed();
        return;
    }
    // Pages leave from the top down, so the newest page of that name is the one.
    const qsizetype index = _pageRoutes.lastIndexOf(route.name);
    if (index < 0)
        return;
    _pageRoutes.removeAt(index);
    _changed();
}

void CurrentRouteService::_replace(const Route &oldRoute, const Route &newRoute)
{
    const qsizetype index = oldRoute.isPopup ? -1 : _pageRoutes.lastIndexOf(oldRoute.name);
    if (index >= 0 && !newRoute.isPopup) {
        _pageRoutes[index] = newRoute.name;
        _changed();
        return;
    }
    _remove(oldRoute);
    _push(newRoute);
}

void CurrentRouteService::_changed()
{
    // Listeners (the shell's sidebar, back links) hear once per turn of the
    // event loop, after every page a clear-and-show removes is gone.
    if (_notifyPending)
        return;
    _notifyPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            _notifyPending = false;
            emit changed();
        },
        Qt::QueuedConnection);
}

#include "moc_current_route_service.cpp"
