/*
 * Shows a label in upper case, on a rounded background or in a dashed border as its tone asks.
 * Measuring and painting sit in the static sizeFor and paintTag, which the widget's own sizeHint
 * and paintEvent use too, so a tag drawn by another element gets the same look and size. The label
 * is stored as given and turned to upper case at each use.
 */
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
    // Clicks pass through to what lies underneath, so a tag does not block the taps of the element
    // it sits on.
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
    const QSizeF size = sizeFor(_label);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSizeF DeskTag::sizeFor(const QString &label)
{
    const AppTextStyle &style = AppDesktopText::tag();
    // The upper-case text is measured because that is what paintTag draws, with the same 8 and 3
    // of padding.
    return QSizeF(8 + TextLine::advance(label.toUpper(), style) + 8, 3 + style.lineHeight() + 3);
}

void DeskTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintTag(painter, rect().toRectF(), _label, _tone);
}

void DeskTag::paintTag(QPainter &painter, const QRectF &box, const QString &label, DeskTagTone tone)
{
    PaletteRole background = PaletteRole::primarySoft;
    PaletteRole text = PaletteRole::primary;
    switch (tone) {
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
    // Only the text colour is set, as the dashed branch below does not use background.
    case DeskTagTone::outline:
        text = PaletteRole::textMuted;
        break;
    }
    const QSizeF size = box.size();
    // The painter belongs to the caller: restore undoes the move to the box's corner, which lets
    // the drawing below start from 0, 0.
    painter.save();
    painter.translate(box.topLeft());
    if (tone == DeskTagTone::outline) {
        DashedBorderPainter(PaletteRole::borderStrong, 8, 1, 4, 3).paint(painter, size);
    } else {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(QPointF(0, 0), size), 8, 8);
        painter.fillPath(shape, ThemeColor(background).resolve());
    }
    TextLine::paintLine(painter, QPointF(8, 3), label.toUpper(), AppDesktopText::tag(), ThemeColor(text).resolve());
    painter.restore();
}

#include "moc_desk_tag.cpp"
