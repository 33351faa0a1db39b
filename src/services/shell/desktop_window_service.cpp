#include "services/shell/desktop_window_service.h"

#include "core/service_locator.h"
#include "platform/window_manager.h"

DesktopWindowService::DesktopWindowService(QObject *parent) : QObject(parent) {}

WindowManager &DesktopWindowService::windowManager() const
{
    return core::locator().get<WindowManager>();
}

core::Task<> DesktopWindowService::init()
{
    if (!_enabled || _initialized)
        co_return;
    windowManager().ensureInitialized();
    _initialized = true;
}

core::Task<> DesktopWindowService::enterMiniMode()
{
    if (!_enabled || _miniMode)
        co_return;
    co_await init();
    WindowManager &wm = windowManager();

    _wasMaximized = wm.isMaximized();
    if (_wasMaximized)
        wm.unmaximize();
    _savedBounds = wm.bounds();

    _miniMode = true;
    emit changed();

    wm.setTitleBarHidden(true);
    // The normal window's own minimum (400 x 640) would keep it from shrinking.
    _savedMinimumSize = wm.minimumSize();
    wm.setMinimumSize(miniSize);
    wm.setSize(miniSize);

    const QRect workArea = workAreaUnderCursor(wm);
    wm.setPosition(QPoint(workArea.x() + workArea.width() - miniSize.width(),
                          workArea.y() + workArea.height() - miniSize.height()));
    wm.setAlwaysOnTop(true);
}

core::Task<> DesktopWindowService::exitMiniMode()
{
    if (!_enabled || !_miniMode)
        co_return;
    WindowManager &wm = windowManager();

    _miniMode = false;
    emit changed();

    // A window that was closed, or is going away with the program (its pages
    // leave while it is destroyed), is not brought back: nothing of it is
    // touched, so it is neither shown again nor reached half destroyed.
    if (!wm.isShown()) {
        _savedMinimumSize.reset();
        co_return;
    }
    wm.setAlwaysOnTop(false);
    wm.setTitleBarHidden(false);
    // Back to the minimum the window had, not to none: the normal window must
    // not become smaller than its layouts allow.
    if (_savedMinimumSize) {
        wm.setMinimumSize(*_savedMinimumSize);
        _savedMinimumSize.reset();
    }
    if (_savedBounds)
        wm.setBounds(*_savedBounds);
    if (_wasMaximized)
        wm.maximize();
    co_await bringToFront();
}

core::Task<> DesktopWindowService::bringToFront()
{
    if (!_enabled)
        co_return;
    co_await init();
    WindowManager &wm = windowManager();
    wm.show();
    wm.focus();
}

core::Task<> DesktopWindowService::startDragging()
{
    if (!_enabled)
        co_return;
    windowManager().startDragging();
}

QRect DesktopWindowService::workAreaUnderCursor(const WindowManager &wm)
{
    const QList<ScreenArea> screens = wm.screens();
    const QPoint cursor = wm.cursorPosition();
    for (const ScreenArea &screen : screens) {
        if (screen.geometry.contains(cursor))
            return screen.workArea;
    }
    for (const ScreenArea &screen : screens) {
        if (screen.primary)
            return screen.workArea;
    }
    return screens.isEmpty() ? QRect() : screens.constFirst().workArea;
}
