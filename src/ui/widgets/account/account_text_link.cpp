/*
 * Measures and paints a text button that has no background of its own, just a state layer and a
 * focus ring around icon and label. The size hint and the painting share the padding, icon and gap
 * constants, which keeps the drawn content inside the measured width. One colour, resolved at each
 * paint, serves the state layer, the icon and the label.
 */
#include "ui/widgets/account/account_text_link.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kIconSize = 18;
constexpr double kGap = 6;
constexpr double kPadX = 4;
constexpr double kPadY = 6;

} // namespace

AccountTextLink::AccountTextLink(Params params, QWidget *parent)
    : TapSurface(WithoutAction::inert, parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("account-text-link"));
    setAccessibleName(_params.label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAction(_params.onTap);
    setCursor(Qt::PointingHandCursor);
}

QSize AccountTextLink::sizeHint() const
{
    const AppTextStyle &style = AppDesktopText::label();
    // A label 60 wide gives 4 + 60 + 4 = 68; with an icon, 18 + 6 more make 92.
    double width = kPadX + TextLine::advance(_params.label, style) + kPadX;
    if (!_params.icon.isNull())
        width += kIconSize + kGap;
    return QSize(int(std::ceil(width)), int(std::ceil(kPadY + std::max(style.lineHeight(), kIconSize) + kPadY)));
}

void AccountTextLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);
    const QColor color = _params.color.value_or(PaletteRole::primary).resolve();
    // Painted before icon and label so that the highlight lies behind them.
    paintStateLayer(painter, shape, color);
    const AppTextStyle &style = AppDesktopText::label();
    double x = kPadX;
    if (!_params.icon.isNull()) {
        _params.icon.paint(painter, QRectF(x, (box.height() - kIconSize) / 2, kIconSize, kIconSize), kIconSize, color);
        // The label starts at 4 + 18 + 6 = 28 after an icon, else at 4.
        x += kIconSize + kGap;
    }
    TextLine::paintLine(painter, QPointF(x, (box.height() - style.lineHeight()) / 2), _params.label, style, color);
    paintFocusRing(painter, shape);
}

#include "moc_account_text_link.cpp"
