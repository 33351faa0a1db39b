/*
 * Measures and paints a small label, with an optional icon, in the colours of its tone. The static
 * sizeFor and paintChip do the work, and the widget's sizeHint and paintEvent pass _params to
 * them, so a chip drawn inside another element looks like the widget. Both run the label through
 * shownLabel, which keeps the measured text equal to the painted one. setLabel and setTone change
 * a copy of the params and hand it to setParams, which drops a set that changes nothing.
 */
#include "ui/widgets/common/status_chip.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QRegularExpression>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kPaddingH = 8;
constexpr double kPaddingV = 3;
constexpr double kIconSize = 14;
constexpr double kGap = 4;

struct ToneColours {
    PaletteRole background;
    PaletteRole content;
    bool bordered;
};

ToneColours coloursOf(StatusChipTone tone)
{
    switch (tone) {
    case StatusChipTone::neutral:
        return {PaletteRole::surfaceMuted, PaletteRole::text, false};
    case StatusChipTone::primary:
        return {PaletteRole::primarySoft, PaletteRole::primary, false};
    case StatusChipTone::ai:
        return {PaletteRole::aiSoft, PaletteRole::ai, false};
    case StatusChipTone::warn:
        return {PaletteRole::warningSoft, PaletteRole::warning, false};
    case StatusChipTone::outline:
        return {PaletteRole::surface, PaletteRole::text, true};
    case StatusChipTone::surface:
        return {PaletteRole::surface, PaletteRole::text, false};
    }
    // The switch has no default, so a compiler can warn about a tone left out; this return covers
    // a value outside the enum with the neutral look.
    return {PaletteRole::surfaceMuted, PaletteRole::text, false};
}

} // namespace

StatusChip::StatusChip(Params params, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events fall through to the parent, so a click on a chip inside a tappable card still
    // reaches the card.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Stored directly because setParams would return early for params equal to the defaults, and
    // apply would not run.
    _params = std::move(params);
    apply();
}

void StatusChip::setParams(Params params)
{
    if (params.label == _params.label && params.icon == _params.icon && params.tone == _params.tone)
        return;
    _params = std::move(params);
    apply();
}

void StatusChip::apply()
{
    setProperty("skeletonRadius", 10);
    setAccessibleName(_params.label);
    // The label and the icon both change sizeHint, so the layout has to ask again.
    updateGeometry();
    update();
}

void StatusChip::setLabel(const QString &label)
{
    Params p = _params;
    p.label = label;
    setParams(std::move(p));
}

void StatusChip::setTone(StatusChipTone tone)
{
    Params p = _params;
    p.tone = tone;
    setParams(std::move(p));
}

QString StatusChip::shownText() const
{
    return shownLabel(_params.label);
}

QString StatusChip::shownLabel(const QString &label)
{
    // Matches an X right after a digit and not followed by a letter or digit. "1,5x" becomes
    // "1,5X" and then "1,5x" again, while "2xl" stays "2XL".
    static const QRegularExpression multiplier(QStringLiteral("(\\d)X(?![\\p{L}\\d])"));
    QString shown = label.toUpper();
    shown.replace(multiplier, QStringLiteral("\\1x"));
    return shown;
}

QSize StatusChip::sizeHint() const
{
    return sizeFor(_params);
}

QSize StatusChip::sizeFor(const Params &params)
{
    // A text 60 wide needs 16 + 60 = 76, and 94 with an icon and its gap.
    double width = 2 * kPaddingH + TextLine::advance(shownLabel(params.label), AppTextStyles::tag());
    if (!params.icon.isNull())
        width += kIconSize + kGap;
    const double height = 2 * kPaddingV + AppTextStyles::tag().lineHeight();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void StatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintChip(painter, rect().toRectF(), _params);
}

void StatusChip::paintChip(QPainter &painter, const QRectF &box, const Params &params)
{
    const AppPalette &palette = AppPalette::current();
    const ToneColours colours = coloursOf(params.tone);
    const QColor content = palette.color(colours.content);
    // The painter may belong to another element, so its pen, brush and hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    painter.fillPath(shape, palette.color(colours.background));
    if (colours.bordered) {
        painter.setPen(QPen(palette.border, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel in, so the 1 wide stroke stays inside the box.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    }
    double x = box.x() + kPaddingH;
    if (!params.icon.isNull()) {
        params.icon.paint(painter, QRectF(x, box.y() + (box.height() - kIconSize) / 2, kIconSize, kIconSize), kIconSize,
                          content);
        x += kIconSize + kGap;
    }
    const AppTextStyle &style = AppTextStyles::tag();
    TextLine::paintLine(painter, QPointF(x, box.y() + (box.height() - style.lineHeight()) / 2), shownLabel(params.label),
                        style, content);
    painter.restore();
}

#include "moc_status_chip.cpp"
