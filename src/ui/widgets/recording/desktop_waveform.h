#pragma once

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <optional>

// Level bars of a recording: one fully rounded bar per level, centred in a box
// of the given height. A silent level still shows a dot as tall as the bar is
// wide. The last `recentBars` bars are drawn in full colour and the earlier
// ones at 40 %; paused, every bar takes the muted colour.
class APP_EXPORT DesktopWaveform : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QList<double> levels;
        bool paused = false;
        double height = 64;
        double barWidth = 5;
        double gap = 5;
        int recentBars = 4;
        // The record colour when absent.
        std::optional<QColor> color;
        // The whole element's opacity (dimmed while the microphone warms up).
        double opacity = 1.0;

        friend bool operator==(const Params &, const Params &) = default;
    };

    explicit DesktopWaveform(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }

    // The height of bar `i` and its colour (alpha included), as drawn.
    double barHeight(int i) const;
    QColor barColor(int i) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
