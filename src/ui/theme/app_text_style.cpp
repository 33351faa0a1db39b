/*
 * Turns a text style value into a QFont and derives variants from it. The with... methods change a
 * copy and leave the object they are called on alone, so a shared style can be the base of a
 * one-off variant. A QFont has no line height, so whoever lays out the lines must apply it.
 */
#include "ui/theme/app_text_style.h"

#include <cmath>

AppTextStyle::AppTextStyle(QString family, int weight, double size, double lineHeight, double letterSpacing, bool italic)
    : _family(std::move(family)), _weight(weight), _size(size), _lineHeight(lineHeight), _letterSpacing(letterSpacing),
      _italic(italic)
{
}

QFont AppTextStyle::font() const
{
    QFont font(_family);
    font.setFamilies(QStringList{_family});
    // Qt needs a positive whole pixel size: 14.5 becomes 15, and anything below 0.5 becomes 1.
    font.setPixelSize(qMax(1, int(std::lround(_size))));
    font.setWeight(QFont::Weight(_weight));
    font.setItalic(_italic);
    font.setLetterSpacing(QFont::AbsoluteSpacing, _letterSpacing);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

AppTextStyle AppTextStyle::withWeight(int weight) const
{
    AppTextStyle copy = *this;
    copy._weight = weight;
    return copy;
}

// Letter spacing keeps its pixel value and does not scale with the new size.
AppTextStyle AppTextStyle::withSize(double size, double lineHeight) const
{
    AppTextStyle copy = *this;
    copy._size = size;
    copy._lineHeight = lineHeight;
    return copy;
}

AppTextStyle AppTextStyle::withLineHeight(double lineHeight) const
{
    AppTextStyle copy = *this;
    copy._lineHeight = lineHeight;
    return copy;
}

AppTextStyle AppTextStyle::withLetterSpacing(double letterSpacing) const
{
    AppTextStyle copy = *this;
    copy._letterSpacing = letterSpacing;
    return copy;
}

AppTextStyle AppTextStyle::withItalic(bool italic) const
{
    AppTextStyle copy = *this;
    copy._italic = italic;
    return copy;
}
