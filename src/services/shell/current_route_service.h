#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/navigation_service.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// Which pages are open, bottom to top, and how many popups (dialogs, sheets,
// side panels) sit above them. The desktop shell marks the current section
// from it and leaves Ctrl+K alone while a popup is open; screens word their
// back links from the stack.
//
// It also keeps the leave guards of pages that must not go unasked: typed
// text the server does not have yet (a note section, a new patient, a
// template, an intake form), a recording in progress. The navigation asks
// them itself before it removes any page, whichever road removes it (back,
// Esc, a section, a link, a notification): the guards of the pages that go,
// newest first. Roads that do more than navigate (the closing window, the
// sign-out) ask `confirmLeave` first; a road that asked and then navigates in
// the same turn is not asked twice. Any guard can keep the therapist where
// they are. A guard belongs to the page of its owner and never outlives it:
// it goes with its owner, and once that page has left the stack nothing asks
// it again.
class APP_EXPORT CurrentRouteService : public QObject
{
    Q_OBJECT

public:
    // Answers whether leaving is allowed; may ask the therapist first. The
    // guard object is kept alive while its answer is awaited.
    using LeaveGuard = std::function<core::Task<bool>()>;
    // Removes the guard it was returned for.
    using LeaveGuardRemover = std::function<void()>;

    explicit CurrentRouteService(QObject *parent = nullptr);

    // Follows the main window's navigation from now on (done once, by the root
    // screen). Routes opened before are not known.
    void observe(core::NavigationService &navigation);

    // The topmost page that has a name; empty when none has.
    QString current() const;
    // The named pages, bottom to top.
    QStringList stack() const;
    // Open popups; above zero the shell treats a popup as on top.
    int popupCount() const { return _popupCount; }

    // A guard that belongs to no page: asked by every way of leaving.
    LeaveGuardRemover addLeaveGuard(LeaveGuard guard);
    // A guard of the page that `owner` (a page's view model) sits on, found
    // when asked; it is removed when the owner is destroyed.
    LeaveGuardRemover addLeaveGuard(QObject *owner, LeaveGuard guard);
    // The common guard of a page with typed, unsent text: while
    // `hasUnsentText` says so, leaving asks "¿Descartar los cambios?" and
    // only "Descartar" lets the page go.
    LeaveGuardRemover addUnsentTextGuard(QObject *owner, std::function<bool()> hasUnsentText);
    // The question itself, with what would be lost in `description`: true
    // only on "Descartar"; true as well when there is no way to ask.
    static core::Task<bool> askToDiscard(QString description);
    // Every page is about to go (another section, the window closing, the
    // sign-out). Asks the guards, newest first, and stops at the first that
    // does not agree. True when all agree or there are none.
    core::Task<bool> confirmLeave();
    // Only the top page is about to go: asks its guards and those of no page.
    core::Task<bool> confirmBack();
    // A page's own back control: closes the page `owner` sits on once its
    // guards agree, unless the therapist went elsewhere meanwhile.
    core::Task<> leavePage(QObject *owner);

signals:
    // The stack or the popup count changed. Several changes in one turn of
    // the event loop (a clear-and-show removes many pages) give one signal,
    // after them.
    void changed();

private:
    struct Route {
        QString name;
        bool isPopup = false;
    };

    void onRouteEvent(core::RouteEventKind kind, const QString &route, bool isPopup, const QString &previousRoute);
    void _push(const Route &route);
    void _remove(const Route &route);
    void _replace(const Route &oldRoute, const Route &newRoute);
    void _changed();

    struct Guard {
        int id = 0;
        bool owned = false;
        QPointer<QObject> owner;
        // The owner has been seen on a page of the stack.
        bool pageSeen = false;
        LeaveGuard ask;
        // Whether it has anything to ask now; none: it always may. A guard
        // with nothing to ask is passed over, and its page is not shown for it.
        std::function<bool()> hasQuestion;
    };
    // The guards of the pages from `firstLeaving` up agreed, for the road
    // that asked; the pages as they were then.
    struct Agreement {
        int firstLeaving = 0;
        QList<QObject *> pages;
    };

    LeaveGuardRemover _add(QObject *owner, LeaveGuard guard, std::function<bool()> hasQuestion = {});
    void _removeGuard(int id);
    // Notes on which page each guard's owner sits, while it is on the stack.
    void _findGuardPages();
    int _pageOf(const Guard &guard) const;
    bool _asks(const Guard &guard, int firstLeaving) const;
    QList<QObject *> _pageWidgets() const;
    // A road asks, then removes pages itself.
    core::Task<bool> _confirm(int firstLeaving);
    // The navigation asks before it removes pages.
    core::Task<bool> _gate(int firstLeaving);
    core::Task<bool> _ask(int firstLeaving);

    QPointer<core::NavigationService> _navigation;
    // Page names bottom to top; an unnamed page is kept as an empty name.
    QStringList _pageRoutes;
    int _popupCount = 0;
    bool _notifyPending = false;
    QList<Guard> _leaveGuards;
    std::optional<Agreement> _agreement;
    bool _asking = false;
    int _nextGuardId = 1;
};
