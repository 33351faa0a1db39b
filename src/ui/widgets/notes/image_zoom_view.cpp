/*
 * Paints an image fitted to the widget, enlarged by `_scale` and moved by `_offset` from the
 * centre. Wheel and drag change these two values, and `clampOffset` then limits the offset to what
 * the current size and scale allow.
 */
#include "ui/widgets/notes/image_zoom_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

ImageZoomView::ImageZoomView(QImage image, QWidget *parent) : QWidget(parent), _image(std::move(image))
{
    setObjectName(QStringLiteral("nota-foto-zoom-view"));
    setCursor(Qt::OpenHandCursor);
    setMinimumSize(240, 200);
}

QSize ImageZoomView::sizeHint() const
{
    return _image.size().scaled(900, 700, Qt::KeepAspectRatio).expandedTo(QSize(240, 200));
}

QRectF ImageZoomView::fittedRect() const
{
    const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

// Limits the shift to half of what overhangs the view. A fitted width of 400 at scale 2 in a view
// of 600 allows 100 px each way; an image that fits gets 0 and stays centred.
void ImageZoomView::clampOffset()
{
    const QRectF fitted = fittedRect();
    const double maxX = std::max(0.0, (fitted.width() * _scale - width()) / 2);
    const double maxY = std::max(0.0, (fitted.height() * _scale - height()) / 2);
    _offset.setX(std::clamp(_offset.x(), -maxX, maxX));
    _offset.setY(std::clamp(_offset.y(), -maxY, maxY));
}

void ImageZoomView::zoomBy(double factor, const QPointF &anchor)
{
    const double next = std::clamp(_scale * factor, kMinScale, kMaxScale);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The point under the pointer stays under it.
    _offset = anchor - centre - (anchor - centre - _offset) * (next / _scale);
    _scale = next;
    clampOffset();
    update();
}

void ImageZoomView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 230));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF fitted = fittedRect();
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QSizeF scaled = fitted.size() * _scale;
    painter.drawImage(QRectF(centre + _offset - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), _image);
}

void ImageZoomView::wheelEvent(QWheelEvent *event)
{
    // The two factors are reciprocal, so one step in and one step out return to the same scale.
    zoomBy(event->angleDelta().y() > 0 ? 1.25 : 0.8, event->position());
}

void ImageZoomView::mousePressEvent(QMouseEvent *event)
{
    _dragFrom = event->position();
}

void ImageZoomView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    _offset += event->position() - _dragFrom;
    // Each move adds only the distance since the last event, so the start point has to advance
    // with it.
    _dragFrom = event->position();
    clampOffset();
    update();
}

void ImageZoomView::mouseDoubleClickEvent(QMouseEvent *)
{
    _scale = 1.0;
    _offset = {};
    update();
}
