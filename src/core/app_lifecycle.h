#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace core {

enum class AppLifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

// The application's lifecycle as the rest of the code sees it. A minimised or
// hidden main window counts as background (inactive, hidden, paused) so the
// privacy lock can start counting; focus moving to another program is only
// inactive. Closing the main window first asks the close-request handlers.
class APP_EXPORT AppLifecycle : public QObject
{
    Q_OBJECT

public:
    explicit AppLifecycle(QObject *parent = nullptr);
    ~AppLifecycle() override;

    AppLifecycleState state() const { return _state; }

    // Follows the main window and the application's focus from now on.
    void watch(QWidget *mainWindow);
    // Moves to `state`, passing through the states between (resumed, inactive,
    // hidden, paused), each announced in turn. Detached is reached directly.
    void setState(AppLifecycleState state);

    // Asked, in the order added, when the main window is about to close; the
    // first false keeps it open. Returns a function that removes the handler.
    std::function<void()> addCloseRequestHandler(std::function<Task<bool>()> handler);
    // True while the handlers are being asked about a close.
    bool isCloseRequestRunning() const { return _closeRequestRunning; }

signals:
    void stateChanged(core::AppLifecycleState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Handler {
        int id;
        std::function<Task<bool>()> ask;
    };

    void followWindow();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void onAboutToQuit();
    Task<> askToClose(QList<Handler> handlers);

    AppLifecycleState _state = AppLifecycleState::Resumed;
    QPointer<QWidget> _window;
    QList<Handler> _closeHandlers;
    int _nextHandlerId = 1;
    bool _closeRequestRunning = false;
    bool _closeConfirmed = false;
    AliveToken _alive;
};

} // namespace core

Q_DECLARE_METATYPE(core::AppLifecycleState)
