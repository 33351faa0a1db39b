/*
 * Measures and paints a pill with an optional icon before its label. sizeHint and paintEvent walk
 * through the same paddings, icon size, gap and text style, so a change to one must be made in the
 * other or the label will be cut or off centre. Both use displayText, because upper case is wider
 * than the label as given.
 */
#include "ui/widgets/account/account_tag.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kPadX = 9;
constexpr double kPadY = 4;
constexpr double kIconSize = 13;
constexpr double kIconGap = 5;

} // namespace

AccountTag::AccountTag(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setObjectName(QStringLiteral("account-tag"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // displayText reads _params; the params argument has already been moved from here.
    setAccessibleName(displayText());
}

QSize AccountTag::sizeHint() const
{
    const AppTextStyle &style = AppDesktopText::tag();
    // A label 50 wide gives 9 + 50 + 9 = 68, and an icon adds 13 + 5 for 86.
    double width = kPadX + TextLine::advance(displayText(), style) + kPadX;
    if (!_params.icon.isNull())
        width += kIconSize + kIconGap;
    // The icon size counts even without an icon, so tags with and without one are equally high.
    const double height = kPadY + std::max(style.lineHeight(), kIconSize) + kPadY;
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void AccountTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect().toRectF();
    // Half the height as radius turns the short sides into half circles.
    const double radius = box.height() / 2;
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, _params.background.value_or(PaletteRole::surface).resolve());
    if (_params.outlined) {
        painter.setPen(QPen(AppPalette::current().border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    const QColor foreground = _params.foreground.value_or(PaletteRole::text).resolve();
    const AppTextStyle &style = AppDesktopText::tag();
    double x = kPadX;
    if (!_params.icon.isNull()) {
        _params.icon.paint(painter, QRectF(x, (box.height() - kIconSize) / 2, kIconSize, kIconSize), kIconSize,
                           foreground);
        x += kIconSize + kIconGap;
    }
    TextLine::paintLine(painter, QPointF(x, (box.height() - style.lineHeight()) / 2), displayText(), style, foreground);
}

#include "moc_account_tag.cpp"
