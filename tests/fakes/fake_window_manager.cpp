/*
 * Stands in for the desktop window by keeping its state in plain fields. Each operation passes
 * through record before changing anything, so the call log keeps their order and a refused call
 * leaves the state as it was. Maximizing only sets a flag: normalBounds keeps the restored
 * rectangle, and visibleBounds works out what would be seen.
 */
#include "fakes/fake_window_manager.h"

#include <stdexcept>

FakeWindowManager::FakeWindowManager()
{
    // One 1920 x 1080 display with a 40 pixel task bar at the bottom.
    screenAreas << ScreenArea{QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), true};
}

void FakeWindowManager::record(const QString &call)
{
    // Only the part before the parenthesis is compared, so failOn "setSize" refuses
    // "setSize(800x600)" and every other size.
    const QString name = call.section(QLatin1Char('('), 0, 0);
    if (!failOn.isEmpty() && name == failOn)
        throw std::runtime_error(("window manager refused " + name).toStdString());
    calls << call;
}

void FakeWindowManager::ensureInitialized()
{
    record(QStringLiteral("ensureInitialized"));
    ++initializeCount;
}

void FakeWindowManager::maximize()
{
    record(QStringLiteral("maximize"));
    maximized = true;
}

void FakeWindowManager::unmaximize()
{
    record(QStringLiteral("unmaximize"));
    maximized = false;
}

void FakeWindowManager::setBounds(const QRect &bounds)
{
    record(QStringLiteral("setBounds(%1,%2 %3x%4)").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height()));
    normalBounds = bounds;
}

void FakeWindowManager::setSize(const QSize &size)
{
    record(QStringLiteral("setSize(%1x%2)").arg(size.width()).arg(size.height()));
    // Raised to the minimum in each dimension separately, whereas setBounds stores its rectangle
    // as given.
    normalBounds.setSize(size.expandedTo(minimum));
}

void FakeWindowManager::setPosition(const QPoint &topLeft)
{
    record(QStringLiteral("setPosition(%1,%2)").arg(topLeft.x()).arg(topLeft.y()));
    normalBounds.moveTopLeft(topLeft);
}

void FakeWindowManager::setMinimumSize(const QSize &size)
{
    record(QStringLiteral("setMinimumSize(%1x%2)").arg(size.width()).arg(size.height()));
    minimum = size;
    // A window already smaller grows at once: 640x700 under a minimum of 800x600 becomes 800x700.
    normalBounds.setSize(normalBounds.size().expandedTo(minimum));
}

void FakeWindowManager::setTitleBarHidden(bool hidden)
{
    record(QStringLiteral("setTitleBarHidden(%1)").arg(hidden ? "true" : "false"));
    titleBarHidden = hidden;
}

void FakeWindowManager::setAlwaysOnTop(bool onTop)
{
    record(QStringLiteral("setAlwaysOnTop(%1)").arg(onTop ? "true" : "false"));
    alwaysOnTop = onTop;
}

void FakeWindowManager::show()
{
    record(QStringLiteral("show"));
    visible = true;
}

void FakeWindowManager::focus()
{
    record(QStringLiteral("focus"));
    focused = true;
}

void FakeWindowManager::startDragging()
{
    record(QStringLiteral("startDragging"));
}

QRect FakeWindowManager::visibleBounds() const
{
    if (!maximized)
        return normalBounds;
    for (const ScreenArea &screen : screenAreas) {
        // The centre picks the display, so a window straddling two fills the one holding its
        // middle. If no display contains it, the normal bounds are returned even though the window
        // is maximized.
        if (screen.geometry.contains(normalBounds.center()))
            return screen.workArea;
    }
    return normalBounds;
}
