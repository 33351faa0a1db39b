#pragma once

#include "app_export.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class TapSurface;

// A segmented switch of the desktop headers: a 40-high bar in the subtle
// colour holding one segment per value; the selected one on the surface with
// an outline. Values are positions in the label list; tapping a segment
// reports its position, also for the selected one.
class APP_EXPORT DesktopSegmented : public QWidget
{
    Q_OBJECT

public:
    DesktopSegmented(QStringList labels, int selected, std::function<void(int)> onChanged, QWidget *parent = nullptr);

    void setSelected(int index);
    int selected() const { return _selected; }
    TapSurface *segment(int index) const { return _segments.value(index); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Segment;
    void place();

    QStringList _labels;
    int _selected;
    std::function<void(int)> _onChanged;
    QList<TapSurface *> _segments;
};
