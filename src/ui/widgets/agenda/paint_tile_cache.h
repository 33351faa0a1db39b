#pragma once

#include "app_export.h"

#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

// Draws a figure that depends only on a key and its size (a day column, a
// dashed outline, a rounded fill) through an image kept in the pixmap cache:
// the figure is drawn once onto a transparent image at the target's device
// scale and then copied on every repaint. Antialiased shapes cost Qt a
// rasterisation (and, for tall ones, a wake of its fill threads) per paint;
// the copy is one blend. A figure that covers its rectangle with opaque colour
// copies to the same pixels; the antialiased edge of one drawn over other
// content can come out one level of 255 apart in a channel (the copy blends
// with Qt's image arithmetic, not its solid-fill arithmetic). Where the copy
// would differ more (a target that is not 8-bit premultiplied pixels, a
// transform other than a whole-pixel move and a uniform scale, opacity or
// another composition mode) the figure is drawn directly. A figure that comes
// out opaque in every pixel is kept without an alpha channel: its copy is a
// plain row copy instead of a blend, several times cheaper for a tall column.
class APP_EXPORT PaintTileCache
{
public:
    static void paint(QPainter &painter, const QString &key, QSizeF size,
                      const std::function<void(QPainter &)> &draw);
};
