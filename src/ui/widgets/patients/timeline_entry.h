#pragma once

#include "app_export.h"
#include "models/patients/timeline_item.h"

#include <QWidget>

// One row of the compact patient timeline: a dotted axis down the left, the
// row's marker on it and the row's card inset to the right. The first entry's
// axis starts at the marker; the last one's ends there.
class APP_EXPORT TimelineEntry : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kInset = 22;
    static constexpr int kMarkerTop = 28;
    static constexpr int kGap = 12;

    TimelineEntry(QWidget *child, models::TimelineMarker marker, bool first, bool last, bool showMarker,
                  QWidget *parent = nullptr);

    models::TimelineMarker marker() const { return _marker; }
    bool isFirst() const { return _first; }
    bool isLast() const { return _last; }
    bool showsMarker() const { return _showMarker; }
    QWidget *child() const { return _child; }
    // The marker's diameter by kind: 10 current, 12 milestone, 8 otherwise.
    static double markerSize(models::TimelineMarker marker);
    // The axis span inside an entry of `height`: [top, bottom).
    static std::pair<double, double> axisSpan(bool first, bool last, double height);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_child;
    models::TimelineMarker _marker;
    bool _first;
    bool _last;
    bool _showMarker;
};
