#pragma once

#include "host/core/window_geometry.h"

#include <optional>

namespace hostwin {

struct MonitorArea {
    hostcore::PixelRect workArea;  // physical pixels
    double dpi = 96.0;
};

// The primary monitor's work area (the desktop less the task bar) and its
// effective DPI. Nothing when the system cannot tell.
std::optional<MonitorArea> primaryMonitorArea();

} // namespace hostwin
