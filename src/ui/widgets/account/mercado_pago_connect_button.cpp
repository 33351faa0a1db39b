/*
 * Paints a yellow button that shows either an image with a label or a spinner. The constructor and
 * setParams both go through apply, which brings the accessible name, the action and the timer in
 * line with _params. While busy, the timer advances the angle and asks for a repaint, and
 * paintEvent draws the arc at that angle.
 */
#include "ui/widgets/account/mercado_pago_connect_button.h"

#include "ui/theme/app_text_styles.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

namespace {

const QColor kYellow(0xFF, 0xE6, 0x00);
const QColor kInk(0x1A, 0x1A, 0x1A);

} // namespace

MercadoPagoConnectButton::MercadoPagoConnectButton(Params params, QWidget *parent)
    : TapSurface(WithoutAction::disabled, parent), _params(std::move(params)), _image(QString::fromLatin1(kImagePath))
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setDisabledOpacity(0.7);
    apply();
}

void MercadoPagoConnectButton::setParams(Params params)
{
    _params = std::move(params);
    apply();
}

void MercadoPagoConnectButton::apply()
{
    setAccessibleName(_params.label);
    // Stays empty while busy, which takes the callback away from TapSurface until apply runs again
    // with busy off.
    std::function<void()> action;
    if (!_params.busy)
        action = _params.onPressed;
    setAction(action);
    // A timer id of 0 means no timer runs. The check keeps a second busy setParams from starting
    // another timer and losing the id of the first.
    if (_params.busy && !_spinTimer)
        _spinTimer = startTimer(50);
    if (!_params.busy && _spinTimer) {
        killTimer(_spinTimer);
        _spinTimer = 0;
    }
    update();
}

QSize MercadoPagoConnectButton::sizeHint() const
{
    return {280, kHeight};
}

QSize MercadoPagoConnectButton::minimumSizeHint() const
{
    return {120, kHeight};
}

void MercadoPagoConnectButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != _spinTimer)
        return TapSurface::timerEvent(event);
    // Twelve steps of 30 degrees at 50 ms make one turn in about 600 ms.
    _spinAngle = (_spinAngle + 30) % 360;
    update();
}

void MercadoPagoConnectButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A busy button keeps its full colours; only a button without action fades.
    painter.setOpacity(_params.busy ? 1.0 : paintOpacity());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    painter.fillPath(shape, kYellow);
    const QRectF inner = QRectF(rect()).adjusted(16, 0, -16, 0);
    if (_params.busy) {
        const QRectF spinner(inner.center().x() - 11, inner.center().y() - 11, 22, 22);
        QPen pen(kInk, 2.4);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise, so the minus sign
        // turns the spinner clockwise. The inset of 1.2 is half the pen.
        painter.drawArc(spinner.adjusted(1.2, 1.2, -1.2, -1.2), -_spinAngle * 16, 270 * 16);
        return;
    }
    const QFont font = AppTextStyles::label().withWeight(700).font();
    const QFontMetricsF metrics(font);
    const double gap = 10;
    // At 280 wide, 248 remain between the margins and 248 - 28 - 10 = 210 for the label; the lower
    // bound keeps a very narrow button from asking for a negative width.
    const double maxLabel = std::max(0.0, inner.width() - 28 - gap);
    const QString label = metrics.elidedText(_params.label, Qt::ElideRight, maxLabel);
    const double contentWidth = 28 + gap + metrics.horizontalAdvance(label);
    // Image, gap and elided label are centred as one block: a label 100 wide makes 138, so at 280
    // the block starts at 140 - 69 = 71.
    double x = inner.center().x() - contentWidth / 2;
    const QRectF imageRect(x, inner.center().y() - 14, 28, 28);
    if (!_image.isNull())
        painter.drawPixmap(imageRect.toRect(), _image.scaled(QSize(28, 28) * devicePixelRatioF(), Qt::KeepAspectRatio,
                                                             Qt::SmoothTransformation));
    x += 28 + gap;
    painter.setPen(kInk);
    painter.setFont(font);
    painter.drawText(QRectF(x, inner.top(), inner.right() - x, inner.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

#include "moc_mercado_pago_connect_button.cpp"
