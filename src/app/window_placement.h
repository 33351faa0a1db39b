#pragma once

#include "app_export.h"

#include <QRect>
#include <QSize>

// Where the main window opens: centred in the primary display's work area
// with 24 logical pixels to spare on each side, at most 1280 x 800 and at
// least 960 x 640 (on a smaller work area it overhangs both edges equally).
struct APP_EXPORT WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    QRect rect() const { return QRect(x, y, width, height); }
    bool operator==(const WindowPlacement &) const = default;
};

// The smallest size the user can give the normal window.
inline constexpr QSize kMainWindowMinimumSize{400, 640};

// `workArea` in physical pixels, `dpi` of that display (96 = scale 1); the
// result is in logical pixels. Every division truncates toward zero.
APP_EXPORT WindowPlacement placeWindow(const QRect &workArea, double dpi);
