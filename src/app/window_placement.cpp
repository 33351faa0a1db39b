/*
 * Converts the physical work area to logical pixels, then sizes and centres the window within it.
 */
#include "app/window_placement.h"

#include <algorithm>

WindowPlacement placeWindow(const QRect &workArea, double dpi)
{
    const double scale = dpi / 96.0;
    const int workWidth = int(workArea.width() / scale);
    const int workHeight = int(workArea.height() / scale);
    WindowPlacement placement;
    // A logical width of 1920 gives 1280; 800 gives 960, so x starts 80 left of the area.
    placement.width = std::min(std::max(workWidth - 48, 960), 1280);
    placement.height = std::min(std::max(workHeight - 48, 640), 800);
    placement.x = int(workArea.x() / scale) + (workWidth - placement.width) / 2;
    placement.y = int(workArea.y() / scale) + (workHeight - placement.height) / 2;
    return placement;
}
