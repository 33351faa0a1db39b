#pragma once

#include "app_export.h"

#include <QFont>
#include <QStringList>
#include <QString>

// One text style: family, weight, size, line height and letter spacing in
// logical pixels. Colour is never part of a style; painters combine a style
// with a palette role. Tabular figures come with every style: the bundled
// text faces carry them in their digit glyphs, so times and counters line up.
class APP_EXPORT AppTextStyle
{
public:
    AppTextStyle() = default;
    AppTextStyle(QString family, int weight, double size, double lineHeight, double letterSpacing = 0.0,
                 bool italic = false);

    QString family() const { return _family; }
    int weight() const { return _weight; }
    double size() const { return _size; }
    // Line height in logical pixels; every line of the style takes exactly this.
    double lineHeight() const { return _lineHeight; }
    double letterSpacing() const { return _letterSpacing; }
    bool italic() const { return _italic; }
    // Line height as a multiple of the size.
    double heightMultiplier() const { return _size > 0 ? _lineHeight / _size : 1.0; }
    bool tabularFigures() const { return true; }

    // The font to lay the style out with (pixel size, weight, absolute
    // letter spacing, italic).
    QFont font() const;

    AppTextStyle withWeight(int weight) const;
    AppTextStyle withSize(double size, double lineHeight) const;
    AppTextStyle withLineHeight(double lineHeight) const;
    AppTextStyle withLetterSpacing(double letterSpacing) const;
    AppTextStyle withItalic(bool italic) const;

    bool operator==(const AppTextStyle &other) const = default;

private:
    QString _family;
    int _weight = 400;
    double _size = 14.0;
    double _lineHeight = 20.0;
    double _letterSpacing = 0.0;
    bool _italic = false;
};
