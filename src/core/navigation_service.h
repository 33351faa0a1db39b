#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/completion.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <stdexcept>

class QStackedWidget;
class QWidget;

namespace core {

// A navigation to a path the route table does not know.
class APP_EXPORT UnknownRouteError : public std::runtime_error
{
public:
    explicit UnknownRouteError(const QString &path);
    QString path() const { return _path; }

private:
    QString _path;
};

// A navigation before the main window has put its page area in place.
class APP_EXPORT NavigatorMissingError : public std::logic_error
{
public:
    NavigatorMissingError();
};

enum class RouteEventKind { Push, Pop, Remove, Replace };

// Who asked for a road. A person's road (a notice's or a notification's
// button, the search palette's choice, "Nueva sesión") over a page whose
// change is on its way to the server waits for the answer, saying so, and is
// taken once the answer has landed; the program's own (an answer, a hub
// event, a timer) is refused there, as it would act on a page nobody chose.
enum class Asker { program, person };

// Whether an operation that removes pages asks their leave guards first.
// `decided`: the road asked them already, or nothing can keep the pages (the
// session has ended).
enum class Leaving { asks, decided };

// The page stack of the main window, plus the popups (dialogs, sheets, side
// panels) that open above it. Every page is named by the path it was opened
// with; route tracking and the sidebar sections compare these names.
class APP_EXPORT NavigationService : public QObject
{
    Q_OBJECT

public:
    // Builds the page of a route; nullptr for a path it does not know.
    using PageFactory = std::function<QWidget *(const QString &path, const QVariant &arguments)>;
    using RoutePredicate = std::function<bool(const QString &route)>;
    // Where back leads from a page with nothing under it; an empty path: nowhere.
    using LastPageExit = std::function<QString(const QString &route)>;
    // The arguments a route gets when it is opened without any; invalid when none.
    using DefaultArguments = std::function<QVariant(const QString &path)>;

    // Answers whether the pages from `firstLeaving` (0 = the bottom page) up
    // may go; it may ask the therapist first. Route tracking installs the
    // pages' leave guards here.
    using LeaveGate = std::function<Task<bool>(int firstLeaving)>;

    explicit NavigationService(QObject *parent = nullptr);
    ~NavigationService() override;

    void setPageFactory(PageFactory factory);
    void attach(QStackedWidget *navigator);
    // Pages of these routes fade in when they are opened.
    void setFadeRoutes(QSet<QString> routes);
    // A page left alone on the stack (opened from a sidebar that is no longer
    // shown) still has a way back: `exit` names the screen back shows instead.
    void setLastPageExit(LastPageExit exit);
    // What a route opened without arguments shows them as (its defaults), so
    // that opening it again with those same values counts as the same page.
    void setDefaultArguments(DefaultArguments defaults);
    // Every operation that removes pages (back, replace, clear, popUntil)
    // passes the gate first, whichever road called it; when a guard asks the
    // therapist, the operation waits for the answer and happens only when
    // the pages agreed and nothing moved meanwhile. One question at a time:
    // another removal while one is asked is refused.
    void setLeaveGate(LeaveGate gate);

    // Opens the page and completes with the value it closes with (`back(value)`),
    // or an invalid value when it leaves another way. Opening the page that is
    // already on top (popups aside), the same path with equal arguments, does
    // nothing and completes at once; the same path with other arguments (another
    // conversation, another patient) is another page and opens.
    // A page waiting for its change's answer is never covered: a person's
    // road waits for the answer (see `Asker`), the program's is refused.
    Task<QVariant> navigateTo(QString path, QVariant arguments = {}, Asker asker = Asker::program);
    // Puts the page in place of the top page, under the same duplicate and hold rules.
    Task<QVariant> replaceWith(QString path, QVariant arguments = {}, Asker asker = Asker::program);
    // Closes the top popup if one is open, otherwise the top page; the last
    // page gives way only to its exit. False when there was nothing to close.
    bool back(QVariant result = {});
    // The same as a task: true once something closed, false when nothing
    // could or a guard kept the page.
    Task<bool> goBack(QVariant result = {});
    // The page of `asker` leaves by itself (its model finished: a note
    // deleted, a form saved). On top, that is back(result). A covered page
    // never takes the page on top with it: it goes once it is on top again,
    // and nothing happens when it left the stack first. Anything on no page
    // goes back at once. False when nothing closed or will.
    bool backFrom(QPointer<const QObject> asker, QVariant result = {});
    // Removes every page and popup and shows the route alone.
    // A page waiting for its change's answer keeps it from happening: a
    // person's road waits for the answer, the program's is refused (the
    // end of the session, `Leaving::decided`, takes every page).
    void clearStackAndShow(QString path, QVariant arguments = {}, Leaving leaving = Leaving::asks,
                           Asker asker = Asker::program);
    // Closes popups and pages from the top until `predicate` accepts the top
    // route; held pages as for clearStackAndShow.
    void popUntil(RoutePredicate predicate, Asker asker = Asker::program);
    // A page's guard asks about a page that is covered: that page shows while
    // the question is open, so the question stands over what it is about.
    void revealPage(int index);
    // Shows the top page again after `revealPage`.
    void showTopPage();
    // Whether the page that `object` belongs to is the one on screen; true
    // for anything that belongs to no page.
    bool isShown(const QObject *object) const;
    // Completes with true once the page of `object` is on screen (at once
    // when it is, or when it belongs to no page), false when that page left
    // the stack first.
    Task<bool> untilShown(QPointer<const QObject> object);
    // Whether the page of `object` is the top page and on screen (a covered
    // page shown for its guard's question is not); true for anything that
    // belongs to no page.
    bool isOnTop(const QObject *object) const;
    // Whether the top page (popups aside) is the page of `path` with `arguments`.
    bool showsOnTop(const QString &path, const QVariant &arguments) const;

    QString currentRoute() const;
    QString previousRoute() const;
    // Whether back() would leave the top page (for the one below or the exit).
    bool canGoBack() const;
    QStringList pageStack() const;
    QWidget *currentPage() const;
    // The page at `index` (0 = bottom); nullptr outside the stack.
    QWidget *pageAt(int index) const;
    // The position (0 = bottom) of the page that `object` belongs to: the page
    // itself or anything it owns, such as its view model; -1 when none.
    int pageIndexOf(const QObject *object) const;

    // Popups announce themselves so that back() closes them first and route
    // tracking can count them. `closeFromBack` must close the popup; the popup
    // then calls popPopup. The second form receives the value given to back().
    int pushPopup(const QString &name, std::function<void()> closeFromBack);
    int pushPopup(const QString &name, std::function<void(const QVariant &)> closeFromBack);
    void popPopup(int id);
    int popupCount() const { return int(_popups.size()); }

signals:
    void routeEvent(core::RouteEventKind kind, const QString &route, bool isPopup, const QString &previousRoute);
    // Another page came on screen (opened, uncovered, revealed for a question).
    void shownPageChanged();

private:
    struct Page {
        QString path;
        // As opened; the route's defaults when it was opened without any.
        QVariant arguments;
        QPointer<QWidget> widget;
        Completion<QVariant> result;
    };
    struct Popup {
        int id;
        QString name;
        std::function<void(const QVariant &)> close;
    };

    void requireNavigator() const;
    // Asks the gate about the pages from `firstLeaving` up: true when they
    // may go and the stack is still as it was.
    Task<bool> askToLeave(int firstLeaving);
    // A person's road: completes once no page from the one `firstIndex`
    // gives (the stack as it is each time it looks) up is held, telling why
    // it waits meanwhile. False when the navigation is gone.
    Task<bool> waitOutHolds(std::function<int()> firstIndex);
    Task<> clearWhenAnswered(QString path, QVariant arguments);
    Task<> popUntilWhenAnswered(RoutePredicate predicate, int firstLeaving);
    QList<QWidget *> pageWidgets() const;
    // Completes with true once `object`'s page passes `ready`, false when it left the stack first.
    Task<bool> untilPage(QPointer<const QObject> object, std::function<bool(const QObject *)> ready);
    Task<> backWhenOnTop(QPointer<const QObject> asker, QVariant result);
    Task<> leaveAllFor(QString path, QVariant arguments);
    Task<> leaveUntil(RoutePredicate predicate, int firstLeaving);
    void clearNow(const QString &path, const QVariant &arguments);
    void popUntilNow(const RoutePredicate &predicate);
    QWidget *buildPage(const QString &path, const QVariant &arguments) const;
    QVariant argumentsFor(const QString &path, const QVariant &arguments) const;
    Completion<QVariant> pushPage(const QString &path, const QVariant &arguments, QWidget *widget);
    void showPage(QWidget *widget, const QString &path);
    // Where the focus starts on a page just shown, once it is built.
    void enterLater(QWidget *page, int tries);
    void discardPage(Page page);
    bool closeTopPopup(const QVariant &result);
    bool popTopPage(const QVariant &result);
    QString lastPageExit() const;
    QString topRouteName() const;

    PageFactory _factory;
    QPointer<QStackedWidget> _navigator;
    QSet<QString> _fadeRoutes;
    LastPageExit _lastPageExit;
    DefaultArguments _defaultArguments;
    LeaveGate _leaveGate;
    bool _askingToLeave = false;
    QList<Page> _pages;
    QList<Popup> _popups;
    int _nextPopupId = 1;
};

} // namespace core

Q_DECLARE_METATYPE(core::RouteEventKind)
