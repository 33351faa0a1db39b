#pragma once

#include "app_export.h"

#include <QWidget>

// The short bar at the top of a bottom sheet that the user drags to make the
// sheet taller or shorter. It only draws: the overlay host moves the sheet
// when its request gave it an extent (core::SheetExtent).
class APP_EXPORT SheetGrabHandle : public QWidget
{
    Q_OBJECT

public:
    explicit SheetGrabHandle(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(64, 20); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
