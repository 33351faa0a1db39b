#pragma once

// Renders widgets for pixel checks: the widget is laid on a plain background
// of a given colour, shown off screen and grabbed.

#include "ui/theme/app_theme.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace testing_support {

// A top-level holder with a solid background; the widget sits at (margin, margin).
class RenderHost
{
public:
    explicit RenderHost(QWidget *widget, const QColor &background, int margin = 8) : _host(new QWidget)
    {
        QPalette palette = _host->palette();
        palette.setColor(QPalette::Window, background);
        _host->setPalette(palette);
        _host->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(_host.get());
        layout->setContentsMargins(margin, margin, margin, margin);
        layout->addWidget(widget);
        _host->show();
        _widget = widget;
        parkCursor();
    }

    QWidget *host() const { return _host.get(); }

    // Moves the pointer off the host so no element paints its hover veil.
    void parkCursor() const
    {
        QCursor::setPos(_host->mapToGlobal(QPoint(-500, -500)));
        QEvent leave(QEvent::Leave);
        for (QWidget *w : _host->findChildren<QWidget *>())
            if (w->underMouse() || w->testAttribute(Qt::WA_UnderMouse)) {
                w->setAttribute(Qt::WA_UnderMouse, false);
                QCoreApplication::sendEvent(w, &leave);
            }
        QCoreApplication::processEvents();
    }

    void resize(int width, int height) { _host->resize(width, height); }

    // The widget as painted over the background, in widget coordinates.
    QImage grab() const
    {
        parkCursor();
        const QImage whole = grabHost();
        const QRect area(_widget->mapTo(_host.get(), QPoint(0, 0)), _widget->size());
        return whole.copy(area);
    }

    QImage grabHost() const
    {
        QCoreApplication::processEvents();
        return _host->grab().toImage();
    }

private:
    std::unique_ptr<QWidget> _host;
    QWidget *_widget = nullptr;
};

// Counts the paint events one widget receives (or, watching the application,
// every widget).
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QObject *watched) { watched->installEventFilter(this); }

    int paints() const { return _paints; }

    // Delivers the pending updates and returns the paints since the last call.
    int take()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const int counted = _paints;
        _paints = 0;
        return counted;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++_paints;
        return false;
    }

private:
    int _paints = 0;
};

// Whether two colours match within `tolerance` per channel (antialiasing and
// rounding in blends).
inline bool near(const QColor &a, const QColor &b, int tolerance = 2)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// `top` drawn at `opacity` over `bottom`.
inline QColor blend(const QColor &bottom, const QColor &top, double opacity)
{
    auto mix = [opacity](int b, int t) { return int(b + (t - b) * opacity + 0.5); };
    return QColor(mix(bottom.red(), top.red()), mix(bottom.green(), top.green()), mix(bottom.blue(), top.blue()));
}

// How far apart two colours read, as a person's eye takes them: the ratio of
// their relative luminances (plus the 0.05 of flare), 1 for the same
// colour up to 21 for black on white.
inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = AppTheme::relativeLuminance(a) + 0.05;
    const double lb = AppTheme::relativeLuminance(b) + 0.05;
    return la > lb ? la / lb : lb / la;
}

// A row of small square tiles (section letters or numbers) against the card
// it sits on, in the window's picture: the fill of the first tile beside its
// text, and the card just above the row.
inline double tilesContrast(const QImage &window, QWidget *windowWidget, QWidget *tiles)
{
    const QPoint origin = tiles->mapTo(windowWidget, QPoint(0, 0));
    const QColor fill = window.pixelColor(origin + QPoint(2, tiles->height() / 2));
    const QColor card = window.pixelColor(origin + QPoint(2, -3));
    return contrastRatio(fill, card);
}

} // namespace testing_support
