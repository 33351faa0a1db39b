#pragma once

#include "app_export.h"

#include <QRect>

class QWidget;

// Brings `rect` (in `widget`'s coordinates) into view in every scroll area
// round `widget`, the innermost first. An outer area brings in only the part
// the areas inside it show: a list that scrolls in a panel of a page that
// scrolls too brings the item reached into the panel's view, and the page
// then brings that part of the panel into its own, not the whole list (which
// would land the page at the list's middle or end). In each area `margin` is
// kept round the rect, and a rect taller than the view is centred in it, as
// Qt's own QScrollArea::ensureWidgetVisible does.
APP_EXPORT void revealInScrollAreas(QWidget *widget, const QRect &rect, int margin);

// Where the focus sits in `widget`: the caret of a text field, the item a
// list that paints its items reached, else the whole widget.
APP_EXPORT QRect focusRectOf(const QWidget *widget);
