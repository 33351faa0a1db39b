#pragma once

#include "app_export.h"

#include <QList>

class QLayout;
class QWidget;

// Plain rows and columns of widgets for pages that assemble their content in
// code: no margins, a fixed spacing, optional stretch factors.
struct APP_EXPORT BoxRows {
    // A widget laying out `items` side by side; stretches[i] (0 when absent)
    // is the stretch factor of items[i].
    static QWidget *row(const QList<QWidget *> &items, int spacing, const QList<int> &stretches = {});
    // A widget laying out `items` one below the other.
    static QWidget *column(const QList<QWidget *> &items, int spacing);
    // Takes every item out of `layout`, deleting the widgets they held.
    static void clear(QLayout *layout);
};
