#pragma once

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>

class QPainter;

// The compact thread's background: the colour, then a staggered grid of faint
// icons (ten glyphs, 22 wide, each turned a little) in the pattern colour.
class APP_EXPORT ChatWallpaperPainter
{
public:
    static constexpr double kGlyphSize = 22;
    static constexpr double kStep = 62;

    struct Cell {
        QPointF topLeft;
        int icon = 0;
        double radians = 0;
        friend bool operator==(const Cell &, const Cell &) = default;
    };

    ChatWallpaperPainter(QColor background, QColor pattern) : _background(background), _pattern(pattern) {}

    // Where each icon goes in an area of this size, row by row.
    static QList<Cell> grid(const QSizeF &size);
    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const ChatWallpaperPainter &old) const
    {
        return old._background != _background || old._pattern != _pattern;
    }

private:
    QColor _background;
    QColor _pattern;
};
