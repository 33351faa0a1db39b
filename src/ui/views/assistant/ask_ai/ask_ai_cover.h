#pragma once

#include "app_export.h"

#include <QWidget>

// Lies over the whole page while a cited passage loads: the page background
// at 72 % with a progress line in the middle, swallowing every click and key.
class APP_EXPORT AskAiCover : public QWidget
{
    Q_OBJECT

public:
    explicit AskAiCover(QWidget *parent);

    void setOn(bool on);
    int swallowed() const { return _swallowed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int _swallowed = 0;
};
