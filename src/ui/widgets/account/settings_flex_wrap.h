#pragma once

#include "app_export.h"
#include "ui/widgets/common/responsive_box.h"

#include <QList>
#include <QPointer>

class SettingsFlexItem;

// Items laid out by the width available: packed into rows in their order
// while a row's base widths and spacing fit; the free width of a row of
// several is shared by weight, and an item alone on its row takes the full
// width whatever its base.
class APP_EXPORT SettingsFlexWrap : public ResponsiveBox
{
    Q_OBJECT

public:
    struct Slot {
        double baseWidth = 0;
        double weight = 0;
    };

    // The items are taken over.
    SettingsFlexWrap(QList<SettingsFlexItem *> items, double spacing, QWidget *parent = nullptr);

    QList<SettingsFlexItem *> items() const;

    // The widths of the items at width `width`, one list per row.
    static QList<QList<int>> rowWidths(const QList<Slot> &entries, double spacing, int width);
    QList<QList<int>> rowWidthsAt(int width) const;

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    QList<QPointer<SettingsFlexItem>> _items;
    double _spacing;
};
