#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

// Equal-width segments in a recessed `surfaceMuted` container; the selected
// one is raised on `surface`. Tapping any segment, the selected one too,
// reports its index.
class APP_EXPORT SegmentedTabs : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QStringList labels;
        int selectedIndex = 0;
        std::function<void(int)> onChanged;
        // Object names of the segments, by index; segments past its end get none.
        QStringList keys;
        // What a screen reader hears for each segment, by index, when its
        // label alone says too little (a bare "2"); the label otherwise.
        QStringList spoken;
    };

    explicit SegmentedTabs(Params params, QWidget *parent = nullptr);

    // Updates in place: segments are reused, added or removed as the labels ask.
    void setParams(Params params);
    const Params &params() const { return _params; }
    void setSelectedIndex(int index);

    QList<TapSurface *> segments() const { return _segments; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyParams();

    Params _params;
    QList<TapSurface *> _segments;
};
