#pragma once

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QPainter;

// The marks of the two stores on the install-app buttons, painted from SVG
// path text (read once, on first use) and fitted into the space the button
// gives its icon: centred, never distorted.
class APP_EXPORT StoreMark : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { apple, googlePlay };

    static constexpr QSizeF appleViewBox() { return QSizeF(24, 24); }
    static constexpr QSizeF googlePlayViewBox() { return QSizeF(256, 283); }
    // The Apple mark's colour when the button gives none.
    static QColor appleDefaultColor() { return QColor(0x0E, 0x15, 0x13); }

    explicit StoreMark(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return _kind; }
    // The Apple mark's fill (the button's content colour); absent: #0E1513.
    void setColor(std::optional<QColor> color);

    // Scale and offset that fit a view box into a space: the smaller of the
    // two ratios (the height's when either is not a number), centred.
    struct Fit {
        double scale;
        QPointF offset;
    };
    static Fit fit(QSizeF viewBox, QSizeF space);

    static void paintApple(QPainter &painter, QSizeF space, std::optional<QColor> color);
    static void paintGooglePlay(QPainter &painter, QSizeF space);
    static const QPainterPath &applePath();
    // Green, blue, yellow and red parts, in painting order.
    static const QList<QPair<QColor, QPainterPath>> &googlePlayParts();

    QSize sizeHint() const override { return minimumSize(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind _kind;
    std::optional<QColor> _color;
};
