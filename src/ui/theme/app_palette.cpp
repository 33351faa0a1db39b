/*
 * Holds the light and dark colour sets, the palette in use, and the contrast arithmetic that keeps
 * ink legible. A table of member pointers drives role lookup, blending and comparison, so these
 * three treat the colour roles alike, while the bar shadow is handled separately. The current
 * palette is one shared object that starts as a copy of the light set and is overwritten in place.
 */
#include "ui/theme/app_palette.h"

#include <algorithm>
#include <cmath>

namespace {

// Opacity runs from 0 to 1 and is rounded to 8 bits: 0.48 gives 122.4, so alpha 122.
QColor withOpacity(QRgb rgb, double opacity)
{
    QColor color = QColor::fromRgb(rgb);
    color.setAlpha(int(std::lround(opacity * 255.0)));
    return color;
}

AppPalette makeLight()
{
    AppPalette p;
    // This constructor takes red, green and blue and always gives an opaque colour, which is why
    // the translucent entries are made another way.
    p.background = QColor(0xF2F5F3);
    p.surface = QColor(0xFFFFFF);
    p.surfaceMuted = QColor(0xE4EBE7);
    p.border = QColor(0xD3DCD7);
    p.borderStrong = QColor(0x78877F);
    p.text = QColor(0x13221C);
    p.textMuted = QColor(0x4C5B54);
    p.primary = QColor(0x1D5A47);
    p.onPrimary = QColor(0xFFFFFF);
    p.primarySoft = QColor(0xDDEDE5);
    p.ai = QColor(0x5847B0);
    p.onAi = QColor(0xFFFFFF);
    p.aiSoft = QColor(0xEEEBFA);
    p.record = QColor(0xB23A1E);
    p.onRecord = QColor(0xFFFFFF);
    p.recordSoft = QColor(0xFAE6E0);
    p.warning = QColor(0x855400);
    p.warningSoft = QColor(0xFBF0D9);
    p.danger = QColor(0xA3261C);
    p.scrim = withOpacity(0x0E1513, 0.48);
    p.barShadow = {BoxShadow(withOpacity(0x13221C, 0.08), QPointF(0, -8), 24, 0)};
    return p;
}

AppPalette makeDark()
{
    AppPalette p;
    p.background = QColor(0x0E1513);
    p.surface = QColor(0x16201C);
    p.surfaceMuted = QColor(0x212E29);
    p.border = QColor(0x2B3933);
    p.borderStrong = QColor(0x6E8078);
    p.text = QColor(0xE8EFEB);
    p.textMuted = QColor(0xA3B3AC);
    p.primary = QColor(0x7FCBAE);
    p.onPrimary = QColor(0x0E1513);
    p.primarySoft = QColor(0x1B3A30);
    p.ai = QColor(0xB9AEF5);
    p.onAi = QColor(0x120F24);
    p.aiSoft = QColor(0x27223F);
    p.record = QColor(0xF2937A);
    p.onRecord = QColor(0x1A0A06);
    p.recordSoft = QColor(0x3A1E17);
    p.warning = QColor(0xE8B55C);
    p.warningSoft = QColor(0x362A12);
    p.danger = QColor(0xF4A196);
    // fromRgba() reads the top byte as alpha: 0x99 is 153 of 255, an opacity of 0.6.
    p.scrim = QColor::fromRgba(0x99000000);
    p.barShadow = {BoxShadow(withOpacity(0x000000, 0.45), QPointF(0, -8), 24, 0)};
    return p;
}

// Pointer-to-member table in declaration order, so lerp, equality and role
// lookup cannot miss a role.
using ColorMember = QColor AppPalette::*;
// color() indexes this table with the role's integer value, so the order must also match
// PaletteRole. A missing entry would leave a null member pointer at the end, not a compile error.
constexpr ColorMember kRoles[kPaletteRoleCount] = {
    &AppPalette::background, &AppPalette::surface,   &AppPalette::surfaceMuted, &AppPalette::border,
    &AppPalette::borderStrong, &AppPalette::text,    &AppPalette::textMuted,    &AppPalette::primary,
    &AppPalette::onPrimary,  &AppPalette::primarySoft, &AppPalette::ai,         &AppPalette::onAi,
    &AppPalette::aiSoft,     &AppPalette::record,    &AppPalette::onRecord,     &AppPalette::recordSoft,
    &AppPalette::warning,    &AppPalette::warningSoft, &AppPalette::danger,     &AppPalette::scrim,
};

// setCurrent() assigns into this object, so references obtained from current() stay valid and show
// the new colours. The assignment itself triggers no repaint.
AppPalette &currentPalette()
{
    static AppPalette palette = AppPalette::light();
    return palette;
}

} // namespace

const AppPalette &AppPalette::light()
{
    static const AppPalette palette = makeLight();
    return palette;
}

const AppPalette &AppPalette::dark()
{
    static const AppPalette palette = makeDark();
    return palette;
}

QColor AppPalette::color(PaletteRole role) const
{
    return this->*kRoles[int(role)];
}

namespace {

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// Alpha plays no part, so a translucent colour is measured as if it were opaque.
double luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

// The order of the arguments does not matter. The result runs from 1 for equal luminance to 21 for
// black on white: 1.05 / 0.05.
double AppPalette::contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Moves the ink towards black or white in steps of 1 % and stops at the first mix that reaches the
// minimum, keeping as much of the hue as it can. Near a luminance of 0.18 black and white contrast
// about equally, roughly 4.6 to 1, hence the threshold.
QColor AppPalette::readableOn(const QColor &ink, const QColor &background, double minimum)
{
    if (contrastRatio(ink, background) >= minimum)
        return ink;
    // Towards the end of the scale the background is farther from.
    const QColor target = luminance(background) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    const QColor from = ink.toRgb();
    for (int step = 1; step <= 100; ++step) {
        const double t = step / 100.0;
        const QColor mixed = QColor::fromRgbF(from.redF() + (target.redF() - from.redF()) * t,
                                              from.greenF() + (target.greenF() - from.greenF()) * t,
                                              from.blueF() + (target.blueF() - from.blueF()) * t);
        if (contrastRatio(mixed, background) >= minimum)
            return mixed;
    }
    // Step 100 has already tried the pure target, so this is reached only when even that falls
    // short of the minimum.
    return target;
}

// Each pass starts from the ink the last one left. In both built-in palettes the three backgrounds
// lie on the same side of the threshold, so later passes push the same way and do not undo earlier
// ones.
QColor AppPalette::link() const
{
    QColor ink = primary;
    for (const QColor &under : {surface, background, surfaceMuted})
        ink = readableOn(ink, under);
    return ink;
}

// Without another palette the result is a plain copy, whatever t is.
AppPalette AppPalette::lerp(const AppPalette *other, double t) const
{
    if (!other)
        return *this;
    AppPalette result;
    for (ColorMember member : kRoles)
        result.*member = lerpColor(this->*member, other->*member, t);
    result.barShadow = BoxShadow::lerpList(barShadow, other->barShadow, t);
    return result;
}

bool AppPalette::operator==(const AppPalette &other) const
{
    for (ColorMember member : kRoles) {
        // Compares 8-bit channels including alpha, so differences too fine for 8 bits count as
        // equal.
        if ((this->*member).rgba() != (other.*member).rgba())
            return false;
    }
    return barShadow == other.barShadow;
}

const AppPalette &AppPalette::current()
{
    return currentPalette();
}

void AppPalette::setCurrent(const AppPalette &palette)
{
    currentPalette() = palette;
}
