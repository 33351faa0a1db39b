#pragma once

#include "app_export.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// One display as the window manager sees it; rectangles in logical pixels of
// the virtual desktop.
struct APP_EXPORT ScreenArea {
    QRect geometry;
    // The part not covered by task bars and docks.
    QRect workArea;
    bool primary = false;
};

// What the application asks of the desktop's window manager for its main
// window. Every call acts at once; a failure is thrown to the caller.
class APP_EXPORT WindowManager
{
public:
    virtual ~WindowManager() = default;

    // Binds to the main window; the first call must come before any other.
    virtual void ensureInitialized() = 0;

    virtual bool isMaximized() const = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;

    // Position and size of the window in its normal (not maximised) state.
    virtual QRect bounds() const = 0;
    virtual void setBounds(const QRect &bounds) = 0;
    virtual void setSize(const QSize &size) = 0;
    virtual void setPosition(const QPoint &topLeft) = 0;

    virtual QSize minimumSize() const = 0;
    virtual void setMinimumSize(const QSize &size) = 0;

    // Hides the title bar together with the window buttons, or brings both back.
    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;

    // Whether the window is shown (not closed, nor going away).
    virtual bool isShown() const = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    // Lets the user move the window with the mouse button that is down now.
    virtual void startDragging() = 0;

    virtual QList<ScreenArea> screens() const = 0;
    virtual QPoint cursorPosition() const = 0;
};
