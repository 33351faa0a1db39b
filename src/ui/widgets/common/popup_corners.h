#pragma once

#include "app_export.h"

#include <QRectF>

class QWidget;

// Rounded pop-up windows paint their corners transparent, and only a
// compositing window manager shows that as see-through: a bare X11 session
// shows them black. There the window is cut to its rounded shape instead
// (the cut edge is not smoothed, the rest of the panel still is).
class APP_EXPORT PopupCorners
{
public:
    PopupCorners() = delete;

    // Whether a window's transparent pixels may not show what lies below it.
    static bool needsCut();

    // Cuts `window` to the rounded `shape` (in the window's coordinates) where
    // needed; call it again whenever the window changes size.
    static void cut(QWidget *window, const QRectF &shape, double radius);
};
