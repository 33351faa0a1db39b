#include "ui/views/patient_side/client_home/client_unread_pill.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/text_line.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

ClientUnreadPill::ClientUnreadPill(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("client-home-unread"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setVisible(false);
}

void ClientUnreadPill::setCount(int count)
{
    if (count == _count)
        return;
    const QSize before = sizeHint();
    _count = count;
    setAccessibleName(QString::number(count) + QStringLiteral(" sin leer"));
    setVisible(count > 0);
    // A new count mostly keeps the pill's width: the card is laid out again
    // only when it does not.
    if (sizeHint() != before)
        updateGeometry();
    update();
}

QSize ClientUnreadPill::sizeHint() const
{
    const int w = std::max(22, int(TextLine::advance(text(), AppTextStyles::tag())) + 14);
    return QSize(w, 22);
}

void ClientUnreadPill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppPalette &palette = AppPalette::current();
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.fillPath(path, palette.primary);
    const AppTextStyle &style = AppTextStyles::tag();
    const double advance = TextLine::advance(text(), style);
    TextLine::paintLine(painter, QPointF((width() - advance) / 2, (height() - style.lineHeight()) / 2), text(), style,
                        palette.onPrimary);
}
