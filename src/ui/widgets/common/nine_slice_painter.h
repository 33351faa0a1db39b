#pragma once

#include "app_export.h"

#include <QColor>
#include <QRect>

class QPainter;

// Paints rounded boxes (cards, tiles, fields) from an image of the box drawn
// once at the smallest size that holds its four corners: the corners are
// copied from it, the straight edges stretched from one pixel of it, and the
// inside filled. A page repaints every box on each step of a window resize,
// and rasterising antialiased rounded outlines there cost far more than
// copying them.
//
// Where copying could not give the same pixels (a painter that scales by a
// fraction, rotates, fades or mixes in another mode, or a box too small for
// its corners) the box is drawn directly with its own function.
class APP_EXPORT NineSlicePainter
{
public:
    // What a box looks like: the function that draws it into a rectangle,
    // and the values it reads. Equal keys draw alike, so the drawing function
    // must read nothing but the key.
    struct Key {
        using Draw = void (*)(QPainter &painter, const QRectF &box, const Key &key);
        Draw draw = nullptr;
        double radius = 0;
        QRgb first = 0;
        QRgb second = 0;
        double width = 0; // of the border, if any

        bool operator==(const Key &other) const = default;
    };

    // Paints the box of `key` into `rect`, in the painter's coordinates.
    static void paint(QPainter &painter, const QRect &rect, const Key &key);

    // Whether paint() copies rather than draws `rect` with this painter.
    static bool copies(const QPainter &painter, const QRect &rect, const Key &key);

    // The side of the corner squares copied for a key: the corner's arc and
    // border with a pixel to spare, so the pixel stretched along each edge
    // lies on its straight part.
    static int cornerSide(const Key &key);

    // Images kept (for tests: a theme switch or many colours must not grow
    // the cache without bound).
    static qsizetype cachedImages();
};
