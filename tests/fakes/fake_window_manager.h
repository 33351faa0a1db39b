#pragma once

#include "platform/window_manager.h"

#include <QString>
#include <QStringList>

// A window that exists only as numbers: every call is written to `calls` and
// changes the recorded state the way a desktop window manager would.
class FakeWindowManager final : public WindowManager
{
public:
    FakeWindowManager();

    void ensureInitialized() override;
    bool isMaximized() const override { return maximized; }
    void maximize() override;
    void unmaximize() override;
    QRect bounds() const override { return normalBounds; }
    void setBounds(const QRect &bounds) override;
    void setSize(const QSize &size) override;
    void setPosition(const QPoint &topLeft) override;
    QSize minimumSize() const override { return minimum; }
    void setMinimumSize(const QSize &size) override;
    void setTitleBarHidden(bool hidden) override;
    void setAlwaysOnTop(bool onTop) override;
    bool isShown() const override { return visible; }
    void show() override;
    void focus() override;
    void startDragging() override;
    QList<ScreenArea> screens() const override { return screenAreas; }
    QPoint cursorPosition() const override { return cursor; }

    // The window's geometry as the user sees it (the whole work area when maximised).
    QRect visibleBounds() const;

    QStringList calls;
    // A call of this name throws instead of acting.
    QString failOn;

    int initializeCount = 0;
    bool maximized = false;
    QRect normalBounds{100, 80, 1280, 800};
    QSize minimum{400, 640};
    bool titleBarHidden = false;
    bool alwaysOnTop = false;
    bool visible = true;
    bool focused = false;
    QList<ScreenArea> screenAreas;
    QPoint cursor{10, 10};

private:
    void record(const QString &call);
};
