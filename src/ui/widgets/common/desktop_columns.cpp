/*
 * Places two widgets beside or above each other, choosing by the width at hand. Measuring and
 * placing share one routine, so the height reported for a width is the height the placed children
 * need.
 */
#include "ui/widgets/common/desktop_columns.h"

#include <cmath>

DesktopColumns::DesktopColumns(Params params, QWidget *parent) : ResponsiveBox(parent), _params(params)
{
    setObjectName(QStringLiteral("desktop-columns"));
    _first = params.first;
    _second = params.second;
    for (QWidget *child : {_first.data(), _second.data()})
        if (child)
            child->setParent(this);
    // The QPointers now track the children; clearing the raw copies keeps params() from handing
    // out pointers that may dangle.
    _params.first = nullptr;
    _params.second = nullptr;
}

bool DesktopColumns::sideBySideAt(double width) const
{
    return width >= _params.firstMinWidth + _params.secondMinWidth + _params.gap;
}

int DesktopColumns::preferredWidth() const
{
    // Rounded up so that the preferred width itself passes sideBySideAt: a sum of 624.5 gives 625.
    return int(std::ceil(_params.firstMinWidth + _params.secondMinWidth + _params.gap));
}

int DesktopColumns::arrange(int width, bool apply) const
{
    const int gap = int(std::lround(_params.gap));
    if (sideBySideAt(width)) {
        // At least 1, so two zero flexes do not divide by zero.
        const int flexes = qMax(1, _params.firstFlex + _params.secondFlex);
        const int free = qMax(0, width - gap);
        const int firstWidth = int(std::lround(double(free) * _params.firstFlex / flexes));
        // The second column takes the remainder, so rounding loses no pixel: width 1000, gap 24
        // and flexes 2 and 1 leave 976, split into 651 and 325.
        const int secondWidth = free - firstWidth;
        const int firstHeight = heightOf(_first, firstWidth);
        const int secondHeight = heightOf(_second, secondWidth);
        if (apply) {
            place(_first, QRect(0, 0, firstWidth, firstHeight));
            place(_second, QRect(firstWidth + gap, 0, secondWidth, secondHeight));
        }
        return qMax(firstHeight, secondHeight);
    }
    const int firstHeight = heightOf(_first, width);
    const int secondHeight = heightOf(_second, width);
    if (apply) {
        place(_first, QRect(0, 0, width, firstHeight));
        place(_second, QRect(0, firstHeight + gap, width, secondHeight));
    }
    return firstHeight + gap + secondHeight;
}

#include "moc_desktop_columns.cpp"
