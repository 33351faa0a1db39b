#pragma once

#include <cstdint>

namespace hostcore {

// A rectangle of the desktop in physical pixels, edges as Windows reports
// them (right and bottom are exclusive).
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Position and size of the main window; logical (1/96 inch) or physical
// pixels depending on where it comes from.
struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowPlacement &) const = default;
};

struct TrackSize {
    int width = 0;
    int height = 0;

    bool operator==(const TrackSize &) const = default;
};

// Where the main window opens, in logical pixels: centred in the primary
// monitor's work area (physical pixels, at `dpi`) with 24 to spare on each
// side, at most 1280 x 800 and at least 960 x 640; on a smaller work area it
// overhangs both edges equally. Every division truncates toward zero.
WindowPlacement placeWindow(const PixelRect &workArea, double dpi);

// The logical placement in physical pixels of a monitor at `dpi`, each value
// truncated toward zero.
WindowPlacement toPhysical(const WindowPlacement &logical, double dpi);

// The smallest size the user can drag the window to, in physical pixels of a
// monitor at `dpi`: 400 x 640 logical pixels.
TrackSize minTrackSize(double dpi);

// The same minimum in logical pixels.
inline constexpr TrackSize kMinimumLogicalSize{400, 640};

} // namespace hostcore
