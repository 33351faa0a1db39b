#include "ui/widgets/common/status_chip.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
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
    return {PaletteRole::surfaceMuted, PaletteRole::text, false};
}

} // namespace

StatusChip::StatusChip(Params params, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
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
    return _params.label.toUpper();
}

QSize StatusChip::sizeHint() const
{
    double width = 2 * kPaddingH + TextLine::advance(shownText(), AppTextStyles::tag());
    if (!_params.icon.isNull())
        width += kIconSize + kGap;
    const double height = 2 * kPaddingV + AppTextStyles::tag().lineHeight();
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void StatusChip::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    const ToneColours colours = coloursOf(_params.tone);
    const QColor content = palette.color(colours.content);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    painter.fillPath(shape, palette.color(colours.background));
    if (colours.bordered) {
        painter.setPen(QPen(palette.border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    }
    double x = kPaddingH;
    if (!_params.icon.isNull()) {
        _params.icon.paint(painter, QRectF(x, (height() - kIconSize) / 2, kIconSize, kIconSize), kIconSize, content);
        x += kIconSize + kGap;
    }
    const AppTextStyle &style = AppTextStyles::tag();
    TextLine::paintLine(painter, QPointF(x, (height() - style.lineHeight()) / 2), shownText(), style, content);
}

#include "moc_status_chip.cpp"
