#pragma once

#include "app_export.h"

#include <QMargins>
#include <QWidget>

// A surface box of the desktop patient screens: border, corner radius 16 and
// the given padding around its child.
class APP_EXPORT DeskCard : public QWidget
{
    Q_OBJECT

public:
    DeskCard(QWidget *child, QMargins padding, QWidget *parent = nullptr);

    QWidget *child() const { return _child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_child;
};
