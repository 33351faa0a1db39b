#pragma once

#include "app_export.h"
#include "ui/theme/app_text_style.h"

#include <QWidget>

class QPainter;

// A date as a square tile with corners rounded by 16: the caption in capitals
// above the value in the display face, both in the primary colour, on the soft
// primary colour when highlighted, else on the page background. From a size
// of 64 the value is 28 on 30, below it 20 on 22.
class APP_EXPORT ClientDateTile : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kLargeFrom = 64;

    ClientDateTile(const QString &caption, const QString &value, double size, bool highlighted,
                   QWidget *parent = nullptr);

    static AppTextStyle captionStyle();
    static AppTextStyle valueStyle(double size);

    QString caption() const { return _caption; }
    QString value() const { return _value; }
    bool highlighted() const { return _highlighted; }
    QSize sizeHint() const override;

    // The tile drawn in `box` (a square of the tile's size), for elements
    // that draw one among their own content.
    static void paintTile(QPainter &painter, const QRectF &box, const QString &caption, const QString &value,
                          bool highlighted);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _caption;
    QString _value;
    double _size;
    bool _highlighted;
};
