/*
 * Computes the main window's opening placement and smallest drag size as pure arithmetic on a work
 * area and a dpi. Clamping and centring happen in logical pixels, and toPhysical scales the result
 * for a monitor.
 */
#include "host/core/window_geometry.h"

#include <algorithm>

namespace hostcore {

namespace {

constexpr int kMargin = 48;
constexpr int kMinWidth = 960;
constexpr int kMaxWidth = 1280;
constexpr int kMinHeight = 640;
constexpr int kMaxHeight = 800;

int scaled(int value, double scale)
{
    return int(value * scale);
}

} // namespace

WindowPlacement placeWindow(const PixelRect &workArea, double dpi)
{
    // 96 dpi is scale 1. The scale is a divisor here, so dpi must not be zero.
    const double scale = dpi / 96.0;
    const int workWidth = int(workArea.width() / scale);
    const int workHeight = int(workArea.height() / scale);
    WindowPlacement placement;
    // At 96 dpi a 1920 x 1040 work area leaves 1872 x 992 after the margin, capped to 1280 x 800
    // and centred at (320, 120).
    placement.width = std::min(std::max(workWidth - kMargin, kMinWidth), kMaxWidth);
    placement.height = std::min(std::max(workHeight - kMargin, kMinHeight), kMaxHeight);
    // Integer halving truncates toward zero, so an overhang of 59 puts the
    // window 29 (not 30) pixels over the left edge.
    placement.x = int(workArea.left / scale) + (workWidth - placement.width) / 2;
    placement.y = int(workArea.top / scale) + (workHeight - placement.height) / 2;
    return placement;
}

WindowPlacement toPhysical(const WindowPlacement &logical, double dpi)
{
    const double scale = dpi / 96.0;
    return {scaled(logical.x, scale), scaled(logical.y, scale), scaled(logical.width, scale),
            scaled(logical.height, scale)};
}

TrackSize minTrackSize(double dpi)
{
    const double scale = dpi / 96.0;
    return {scaled(kMinimumLogicalSize.width, scale), scaled(kMinimumLogicalSize.height, scale)};
}

} // namespace hostcore
