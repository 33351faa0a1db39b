/*
 * Paints a rounded square with an arrow and passes the press callback to TapSurface as its action.
 * maybeOf asks the navigation service once, during the call, so a button already built does not
 * follow later changes of the page stack. Painting goes from back to front: surface, state layer,
 * border, arrow, focus ring.
 */
#include "ui/widgets/account/account_back_button.h"

#include "core/navigation_service.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"

#include <QPainter>
#include <QPainterPath>

AccountBackButton::AccountBackButton(std::function<void()> onPressed, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent)
{
    setObjectName(QStringLiteral("account-back"));
    setToolTip(QStringLiteral("Volver"));
    setAccessibleName(QStringLiteral("Volver"));
    setFixedSize(40, 40);
    setAction(std::move(onPressed));
}

// The button comes back without a parent, so the caller must place it in a layout or delete it.
AccountBackButton *AccountBackButton::maybeOf(const core::NavigationService &navigation,
                                              std::function<void()> onPressed)
{
    if (!navigation.canGoBack())
        return nullptr;
    return new AccountBackButton(std::move(onPressed));
}

void AccountBackButton::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the first fill so that surface, border and arrow share the same opacity.
    painter.setOpacity(paintOpacity());
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, palette.surface);
    paintStateLayer(painter, shape, palette.text);
    painter.setPen(QPen(palette.border, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, the 1-wide pen covers 0 to 1 at the left edge instead of being cut by the
    // widget.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
    AppIcon(LucideIcons::arrowLeft).paint(painter, box, 20, palette.text);
    paintFocusRing(painter, shape);
}

#include "moc_account_back_button.cpp"
