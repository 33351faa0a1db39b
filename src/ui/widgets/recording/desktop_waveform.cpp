/*
 * Paints a centred row of rounded level bars from a parameter set that is replaced as a whole.
 * setParams compares the new set with the old, then asks for a new layout only if the size is
 * affected, and otherwise just repaints. sizeHint and paintEvent use the same width formula, which
 * has to stay equal in both.
 */
#include "ui/widgets/recording/desktop_waveform.h"

#include "ui/theme/app_palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

DesktopWaveform::DesktopWaveform(Params params, QWidget *parent) : QWidget(parent), _params(std::move(params))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setFixedHeight(qRound(_params.height));
}

void DesktopWaveform::setParams(Params params)
{
    if (params == _params)
        return;
    // Colour, opacity, pause and level changes leave the size hint alone, so frequent level
    // updates with an unchanged bar count skip the layout pass.
    const bool resized = params.levels.size() != _params.levels.size() || params.height != _params.height ||
                         params.barWidth != _params.barWidth || params.gap != _params.gap;
    _params = std::move(params);
    if (resized) {
        setFixedHeight(qRound(_params.height));
        updateGeometry();
    }
    update();
}

double DesktopWaveform::barHeight(int i) const
{
    const double level = _params.levels.value(i);
    // With height 64 and bar width 5, level 0 gives 5, 0.5 gives 32 and 1.5 is held at 64. The bar
    // width must not exceed the height, as std::clamp needs ordered bounds. An index out of range
    // counts as level 0.
    return std::clamp(level * _params.height, _params.barWidth, _params.height);
}

QColor DesktopWaveform::barColor(int i) const
{
    const AppPalette &palette = AppPalette::current();
    if (_params.paused)
        return palette.textMuted;
    QColor color = _params.color.value_or(palette.record);
    const int n = int(_params.levels.size());
    // With 10 levels and 4 recent bars, bars 0 to 5 are dimmed; with 4 levels or fewer, none is.
    if (i < n - _params.recentBars)
        color.setAlphaF(color.alphaF() * 0.4);
    return color;
}

QSize DesktopWaveform::sizeHint() const
{
    const qsizetype n = _params.levels.size();
    // The max keeps an empty list from subtracting a gap. Ten bars of 5 with gaps of 5 need 95.
    const double width = n * _params.barWidth + std::max<qsizetype>(n - 1, 0) * _params.gap;
    return QSize(qCeil(width), qRound(_params.height));
}

void DesktopWaveform::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setOpacity(_params.opacity);
    const int n = int(_params.levels.size());
    const double total = n * _params.barWidth + std::max(n - 1, 0) * _params.gap;
    // Turns negative when the widget is narrower than the bars, which then run over both edges
    // equally.
    double x = (width() - total) / 2.0;
    const double middle = height() / 2.0;
    for (int i = 0; i < n; ++i) {
        const double h = barHeight(i);
        painter.setBrush(barColor(i));
        const double r = _params.barWidth / 2.0;
        painter.drawRoundedRect(QRectF(x, middle - h / 2.0, _params.barWidth, h), r, r);
        x += _params.barWidth + _params.gap;
    }
}
