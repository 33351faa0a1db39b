/*
 * Reports the primary monitor's work area and scale; a missing monitor gives no result, a missing
 * DPI only a default.
 */
#include "host/win/monitor.h"

#include <windows.h>
#include <shellscalingapi.h>

namespace hostwin {

std::optional<MonitorArea> primaryMonitorArea()
{
    // The primary monitor's top-left corner is the origin of the desktop coordinates, so this
    // point lies on it.
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!monitor || !GetMonitorInfoW(monitor, &info))
        return std::nullopt;
    UINT dpiX = 96;
    UINT dpiY = 96;
    // 96 DPI stands for a scale of 100 %, used when the query fails.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)))
        dpiX = 96;
    MonitorArea area;
    area.workArea = {int(info.rcWork.left), int(info.rcWork.top), int(info.rcWork.right), int(info.rcWork.bottom)};
    area.dpi = double(dpiX);
    return area;
}

} // namespace hostwin
