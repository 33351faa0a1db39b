#pragma once

// Width classes of the media a screen sees (inside the desktop shell, the
// width left for the page). Declared from narrowest to widest, so classes
// compare with < and >=.
enum class WindowSize {
    compact,  // below 600
    medium,   // 600 to below 840
    expanded, // 840 to below 1200
    large,    // 1200 and more
};
