#pragma once

#include "app_export.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

// A note photo in a view that pans (drag) and zooms (wheel, double click to
// reset), shown over the note when the photo is tapped.
class APP_EXPORT ImageZoomView : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kMinScale = 1.0;
    static constexpr double kMaxScale = 5.0;

    explicit ImageZoomView(QImage image, QWidget *parent = nullptr);

    double scale() const { return _scale; }
    QPointF offset() const { return _offset; }
    void zoomBy(double factor, const QPointF &anchor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QRectF fittedRect() const;
    void clampOffset();

    QImage _image;
    double _scale = 1.0;
    QPointF _offset;
    QPointF _dragFrom;
};
