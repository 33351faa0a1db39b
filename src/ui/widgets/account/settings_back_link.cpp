/*
 * Measures and paints an arrow followed by a label, and passes the press callback to TapSurface as
 * its action. The size hint and the painting rely on the same icon size, gap and text style and
 * have to change together. The state layer goes under the content and the focus ring over it.
 */
#include "ui/widgets/account/settings_back_link.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

SettingsBackLink::SettingsBackLink(const QString &label, std::function<void()> action, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _label(label)
{
    setObjectName(QStringLiteral("settings-back-link"));
    setAccessibleName(QStringLiteral("Volver a ") + label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction(std::move(action));
}

QSize SettingsBackLink::sizeHint() const
{
    const AppTextStyle &style = AppDesktopText::label();
    const int textWidth = int(std::ceil(TextLine::advance(_label, style)));
    const int height = qMax(kIconSize, int(std::ceil(style.lineHeight()))) + 4;
    // The last 4 are 2 pixels on either side. A text 70.3 wide counts as 71, giving 16 + 6 + 71 +
    // 4 = 97.
    return QSize(kIconSize + kGap + textWidth + 4, height);
}

void SettingsBackLink::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Has to precede the drawing calls, since a painter's opacity affects just what is drawn after
    // it.
    painter.setOpacity(paintOpacity());
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 6, 6);
    paintStateLayer(painter, shape, palette.text);
    // The icon spans 2 to 18 and the label starts at 24, which leaves the 2 pixels on the right
    // that sizeHint adds.
    const QRectF icon(2, (box.height() - kIconSize) / 2, kIconSize, kIconSize);
    AppIcon(LucideIcons::arrowLeft).paint(painter, icon, kIconSize, palette.textMuted);
    const AppTextStyle &style = AppDesktopText::label();
    TextLine::paintLine(painter, QPointF(icon.right() + kGap, (box.height() - style.lineHeight()) / 2), _label, style,
                        palette.textMuted);
    paintFocusRing(painter, shape);
}

#include "moc_settings_back_link.cpp"
