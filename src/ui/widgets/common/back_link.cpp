/*
 * Draws a clickable arrow with a page name beside it and asks for a fixed size that fits them.
 * setLabel changes the text, the spoken name and the size together. Painting uses the same text
 * style, icon size and gap as sizeHint, so a change to one needs the other.
 */
#include "ui/widgets/common/back_link.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

BackLink::BackLink(const QString &label, std::function<void()> action, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent)
{
    setObjectName(QStringLiteral("back-link"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setLabel(label);
    setAction(std::move(action));
}

void BackLink::setLabel(const QString &label)
{
    // The name check lets the constructor's call through even for an empty label, which equals the
    // initial _label.
    if (label == _label && !accessibleName().isEmpty())
        return;
    _label = label;
    setAccessibleName(QStringLiteral("Volver a ") + label);
    updateGeometry();
    update();
}

QSize BackLink::sizeHint() const
{
    const AppTextStyle &style = AppDesktopText::label();
    // Rounded up so the last glyph is not cut: text 50.2 px wide on a 20 px line gives 16 + 6 + 51
    // + 4 = 77 by 24.
    const int textWidth = int(std::ceil(TextLine::advance(_label, style)));
    const int height = qMax(kIconSize, int(std::ceil(style.lineHeight()))) + 4;
    return QSize(kIconSize + kGap + textWidth + 4, height);
}

void BackLink::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paintOpacity());
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    // Painted before the icon and text to lie under them; the focus ring comes last, on top.
    paintStateLayer(painter, shape, palette.primary);
    const QRectF icon(0, (box.height() - kIconSize) / 2, kIconSize, kIconSize);
    AppIcon(LucideIcons::arrowLeft).paint(painter, icon, kIconSize, palette.primary);
    const AppTextStyle &style = AppDesktopText::label();
    TextLine::paintLine(painter, QPointF(icon.right() + kGap, (box.height() - style.lineHeight()) / 2), _label, style,
                        palette.primary);
    paintFocusRing(painter, shape);
}

#include "moc_back_link.cpp"
