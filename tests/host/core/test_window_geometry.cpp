/*
 * Checks the arithmetic that sizes and centres the window in a monitor's work area, scales the
 * result to physical pixels and gives the minimum track size, plus the choice of a dark title bar.
 * The geometry tests walk tables of cases and open a named Row for each one before comparing. The
 * two stream operators give placements and sizes a readable form.
 */
#include "host/core/title_bar_theme.h"
#include "host/core/window_geometry.h"
#include "support/core_check.h"

#include <string>

using namespace hostcore;

namespace hostcore {

std::ostream &operator<<(std::ostream &out, const WindowPlacement &p)
{
    return out << "(" << p.x << ", " << p.y << ") " << p.width << "x" << p.height;
}

std::ostream &operator<<(std::ostream &out, const TrackSize &s)
{
    return out << s.width << "x" << s.height;
}

} // namespace hostcore

CORE_TEST(placesTheWindowInThePrimaryWorkArea)
{
    struct Case {
        const char *name;
        PixelRect work;
        double dpi;
        WindowPlacement logical;
    };
    // Work areas are physical pixels, results logical ones. At 120 dpi 1920x1032 becomes
    // 1536x825.6; the height less 48 is 777.6, cut to 777, and x is (1536 - 1280) / 2 = 128. Where
    // the area less 48 falls below 960x640, that minimum wins and the window overhangs: 900 wide
    // gives x = (900 - 960) / 2 = -30.
    const Case cases[] = {
        {"1920x1040 @96", {0, 0, 1920, 1040}, 96, {320, 120, 1280, 800}},
        {"3840x2080 @192", {0, 0, 3840, 2080}, 192, {320, 120, 1280, 800}},
        {"1920x1032 @120", {0, 0, 1920, 1032}, 120, {128, 24, 1280, 777}},
        {"1024x728 @96", {0, 0, 1024, 728}, 96, {24, 24, 976, 680}},
        {"1280x680 @96", {0, 0, 1280, 680}, 96, {24, 20, 1232, 640}},
        {"900x600 overhangs", {0, 0, 900, 600}, 96, {-30, -20, 960, 640}},
        {"901x600 halves toward zero", {0, 0, 901, 600}, 96, {-29, -20, 960, 640}},
        {"task bar on the left", {62, 0, 1920, 1080}, 96, {351, 140, 1280, 800}},
        {"2560x1400 @144", {0, 0, 2560, 1400}, 144, {213, 66, 1280, 800}},
        {"1366x728 @144 right of another monitor", {1920, 0, 3286, 728}, 144, {1255, -77, 960, 640}},
        {"1920x1080 @168", {0, 0, 1920, 1080}, 168, {24, -11, 1049, 640}},
    };
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        CHECK_EQ(placeWindow(c.work, c.dpi), c.logical);
    }
}

CORE_TEST(createsTheWindowInPhysicalPixelsOfTheMonitor)
{
    struct Case {
        const char *name;
        PixelRect work;
        double dpi;
        WindowPlacement physical;
    };
    // Scaling starts from the already truncated logical values: at 144 dpi x is 213 * 1.5 = 319.5,
    // cut to 319, not the 320 that centring in physical pixels would give.
    const Case cases[] = {
        {"1920x1040 @96", {0, 0, 1920, 1040}, 96, {320, 120, 1280, 800}},
        {"3840x2080 @192", {0, 0, 3840, 2080}, 192, {640, 240, 2560, 1600}},
        {"1920x1032 @120", {0, 0, 1920, 1032}, 120, {160, 30, 1600, 971}},
        {"2560x1400 @144", {0, 0, 2560, 1400}, 144, {319, 99, 1920, 1200}},
    };
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        CHECK_EQ(toPhysical(placeWindow(c.work, c.dpi), c.dpi), c.physical);
    }
}

CORE_TEST(keepsTheMinimumTrackSizeAt400By640LogicalPixels)
{
    struct Case {
        double dpi;
        TrackSize size;
    };
    const Case cases[] = {{96, {400, 640}}, {120, {500, 800}}, {144, {600, 960}}, {168, {700, 1120}}, {192, {800, 1280}}};
    for (const Case &c : cases) {
        corecheck::Row row(std::to_string(int(c.dpi)) + " dpi");
        CHECK_EQ(minTrackSize(c.dpi), c.size);
    }
}

CORE_TEST(darkensTheTitleBarOnlyWhenAppsUseTheDarkTheme)
{
    // Zero gives dark, 1 and 7 alike give light, and a missing value stays empty instead of
    // becoming either answer.
    CHECK_EQ(titleBarDark(0u), std::optional<bool>(true));
    CHECK_EQ(titleBarDark(1u), std::optional<bool>(false));
    CHECK_EQ(titleBarDark(7u), std::optional<bool>(false));
    CHECK(!titleBarDark(std::nullopt).has_value());
}

CORE_TEST_MAIN()
