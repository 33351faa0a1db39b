#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

#include <QWidget>

// A fully rounded progress line: the value's share in `color` over `track`.
class APP_EXPORT ThinProgressBar : public QWidget
{
    Q_OBJECT

public:
    ThinProgressBar(int thickness, ThemeColor color, ThemeColor track, QWidget *parent = nullptr);

    void setValue(double value);
    double value() const { return _value; }
    QSize sizeHint() const override { return QSize(120, _thickness); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _thickness;
    ThemeColor _color;
    ThemeColor _track;
    double _value = 0;
    // The filled width last drawn.
    double _paintedFill = 0;
};
