/*
 * Paints a horizontal usage bar from one clamped percentage, which setPercent stores and
 * paintEvent turns into a rounded track with the used part drawn over it.
 */
#include "ui/views/account/mi_suscripcion/creditos_usage_bar.h"

#include "ui/theme/theme_color.h"

#include <QPainter>
#include <QPainterPath>

CreditosUsageBar::CreditosUsageBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(12);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setPercent(0);
}

void CreditosUsageBar::setPercent(int percent)
{
    percent = qBound(0, percent, 100);
    const QString announced = QString::number(percent) + QStringLiteral(" % de los créditos consumidos");
    // Done before the early return below, so the constructor's call with 0 still sets the name
    // although _percent already is 0.
    if (accessibleName() != announced)
        setAccessibleName(announced);
    if (percent == _percent)
        return;
    _percent = percent;
    update();
}

void CreditosUsageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeColor(PaletteRole::primarySoft).resolve());
    painter.drawRoundedRect(track, radius, radius);
    if (_percent <= 0)
        return;
    QRectF used = track;
    // At least as wide as it is high, so the rounded ends keep their shape: at 200 × 12, 1 % gives
    // 2 px, raised to 12.
    used.setWidth(std::max(track.height(), track.width() * _percent / 100.0));
    painter.setBrush(ThemeColor(PaletteRole::primary).resolve());
    painter.drawRoundedRect(used, radius, radius);
}

#include "moc_creditos_usage_bar.cpp"
