/*
 * Measures and paints a small rounded label by hand, without child widgets. The size hint and the
 * painting share the same text, style and paddings, so a change to one needs the other.
 */
#include "ui/widgets/common/desktop_tag.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

DesktopTag::DesktopTag(Params params, QWidget *parent) : QWidget(parent), _params(params)
{
    setObjectName(QStringLiteral("desktop-tag"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name keeps the label as it was given, not the upper-case form shown.
    setAccessibleName(_params.label);
}

QSize DesktopTag::sizeHint() const
{
    const AppTextStyle &style = AppDesktopText::tag();
    // The 8 and 3 match the text position in paintEvent. Rounding up keeps the text whole: an
    // advance of 41.2 gives 57.2, so 58.
    return QSize(int(std::ceil(8 + TextLine::advance(displayText(), style) + 8)), int(std::ceil(3 + style.lineHeight() + 3)));
}

void DesktopTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    painter.fillPath(shape, _params.backgroundColor.value_or(PaletteRole::primarySoft).resolve());
    if (_params.borderColor) {
        painter.setPen(QPen(_params.borderColor->resolve(), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards, the 1 px stroke stays inside the box.
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
    }
    TextLine::paintLine(painter, QPointF(8, 3), displayText(), AppDesktopText::tag(),
                        _params.textColor.value_or(PaletteRole::primary).resolve());
}

#include "moc_desktop_tag.cpp"
