/*
 * Translates an AppPalette into the two things Qt widgets are coloured by, a QPalette and a style
 * sheet string. Both builders are static and depend only on the palette passed in, so the fixed
 * light and dark themes and a palette caught halfway through an animation take the same path. The
 * small colour helpers come first and supply the sheet with formatted, faded and mixed colours.
 * The luminance functions are separate from this: they decide whether icons over a given colour
 * should be light or dark.
 */
#include "ui/theme/app_theme.h"

#include "ui/theme/app_fonts.h"
#include "ui/theme/app_text_styles.h"

#include <cmath>

namespace {

// Alpha is written as an integer from 0 to 255, the same scale as the other channels, so a
// half-transparent colour ends in 128 and not in 0.5.
QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Scales the alpha the colour already has instead of replacing it: opacity 0.5 takes an alpha of
// 0.6 to 0.3.
QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// `over` laid on `base` at `opacity`: a hover or press veil on a filled button.
QColor veiled(const QColor &base, const QColor &over, double opacity)
{
    // A state rule in a style sheet replaces the fill and does not stack on it, so the mix is
    // worked out here: red 0.2 under 1.0 at 0.08 gives 0.264. The base keeps its alpha, and the
    // alpha of `over` is ignored.
    return QColor::fromRgbF(float(base.redF() + (over.redF() - base.redF()) * opacity),
                            float(base.greenF() + (over.greenF() - base.greenF()) * opacity),
                            float(base.blueF() + (over.blueF() - base.blueF()) * opacity), base.alphaF());
}

// Undoes the sRGB curve for one channel from 0 to 1, because the luminance weights hold for linear
// light only. An input of 0.5 gives about 0.214.
double linearChannel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

// The palette is stored by value, so a theme does not follow later changes to the object it was
// built from.
AppTheme::AppTheme(Brightness brightness, const AppPalette &palette) : _brightness(brightness), _palette(palette) {}

const AppTheme &AppTheme::light()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const AppTheme theme(Brightness::light, AppPalette::light());
    return theme;
}

const AppTheme &AppTheme::dark()
{
    static const AppTheme theme(Brightness::dark, AppPalette::dark());
    return theme;
}

const AppTheme &AppTheme::of(Brightness brightness)
{
    return brightness == Brightness::dark ? dark() : light();
}

// Sets the same roles in all three colour groups, since a role skipped in one group would keep
// Qt's default there. Disabled widgets differ only in their text roles, which get half the alpha.
QPalette AppTheme::buildQtPalette(const AppPalette &p)
{
    QPalette qp;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? faded(p.text, 0.5) : p.text;
        qp.setColor(group, QPalette::Window, p.background);
        qp.setColor(group, QPalette::WindowText, text);
        qp.setColor(group, QPalette::Base, p.surface);
        qp.setColor(group, QPalette::AlternateBase, p.surfaceMuted);
        qp.setColor(group, QPalette::Text, text);
        qp.setColor(group, QPalette::PlaceholderText, p.textMuted);
        qp.setColor(group, QPalette::Button, p.surface);
        qp.setColor(group, QPalette::ButtonText, text);
        qp.setColor(group, QPalette::BrightText, p.onPrimary);
        qp.setColor(group, QPalette::Highlight, p.primarySoft);
        // The highlight is a soft tint, so selected text stays in the normal text colour and does
        // not switch to onPrimary.
        qp.setColor(group, QPalette::HighlightedText, p.text);
        qp.setColor(group, QPalette::Link, p.primary);
        qp.setColor(group, QPalette::LinkVisited, p.ai);
        // Tooltips are inverted, text colour behind and surface colour in front, as in the
        // QToolTip rule of the style sheet.
        qp.setColor(group, QPalette::ToolTipBase, p.text);
        qp.setColor(group, QPalette::ToolTipText, p.surface);
        qp.setColor(group, QPalette::Light, p.surface);
        qp.setColor(group, QPalette::Midlight, p.border);
        qp.setColor(group, QPalette::Mid, p.borderStrong);
        qp.setColor(group, QPalette::Dark, p.borderStrong);
        // Takes only the RGB of the scrim; the three-argument QColor is opaque.
        qp.setColor(group, QPalette::Shadow, QColor(p.scrim.red(), p.scrim.green(), p.scrim.blue()));
    }
    return qp;
}

// The order of the rules matters: when two selectors weigh the same, the later one wins. The error
// rule therefore has to follow the focus rules, and the rules for bare editors have to follow
// both.
QString AppTheme::buildStyleSheet(const AppPalette &p)
{
    // Border width grows from 1 to 2 on focus and on errors with focus; the
    // padding shrinks by the same pixel so the text does not move.
    const QString fields = QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit");
    QString sheet;
    // Each arg() call fills the lowest numbers still open: the first takes %1 to %4, the next %5,
    // the last %6. Moving a call shifts the values after it.
    sheet += QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: %5px; "
                            "selection-background-color: %6; selection-color: %3; }\n")
                 .arg(fields, css(p.surface), css(p.text), css(p.borderStrong))
                 .arg(kInputRadius)
                 .arg(css(p.primarySoft));
    // Border and padding must add up to the same sum with and without focus. Vertically that is 1
    // + 11 here and 2 + 10 in the focus rule, both 12; multi-line editors have 1 + 9 and 2 + 8.
    sheet += QStringLiteral("QLineEdit { padding: %1px %2px; }\n").arg(kInputPaddingV - 1 - 2).arg(kInputPaddingH - 1 - 2);
    sheet += QStringLiteral("QPlainTextEdit, QTextEdit { padding: %1px %2px; }\n")
                 .arg(kInputPaddingV - 1 - 4)
                 .arg(kInputPaddingH - 1 - 4);
    sheet += QStringLiteral("QLineEdit:focus { border: 2px solid %1; padding: %2px %3px; }\n")
                 .arg(css(p.primary))
                 .arg(kInputPaddingV - 2 - 2)
                 .arg(kInputPaddingH - 2 - 2);
    sheet += QStringLiteral("QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid %1; padding: %2px %3px; }\n")
                 .arg(css(p.primary))
                 .arg(kInputPaddingV - 2 - 4)
                 .arg(kInputPaddingH - 2 - 4);
    // Changes the colour only, so a focused field with an error keeps its 2 px border and turns to
    // the danger colour.
    sheet += QStringLiteral("QLineEdit[error=\"true\"], QPlainTextEdit[error=\"true\"], QTextEdit[error=\"true\"] "
                            "{ border-color: %1; }\n")
                 .arg(css(p.danger));
    sheet += QStringLiteral("QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled { color: %1; }\n")
                 .arg(css(p.textMuted));
    // Editors inside an InputFrame draw no decoration of their own.
    sheet += QStringLiteral("QLineEdit[bare=\"true\"], QPlainTextEdit[bare=\"true\"], QTextEdit[bare=\"true\"], "
                            "QLineEdit[bare=\"true\"]:focus, QPlainTextEdit[bare=\"true\"]:focus, "
                            "QTextEdit[bare=\"true\"]:focus { border: none; background: transparent; padding: 0px; "
                            "border-radius: 0px; }\n");
    // Scroll bars: a thin rounded handle in the border colours on nothing,
    // no arrows and no track, the same in both themes and on every surface.
    sheet += QStringLiteral("QScrollBar:vertical { background: transparent; border: none; width: %1px; margin: 0px; }\n"
                            "QScrollBar:horizontal { background: transparent; border: none; height: %1px; margin: 0px; }\n")
                 .arg(kScrollBarThickness);
    // The radius is half of the visible handle: (10 - 2 * 2) / 2 = 3, which gives fully round
    // ends. The minimum length keeps the handle easy to grab in very long content.
    sheet += QStringLiteral("QScrollBar::handle { background: %1; border: none; border-radius: %2px; margin: %3px; }\n"
                            "QScrollBar::handle:vertical { min-height: 32px; }\n"
                            "QScrollBar::handle:horizontal { min-width: 32px; }\n"
                            "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %4; }\n")
                 .arg(css(faded(p.borderStrong, 0.5)))
                 .arg((kScrollBarThickness - 2 * kScrollBarInset) / 2)
                 .arg(kScrollBarInset)
                 .arg(css(p.borderStrong));
    sheet += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; "
                            "background: none; }\n"
                            "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n");
    // Push and tool buttons in the kit's looks, chosen by their `kitLook`
    // property; one that names none is quiet (text colour on nothing). None
    // draws the platform's focus rectangle: the kit's ring goes around the
    // focused one (ButtonLook). Hover and press lay the kit's 8 % and 12 %
    // veils of the content colour over the fill.
    sheet += QStringLiteral("QPushButton, QToolButton { background: transparent; color: %1; border: none; "
                            "border-radius: %2px; padding: 8px 14px; outline: none; }\n"
                            "QToolButton { padding: 6px; }\n"
                            "QPushButton:hover, QToolButton:hover { background: %3; }\n"
                            "QPushButton:pressed, QToolButton:pressed { background: %4; }\n"
                            "QToolButton:checked, QPushButton:checked { background: %5; color: %6; }\n"
                            "QPushButton:disabled, QToolButton:disabled { color: %7; }\n")
                 .arg(css(p.text))
                 .arg(kButtonRadius)
                 .arg(css(faded(p.text, 0.08)), css(faded(p.text, 0.12)), css(p.primarySoft), css(p.primary),
                      css(p.textMuted));
    // The plain QPushButton:hover rule outweighs a bare kitLook selector, so a look with its own
    // fill must also name its own hover and pressed fills. The disabled rule is needed too, or the
    // label would take the muted text colour.
    sheet += QStringLiteral("*[kitLook=\"primary\"] { background: %1; color: %2; border-radius: %3px; "
                            "padding: 10px 20px; font-weight: 600; }\n"
                            "*[kitLook=\"primary\"]:hover { background: %4; }\n"
                            "*[kitLook=\"primary\"]:pressed { background: %5; }\n"
                            "*[kitLook=\"primary\"]:disabled { background: %6; color: %2; }\n")
                 .arg(css(p.primary), css(p.onPrimary))
                 .arg(kMainButtonRadius)
                 .arg(css(veiled(p.primary, p.onPrimary, 0.08)), css(veiled(p.primary, p.onPrimary, 0.12)),
                      css(faded(p.primary, 0.5)));
    // Padding is one pixel less than in the primary look to make room for the 1 px border, 9 + 1 =
    // 10, so both looks come out the same size.
    sheet += QStringLiteral("*[kitLook=\"secondary\"] { background: %1; color: %2; border: 1px solid %3; "
                            "border-radius: %4px; padding: 9px 19px; font-weight: 600; }\n"
                            "*[kitLook=\"secondary\"]:hover { background: %5; }\n"
                            "*[kitLook=\"secondary\"]:pressed { background: %6; }\n")
                 .arg(css(p.surface), css(p.text), css(p.borderStrong))
                 .arg(kMainButtonRadius)
                 .arg(css(veiled(p.surface, p.text, 0.08)), css(veiled(p.surface, p.text, 0.12)));
    // This look has no fill to mix with, so its veils are the primary colour at low alpha and let
    // the surface show through.
    sheet += QStringLiteral("*[kitLook=\"text\"] { color: %1; border-radius: %2px; padding: 8px 12px; font-weight: 600; }\n"
                            "*[kitLook=\"text\"]:hover { background: %3; }\n"
                            "*[kitLook=\"text\"]:pressed { background: %4; }\n")
                 .arg(css(p.primary))
                 .arg(kMainButtonRadius)
                 .arg(css(faded(p.primary, 0.08)), css(faded(p.primary, 0.12)));
    // Sets only the padding; colours and states come from the general button rules above.
    sheet += QStringLiteral("*[kitLook=\"icon\"] { padding: 6px; }\n");
    sheet += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 4px 8px; }\n")
                 .arg(css(p.text), css(p.surface));
    return sheet;
}

QFont AppTheme::defaultFont()
{
    QFont font = AppTextStyles::body().font();
    // Widgets using the default font get no extra spacing, even if the body style is given some.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.0);
    return font;
}

// Weighted sum of the linear channels, from 0 for black to 1 for white. Alpha is not considered,
// so a translucent colour is measured as if it were opaque.
double AppTheme::relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
        + 0.0722 * linearChannel(rgb.blueF());
}

bool AppTheme::isLightColor(const QColor &color)
{
    // The limit lies at a luminance of about 0.337. Mid grey (128, 128, 128) has about 0.216 and
    // counts as dark.
    const double value = relativeLuminance(color) + 0.05;
    return value * value > 0.15;
}

AppTheme::Overlay AppTheme::overlayFor(const QColor &background)
{
    return isLightColor(background) ? Overlay::dark : Overlay::light;
}
