/*
 * Places two widgets at the ends of one row, or one below the other, and reports the height that
 * takes. arrange() serves both measuring and placing: with `apply` false it only works out the
 * height, with `apply` true it also moves the children, so the two passes cannot disagree.
 * sideBySideAt() picks the form for both.
 */
#include "ui/widgets/common/ends_wrap.h"

#include "ui/widgets/common/text_line.h"

#include <cmath>

namespace {

// What the leading part needs on one line: a text its natural width, any
// other element its preferred width.
int naturalWidthOf(const QWidget *child)
{
    if (!child || child->isHidden())
        return 0;
    if (const auto *text = qobject_cast<const TextLine *>(child))
        return int(std::ceil(text->naturalWidth()));
    return ResponsiveBox::widthOf(child);
}

} // namespace

EndsWrap::EndsWrap(QWidget *leading, QWidget *trailing, int spacing, QWidget *parent)
    : ResponsiveBox(parent), _leading(leading), _trailing(trailing), _spacing(spacing)
{
    for (QWidget *child : {leading, trailing})
        if (child)
            child->setParent(this);
}

bool EndsWrap::sideBySideAt(int width) const
{
    // With one part missing or hidden there is nothing to wrap, so the stacked branch of arrange()
    // is reached only with both parts present and not hidden.
    if (!_trailing || _trailing->isHidden() || !_leading || _leading->isHidden())
        return true;
    // An exact fit still counts: 100 + 12 + 80 stays on one line at width 192 and stacks at 191.
    return naturalWidthOf(_leading) + _spacing + widthOf(_trailing) <= width;
}

int EndsWrap::preferredWidth() const
{
    return naturalWidthOf(_leading) + _spacing + widthOf(_trailing);
}

int EndsWrap::arrange(int width, bool apply) const
{
    const bool hasTrailing = _trailing && !_trailing->isHidden();
    const int trailingWidth = hasTrailing ? qMin(widthOf(_trailing), width) : 0;
    if (sideBySideAt(width)) {
        // At width 300 with a trailing part of 80 and spacing 12, the leading part gets 208. The
        // floor of 0 matters when the leading part is hidden and the width is smaller than
        // trailing part plus spacing.
        const int leadingWidth = hasTrailing ? qMax(0, width - trailingWidth - _spacing) : width;
        const int leadingHeight = heightOf(_leading, leadingWidth);
        const int trailingHeight = hasTrailing ? heightOf(_trailing, trailingWidth) : 0;
        const int height = qMax(leadingHeight, trailingHeight);
        if (apply) {
            // The shorter part is centred against the taller: heights 20 and 40 put the leading
            // part at y 10.
            place(_leading, QRect(0, (height - leadingHeight) / 2, leadingWidth, leadingHeight));
            if (hasTrailing)
                place(_trailing, QRect(width - trailingWidth, (height - trailingHeight) / 2, trailingWidth,
                                       trailingHeight));
        }
        return height;
    }
    const int leadingHeight = heightOf(_leading, width);
    const int trailingHeight = heightOf(_trailing, trailingWidth);
    if (apply) {
        place(_leading, QRect(0, 0, width, leadingHeight));
        place(_trailing, QRect(0, leadingHeight + _spacing, trailingWidth, trailingHeight));
    }
    return leadingHeight + _spacing + trailingHeight;
}

#include "moc_ends_wrap.cpp"
