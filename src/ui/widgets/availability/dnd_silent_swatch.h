#pragma once

#include "app_export.h"

#include <QWidget>

// The legend sample for "En silencio": a small bordered square, hatched.
class APP_EXPORT DndSilentSwatch : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kStroke = 1.5;
    static constexpr double kSpacing = 4;

    explicit DndSilentSwatch(int size = 12, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _size;
};
