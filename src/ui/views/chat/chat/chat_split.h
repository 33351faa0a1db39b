#pragma once

#include "app_export.h"

#include <QWidget>

// The list column and the pane side by side, 20 apart, both filling the
// height; the column has the given width from 820 of available width, else 280.
class APP_EXPORT ChatSplit : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWideFrom = 820;
    static constexpr int kNarrowListWidth = 280;
    static constexpr int kGap = 20;

    ChatSplit(QWidget *left, QWidget *right, int listWidth, QWidget *parent = nullptr);
    int listWidthFor(int available) const { return available >= kWideFrom ? _listWidth : kNarrowListWidth; }
    QWidget *left() const { return _left; }
    QWidget *right() const { return _right; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_left;
    QWidget *_right;
    int _listWidth;
};
