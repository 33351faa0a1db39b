#pragma once

#include "app_export.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// An icon: a glyph of the Lucide icon font (or, for a few, of Material Icons)
// named by its code point. Lucide glyphs do not share a common box, so an
// icon is centred by the tight bounds of its outline, never by font metrics.
class APP_EXPORT AppIcon
{
public:
    enum class Font { lucide, material };

    constexpr AppIcon() = default;
    constexpr AppIcon(char16_t codePoint, Font font = Font::lucide) // NOLINT(google-explicit-constructor)
        : _codePoint(codePoint), _font(font)
    {
    }

    static constexpr AppIcon material(char16_t codePoint) { return AppIcon(codePoint, Font::material); }

    constexpr bool isNull() const { return _codePoint == 0; }
    constexpr char16_t codePoint() const { return _codePoint; }
    constexpr Font font() const { return _font; }

    constexpr bool operator==(const AppIcon &other) const = default;

    // The glyph's outline at the given icon size, its tight bounds centred on
    // the origin. Cached per glyph and size.
    QPainterPath outline(double size) const;
    // Paints the glyph centred in `box`.
    void paint(QPainter &painter, const QRectF &box, double size, const QColor &color) const;

private:
    char16_t _codePoint = 0;
    Font _font = Font::lucide;
};
