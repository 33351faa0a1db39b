#pragma once

#include "app_export.h"
#include "platform/window_manager.h"

#include <QPointer>
#include <QWidget>

// The window manager on the Qt main window recorded by the entry.
class APP_EXPORT QtWindowManager final : public WindowManager
{
public:
    void ensureInitialized() override;

    bool isMaximized() const override;
    void maximize() override;
    void unmaximize() override;

    QRect bounds() const override;
    void setBounds(const QRect &bounds) override;
    void setSize(const QSize &size) override;
    void setPosition(const QPoint &topLeft) override;

    QSize minimumSize() const override;
    void setMinimumSize(const QSize &size) override;

    void setTitleBarHidden(bool hidden) override;
    void setAlwaysOnTop(bool onTop) override;

    bool isShown() const override { return _window && _window->isVisible(); }
    void show() override;
    void focus() override;
    void startDragging() override;

    QList<ScreenArea> screens() const override;
    QPoint cursorPosition() const override;

    // Shows a window shown long before, whatever became of it: minimised,
    // hidden, or withdrawn by the window manager while Qt counts it as shown.
    static void restore(QWidget &window);
    // The same, then on top and active (a second start of the program).
    static void bringToFront(QWidget &window);

private:
    QWidget &window() const;
    void setFlagKeepingVisible(Qt::WindowType flag, bool on);

    QPointer<QWidget> _window;
};
