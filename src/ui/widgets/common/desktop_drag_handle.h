#pragma once

#include "app_export.h"

#include <QWidget>

// The grip of an item of a reorderable list. Pressing it starts dragging the
// item at `index` at once; with the keyboard focus, Alt+Up and Alt+Down move
// the item one place.
class APP_EXPORT DesktopDragHandle : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopDragHandle(int index, QWidget *parent = nullptr);

    int index() const { return _index; }
    void setIndex(int index) { _index = index; }

    QSize sizeHint() const override { return QSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int _index;
    bool _dragging = false;
};
