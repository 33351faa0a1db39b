#pragma once

#include "app_export.h"

#include <QWidget>

class QPainter;

// Google's "G" of the desktop sign-in button, painted as four coloured arcs
// and the blue bar in a square; hidden from assistive technology.
class APP_EXPORT GoogleLogo : public QWidget
{
    Q_OBJECT

public:
    explicit GoogleLogo(int side = 20, QWidget *parent = nullptr);

    static void paint(QPainter &painter, const QSizeF &size);
    QSize sizeHint() const override { return QSize(_side, _side); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _side;
};
