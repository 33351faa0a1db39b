#pragma once

// The colour roles of the application palette, in the palette's own order.
// Elements remember a role rather than a colour, so a switch between the light
// and the dark theme repaints them without rebuilding anything.
enum class PaletteRole {
    background,
    surface,
    surfaceMuted,
    border,
    borderStrong,
    text,
    textMuted,
    primary,
    onPrimary,
    primarySoft,
    ai,
    onAi,
    aiSoft,
    record,
    onRecord,
    recordSoft,
    warning,
    warningSoft,
    danger,
    scrim,
};

inline constexpr int kPaletteRoleCount = int(PaletteRole::scrim) + 1;
