/*
 * Turns window, focus and quit notifications from Qt into one lifecycle state, and holds back the
 * closing of the main window until its handlers agree. watch() hooks up the sources; followWindow,
 * onApplicationStateChanged and onAboutToQuit then choose a target and leave the steps and signals
 * to setState. A close is refused in eventFilter while askToClose questions the handlers, and is
 * repeated with _closeConfirmed set once all have said yes.
 */
#include "core/app_lifecycle.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QWidget>

namespace core {

namespace {
// Resumed, inactive, hidden and paused form one line; the window moves along it.
int depth(AppLifecycleState state)
{
    // These numbers are also the indexes into the array in atDepth, so the two must keep the same
    // order.
    switch (state) {
    case AppLifecycleState::Resumed:
        return 0;
    case AppLifecycleState::Inactive:
        return 1;
    case AppLifecycleState::Hidden:
        return 2;
    case AppLifecycleState::Paused:
        return 3;
    case AppLifecycleState::Detached:
        return 4;
    }
    return 0;
}

AppLifecycleState atDepth(int value)
{
    // Holds depths 0 to 3 only. Detached has depth 4 and no entry, which is why setState deals
    // with it before it starts stepping.
    static constexpr AppLifecycleState line[] = {AppLifecycleState::Resumed, AppLifecycleState::Inactive,
                                                 AppLifecycleState::Hidden, AppLifecycleState::Paused};
    return line[value];
}
} // namespace

AppLifecycle::AppLifecycle(QObject *parent) : QObject(parent)
{
    // Registers the type so that the state can be carried by queued signal connections.
    qRegisterMetaType<core::AppLifecycleState>();
}

AppLifecycle::~AppLifecycle() = default;

void AppLifecycle::watch(QWidget *mainWindow)
{
    // Without this the previous window would go on sending its events here. Passing null just lets
    // go of the old window.
    if (_window)
        _window->removeEventFilter(this);
    _window = mainWindow;
    if (!_window)
        return;
    _window->installEventFilter(this);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Unique connections keep a second watch() from having each application signal handled
        // twice.
        connect(app, &QGuiApplication::applicationStateChanged, this, &AppLifecycle::onApplicationStateChanged,
                Qt::UniqueConnection);
        connect(app, &QCoreApplication::aboutToQuit, this, &AppLifecycle::onAboutToQuit, Qt::UniqueConnection);
    }
}

void AppLifecycle::setState(AppLifecycleState state)
{
    if (state == _state)
        return;
    if (state == AppLifecycleState::Detached || _state == AppLifecycleState::Detached) {
        _state = state;
        emit stateChanged(_state);
        return;
    }
    // Going from Resumed to Paused announces Inactive, Hidden and Paused; the way back announces
    // Hidden, Inactive and Resumed.
    const int step = depth(state) > depth(_state) ? 1 : -1;
    while (_state != state) {
        _state = atDepth(depth(_state) + step);
        emit stateChanged(_state);
    }
}

std::function<void()> AppLifecycle::addCloseRequestHandler(std::function<Task<bool>()> handler)
{
    const int id = _nextHandlerId++;
    _closeHandlers.append(Handler{id, std::move(handler)});
    // The returned function may be called after this object is gone, so the guard is tested before
    // any member is touched. Ids are not reused, so calling it twice removes nothing else.
    const auto guard = _alive.guard();
    return [this, guard, id] {
        if (!guard)
            return;
        _closeHandlers.removeIf([id](const Handler &entry) { return entry.id == id; });
    };
}

bool AppLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        followWindow();
        break;
    case QEvent::Close:
        // A confirmed close, or one with nobody to ask, goes on to the window as usual.
        if (_closeConfirmed || _closeHandlers.isEmpty())
            break;
        // The handlers may ask the therapist (a recording still uploading), so
        // the close waits for them and is repeated once they all agree.
        event->ignore();
        // Further attempts to close during the questions are refused too, but do not start a
        // second round.
        if (!_closeRequestRunning) {
            _closeRequestRunning = true;
            // The list is passed by value, so handlers added or removed during a wait do not
            // disturb the loop; one removed in the meantime is still asked in this round.
            spawn(askToClose(_closeHandlers), "AppLifecycle.closeRequest");
        }
        // Returning true keeps the refused event from reaching the window's own handling.
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void AppLifecycle::followWindow()
{
    // Windows may still be hidden while the application quits; those events must not pull the
    // state back from Detached.
    if (_state == AppLifecycleState::Detached || !_window)
        return;
    const bool background = _window->isMinimized() || !_window->isVisible();
    setState(background ? AppLifecycleState::Paused : AppLifecycleState::Resumed);
}

void AppLifecycle::onApplicationStateChanged(Qt::ApplicationState state)
{
    // Focus only moves between resumed and inactive; a minimised window stays
    // in the background until it is restored.
    if (state == Qt::ApplicationActive && _state == AppLifecycleState::Inactive)
        setState(AppLifecycleState::Resumed);
    else if (state != Qt::ApplicationActive && _state == AppLifecycleState::Resumed)
        setState(AppLifecycleState::Inactive);
}

void AppLifecycle::onAboutToQuit()
{
    setState(AppLifecycleState::Detached);
}

Task<> AppLifecycle::askToClose(QList<Handler> handlers)
{
    const auto guard = _alive.guard();
    bool allowed = true;
    try {
        for (const auto &handler : handlers) {
            const bool answer = co_await handler.ask();
            // The object may have been destroyed during the wait, so no member may be used before
            // this test.
            if (!guard)
                co_return;
            if (!answer) {
                allowed = false;
                break;
            }
        }
    } catch (...) {
        // A handler that failed cannot vouch for unsaved audio: stay open.
        if (guard)
            _closeRequestRunning = false;
        throw;
    }
    // Reset whether or not the close was allowed, so that a later attempt after a refusal asks the
    // handlers again.
    _closeRequestRunning = false;
    if (!allowed || !_window)
        co_return;
    // Closed again from the event loop: handlers that answered at once would
    // otherwise re-close inside the close being refused, which Qt ignores.
    QMetaObject::invokeMethod(
        _window,
        [this, guard] {
            // Tested again because the object or the window can disappear before the queued call
            // runs.
            if (!guard || !_window)
                return;
            // close() delivers its event before it returns, so the flag covers this one attempt.
            // If the window stays open after all, the next close asks the handlers again.
            _closeConfirmed = true;
            _window->close();
            _closeConfirmed = false;
        },
        Qt::QueuedConnection);
}

} // namespace core

#include "moc_app_lifecycle.cpp"
