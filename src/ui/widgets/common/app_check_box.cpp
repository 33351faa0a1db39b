/*
 * Replaces the look of QCheckBox while leaving its state, signals and key handling in place. The
 * focus and mouse handlers keep one flag that tells keyboard focus from other focus, and painting
 * reads it to decide on the ring. Measuring and painting share the same constants and label style,
 * so a change to the horizontal layout must be made in both.
 */
#include "ui/widgets/common/app_check_box.h"

#include "core/input_modality.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// The one source of the label's style, for the size hint as well as for painting.
AppTextStyle labelStyle()
{
    return AppDesktopText::body();
}

} // namespace

AppCheckBox::AppCheckBox(QWidget *parent) : AppCheckBox(QString(), parent) {}

AppCheckBox::AppCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(labelStyle().font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The flag records how focus arrived; the other two conditions hide the ring once focus is gone or
// the box is disabled.
bool AppCheckBox::showsFocusRing() const
{
    return _keyboardFocus && hasFocus() && isEnabled();
}

QSize AppCheckBox::sizeHint() const
{
    // 20 + 2 * 4 = 28, the whole size when there is no text. A label 40 wide makes the width 28 +
    // 8 + 40 = 76.
    const int square = kBox + 2 * kMargin;
    if (text().isEmpty())
        return QSize(square, square);
    const int label = int(std::ceil(TextLine::advance(text(), labelStyle())));
    return QSize(square + kTextGap + label, std::max(square, int(std::ceil(labelStyle().lineHeight()))));
}

QSize AppCheckBox::minimumSizeHint() const
{
    return sizeHint();
}

// Makes the whole widget clickable, label and margins included, as QAbstractButton asks this
// before it accepts a press.
bool AppCheckBox::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void AppCheckBox::focusInEvent(QFocusEvent *event)
{
    // The ring is for the keyboard: a click or a window coming back shows none.
    _keyboardFocus = core::InputModality::keyboardFocus(this, event->reason());
    QCheckBox::focusInEvent(event);
    update();
}

void AppCheckBox::focusOutEvent(QFocusEvent *event)
{
    _keyboardFocus = false;
    QCheckBox::focusOutEvent(event);
    update();
}

// A box already focused by keyboard gets no new focusInEvent when clicked, so the flag is cleared
// here too.
void AppCheckBox::mousePressEvent(QMouseEvent *event)
{
    _keyboardFocus = false;
    QCheckBox::mousePressEvent(event);
    update();
}

void AppCheckBox::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(TapSurface::kDisabledOpacity);
    const double top = (height() - kBox) / 2.0;
    const QRectF square(kMargin, top, kBox, kBox);
    // A partial check counts as on: it gets the same fill, with a bar in place of the check mark.
    const bool on = checkState() != Qt::Unchecked;
    QPainterPath shape;
    shape.addRoundedRect(square, kRadius, kRadius);
    if (on) {
        painter.fillPath(shape, palette.primary);
        if (checkState() == Qt::PartiallyChecked) {
            painter.setPen(QPen(palette.onPrimary, 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(square.left() + 5, square.center().y()),
                             QPointF(square.right() - 5, square.center().y()));
        } else {
            AppIcon(LucideIcons::check).paint(painter, square.adjusted(3, 3, -3, -3), kBox - 6, palette.onPrimary);
        }
    } else {
        painter.fillPath(shape, palette.surface);
        painter.setPen(QPen(palette.borderStrong, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 px pen is centred on a path inset by 1 with radius 5, so its outer edge matches
        // the filled shape and the box keeps its size when toggled.
        painter.drawRoundedRect(square.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
    // Painted over the fill and the mark, so a press shows in both states.
    if (isDown()) {
        QColor veil = palette.text;
        veil.setAlphaF(0.12f);
        painter.fillPath(shape, veil);
    }
    if (showsFocusRing()) {
        // Distance from the square to the middle of the ring's stroke. With a gap and width of 2
        // it is 3, so the ring's outer edge lies 4 px out, which is what kMargin leaves room for.
        const double out = TapSurface::kFocusRingGap + TapSurface::kFocusRingWidth / 2;
        painter.setPen(QPen(palette.text, TapSurface::kFocusRingWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square.adjusted(-out, -out, out, out), kRadius + out, kRadius + out);
    }
    if (!text().isEmpty()) {
        const AppTextStyle style = labelStyle();
        const double left = kMargin + kBox + kTextGap;
        // The text starts at 4 + 20 + 8 = 32; what does not fit in the remaining width ends in an
        // ellipsis.
        const QString shown = QFontMetricsF(style.font()).elidedText(text(), Qt::ElideRight, width() - left);
        TextLine::paintLine(painter, QPointF(left, (height() - style.lineHeight()) / 2), shown, style, palette.text);
    }
}

#include "moc_app_check_box.cpp"
