#include "platform/qt_window_manager.h"

#include "platform/main_window.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <stdexcept>

void QtWindowManager::ensureInitialized()
{
    if (_window)
        return;
    _window = mainWindow();
    if (!_window)
        throw std::logic_error("The window manager has no main window to control");
}

QWidget &QtWindowManager::window() const
{
    if (!_window)
        throw std::logic_error("The window manager is not initialised");
    return *_window;
}

bool QtWindowManager::isMaximized() const
{
    return window().isMaximized();
}

void QtWindowManager::maximize()
{
    window().showMaximized();
}

void QtWindowManager::unmaximize()
{
    window().showNormal();
}

QRect QtWindowManager::bounds() const
{
    return window().normalGeometry();
}

void QtWindowManager::setBounds(const QRect &bounds)
{
    window().setGeometry(bounds);
}

void QtWindowManager::setSize(const QSize &size)
{
    window().resize(size);
}

void QtWindowManager::setPosition(const QPoint &topLeft)
{
    QWidget &target = window();
    // Without a frame the window's own corner is the frame's. The widget's
    // record of its frame may still hold the title bar just hidden in place,
    // which would push the mini window past the corner of the screen.
    if (target.windowFlags() & Qt::FramelessWindowHint)
        target.setGeometry(QRect(topLeft, target.size()));
    else
        target.move(topLeft);
}

QSize QtWindowManager::minimumSize() const
{
    return window().minimumSize();
}

void QtWindowManager::setMinimumSize(const QSize &size)
{
    window().setMinimumSize(size);
}

namespace {

// Hiding the window (as a flag change does) leaves the widgets without an
// active window, while the window system may still count the same window as
// focused: activating it again then changes nothing there, and the widgets
// never hear it. Without an active window no shortcut fires and nothing has
// the focus (the recording page's Space and Ctrl+Enter after the mini window).
void keepWidgetsActive(QWidget &target)
{
    QWindow *handle = target.windowHandle();
    if (handle && QGuiApplication::focusWindow() == handle && QApplication::activeWindow() != &target)
        QApplication::setActiveWindow(&target);
}

} // namespace

void QtWindowManager::setFlagKeepingVisible(Qt::WindowType flag, bool on)
{
    QWidget &target = window();
    if (bool(target.windowFlags() & flag) == on)
        return;
    const Qt::WindowFlags flags = on ? target.windowFlags() | flag : target.windowFlags() & ~flag;
    QWindow *handle = target.windowHandle();
    if (!handle || !target.isVisible()) {
        target.setWindowFlags(flags);
        return;
    }
    // QWidget::setWindowFlags hides the shown window and shows it again. An
    // unmap followed at once by a map can cross the window manager's answer to
    // the unmap, which then withdraws the window for good while Qt counts it
    // as shown (finishing a session from the mini window left the therapist
    // without any window). The native window takes the new frame and stacking
    // in place instead, and the widget just records them.
    target.overrideWindowFlags(flags);
    handle->setFlags(flags);
}

void QtWindowManager::setTitleBarHidden(bool hidden)
{
    setFlagKeepingVisible(Qt::FramelessWindowHint, hidden);
}

void QtWindowManager::setAlwaysOnTop(bool onTop)
{
    setFlagKeepingVisible(Qt::WindowStaysOnTopHint, onTop);
}

void QtWindowManager::show()
{
    QWidget &target = window();
    if (target.isMinimized())
        target.setWindowState(target.windowState() & ~Qt::WindowMinimized);
    target.show();
}

void QtWindowManager::focus()
{
    QWidget &target = window();
    target.raise();
    target.activateWindow();
    keepWidgetsActive(target);
}

void QtWindowManager::restore(QWidget &target)
{
    if (target.isMinimized())
        target.setWindowState(target.windowState() & ~Qt::WindowMinimized);
    QWindow *handle = target.windowHandle();
    // Shown for Qt but not on the screen (withdrawn by the window manager
    // behind Qt's back): showing again does nothing, so map it anew. Only for
    // a window shown long before, as when a person starts the program again;
    // a window just shown is not on the screen yet either.
    if (target.isVisible() && handle && !handle->isExposed() && !target.isMinimized()) {
        target.hide();
        target.show();
        return;
    }
    target.show();
}

void QtWindowManager::bringToFront(QWidget &target)
{
    restore(target);
    target.raise();
    target.activateWindow();
    keepWidgetsActive(target);
}

void QtWindowManager::startDragging()
{
    if (QWindow *handle = window().windowHandle())
        handle->startSystemMove();
}

QList<ScreenArea> QtWindowManager::screens() const
{
    QList<ScreenArea> areas;
    const QScreen *primary = QGuiApplication::primaryScreen();
    for (const QScreen *screen : QGuiApplication::screens())
        areas << ScreenArea{screen->geometry(), screen->availableGeometry(), screen == primary};
    return areas;
}

QPoint QtWindowManager::cursorPosition() const
{
    return QCursor::pos();
}
