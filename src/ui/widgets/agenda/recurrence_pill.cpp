/*
 * Draws a rounded label with a repeat icon on the left and one line of text after it. The size
 * hints and the painting add up the same padding, icon and gap, so a change to one sum has to be
 * made in the other. Setting a label asks the layout to measure again as well as repainting.
 */
#include "ui/widgets/agenda/recurrence_pill.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/text_line.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPadH = 8;
constexpr double kPadV = 3;
constexpr double kIcon = 12;
constexpr double kGap = 4;

AppTextStyle pillStyle()
{
    return AppTextStyles::caption().withWeight(600);
}

} // namespace

RecurrencePill::RecurrencePill(const QString &label, QWidget *parent) : QWidget(parent)
{
    // The hint is the widest the pill gets: a layout may shrink it towards the minimum but not
    // stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("recurrence-pill"));
    setLabel(label);
}

void RecurrencePill::setLabel(const QString &label)
{
    _label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize RecurrencePill::sizeHint() const
{
    const AppTextStyle style = pillStyle();
    // Rounded up, since a lost fraction would leave paintEvent less room than the text needs.
    return QSize(int(std::ceil(2 * kPadH + kIcon + kGap + TextLine::advance(_label, style))),
                 int(std::ceil(2 * kPadV + std::max(kIcon, style.lineHeight()))));
}

QSize RecurrencePill::minimumSizeHint() const
{
    // 16 of padding, 12 of icon, 4 of gap and 24 for text make 56.
    return QSize(int(2 * kPadH + kIcon + kGap + 24), sizeHint().height());
}

void RecurrencePill::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath shape;
    // Half the height as radius turns both ends into semicircles.
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, palette.primarySoft);
    AppIcon(LucideIcons::repeat).paint(painter, QRectF(kPadH, (height() - kIcon) / 2, kIcon, kIcon), kIcon,
                                       palette.primary);
    const AppTextStyle style = pillStyle();
    const double room = width() - 2 * kPadH - kIcon - kGap;
    const QString text = QFontMetricsF(style.font()).elidedText(_label, Qt::ElideRight, room);
    TextLine::paintLine(painter, QPointF(kPadH + kIcon + kGap, (height() - style.lineHeight()) / 2), text, style,
                        palette.primary);
}

#include "moc_recurrence_pill.cpp"
