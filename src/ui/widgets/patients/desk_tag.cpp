#include "ui/widgets/patients/desk_tag.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patients/dashed_border_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

DeskTag::DeskTag(const QString &label, DeskTagTone tone, QWidget *parent) : QWidget(parent), _label(label), _tone(tone)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(label);
}

void DeskTag::setLabel(const QString &label, DeskTagTone tone)
{
    if (label == _label && tone == _tone)
        return;
    _label = label;
    _tone = tone;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize DeskTag::sizeHint() const
{
    const AppTextStyle &style = AppDesktopText::tag();
    return QSize(int(std::ceil(8 + TextLine::advance(displayText(), style) + 8)),
                 int(std::ceil(3 + style.lineHeight() + 3)));
}

void DeskTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PaletteRole background = PaletteRole::primarySoft;
    PaletteRole text = PaletteRole::primary;
    switch (_tone) {
    case DeskTagTone::primary:
        break;
    case DeskTagTone::ai:
        background = PaletteRole::aiSoft;
        text = PaletteRole::ai;
        break;
    case DeskTagTone::warn:
        background = PaletteRole::warningSoft;
        text = PaletteRole::warning;
        break;
    case DeskTagTone::neutral:
        background = PaletteRole::surfaceMuted;
        text = PaletteRole::textMuted;
        break;
    case DeskTagTone::outline:
        text = PaletteRole::textMuted;
        break;
    }
    if (_tone == DeskTagTone::outline) {
        DashedBorderPainter(PaletteRole::borderStrong, 8, 1, 4, 3).paint(painter, size());
    } else {
        QPainterPath shape;
        shape.addRoundedRect(rect().toRectF(), 8, 8);
        painter.fillPath(shape, ThemeColor(background).resolve());
    }
    TextLine::paintLine(painter, QPointF(8, 3), displayText(), AppDesktopText::tag(), ThemeColor(text).resolve());
}

#include "moc_desk_tag.cpp"
