#pragma once

#include "app_export.h"
#include "ui/theme/box_shadow.h"
#include "ui/theme/palette_role.h"

#include <QColor>
#include <QList>

// The colour roles every screen paints with, one light and one dark set.
// Screens never use literal colours for themed surfaces: they ask the palette
// the application shows now (`current()`) for a role.
class APP_EXPORT AppPalette
{
public:
    QColor background;
    QColor surface;
    QColor surfaceMuted;
    QColor border;
    QColor borderStrong;
    QColor text;
    QColor textMuted;
    QColor primary;
    QColor onPrimary;
    QColor primarySoft;
    QColor ai;
    QColor onAi;
    QColor aiSoft;
    QColor record;
    QColor onRecord;
    QColor recordSoft;
    QColor warning;
    QColor warningSoft;
    QColor danger;
    QColor scrim;
    // Upward shadow of bars fixed to the bottom of a screen.
    QList<BoxShadow> barShadow;

    static const AppPalette &light();
    static const AppPalette &dark();

    QColor color(PaletteRole role) const;

    // Links and citations inside running text (a note's "(ver 12)"): the
    // primary colour, made just dark or light enough to read at 4.5:1 on
    // every surface text sits on here (page, surface, muted surface).
    QColor link() const;

    // The contrast ratio of two opaque colours, from 1 to 21, as screen
    // readers' guidelines measure it.
    static double contrastRatio(const QColor &a, const QColor &b);
    // `ink` moved towards black or white (whichever `background` is farther
    // from) as little as needed to reach `minimum`:1 on `background`.
    static QColor readableOn(const QColor &ink, const QColor &background, double minimum = 4.5);

    // The palette at fraction t on the way to `other`, used by the 200 ms
    // switch between light and dark. Without another palette (nullptr) this
    // palette is returned unchanged.
    AppPalette lerp(const AppPalette *other, double t) const;

    bool operator==(const AppPalette &other) const;
    bool operator!=(const AppPalette &other) const { return !(*this == other); }

    // The palette the application paints with right now (the light one until
    // the theme controller says otherwise; mid-animation values while the
    // theme switches).
    static const AppPalette &current();
    // Only the theme controller (and tests that paint without one) set it.
    static void setCurrent(const AppPalette &palette);
};
