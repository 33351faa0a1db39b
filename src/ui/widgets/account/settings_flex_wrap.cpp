/*
 * Arranges items in rows that wrap to the width at hand and shares out the space left in a row by
 * weight. packRows decides which items go together, rowWidths turns that into pixel widths, and
 * arrange adds positions and heights. Items are tracked through QPointer, so one deleted elsewhere
 * drops out of the next calculation.
 */
#include "ui/widgets/account/settings_flex_wrap.h"

#include "ui/widgets/account/settings_flex_item.h"

#include <cmath>

namespace {

// Row packing: the first item of a row always goes in; a further one joins
// while the row so far, the spacing and its base width stay within the width.
QList<QList<int>> packRows(const QList<SettingsFlexWrap::Slot> &entries, double spacing, double width)
{
    QList<QList<int>> rows;
    double rowWidth = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const double base = entries.at(i).baseWidth;
        // With bases 200, 200 and 300, spacing 16 and width 500, the second item fits (416) and
        // the third does not (732), giving rows {0, 1} and {2}.
        if (!rows.isEmpty() && rowWidth + spacing + base <= width) {
            rows.last() << i;
            rowWidth += spacing + base;
        } else {
            rows << QList<int>{i};
            rowWidth = base;
        }
    }
    return rows;
}

} // namespace

SettingsFlexWrap::SettingsFlexWrap(QList<SettingsFlexItem *> items, double spacing, QWidget *parent)
    : ResponsiveBox(parent), _spacing(spacing)
{
    for (SettingsFlexItem *item : items) {
        item->setParent(this);
        _items << item;
    }
}

QList<SettingsFlexItem *> SettingsFlexWrap::items() const
{
    QList<SettingsFlexItem *> result;
    for (const QPointer<SettingsFlexItem> &item : _items)
        if (item)
            result << item;
    return result;
}

QList<QList<int>> SettingsFlexWrap::rowWidths(const QList<Slot> &entries, double spacing, int width)
{
    QList<QList<int>> result;
    for (const QList<int> &row : packRows(entries, spacing, width)) {
        QList<int> widths;
        if (row.size() == 1) {
            // A lone item takes the full width whatever its base and weight, even when its base is
            // larger.
            widths << width;
        } else {
            double bases = 0;
            double weights = 0;
            for (int i : row) {
                bases += entries.at(i).baseWidth;
                weights += entries.at(i).weight;
            }
            // Not negative here, because packRows lets items share a row just while they fit.
            const double free = width - bases - spacing * (row.size() - 1);
            for (int i : row) {
                const Slot &slot = entries.at(i);
                // Without weights there is nothing to divide by, so the items keep their base
                // widths and the rest of the row stays empty. Otherwise, bases 200 and 200 with
                // weights 1 and 3 in 500 share 84 and become 221 and 263.
                if (weights == 0)
                    widths << int(std::floor(slot.baseWidth));
                else
                    widths << int(std::floor(slot.baseWidth + slot.weight * free / weights));
            }
        }
        result << widths;
    }
    return result;
}

QList<QList<int>> SettingsFlexWrap::rowWidthsAt(int width) const
{
    QList<Slot> entries;
    for (SettingsFlexItem *item : items())
        entries << Slot{item->baseWidth(), item->weight()};
    return rowWidths(entries, _spacing, width);
}

int SettingsFlexWrap::preferredWidth() const
{
    double total = 0;
    const QList<SettingsFlexItem *> all = items();
    for (SettingsFlexItem *item : all)
        total += item->baseWidth();
    // The width that puts all items on one row; the lower bound makes an empty wrap 0 instead of
    // minus one spacing.
    return int(std::ceil(total + _spacing * qMax(0, int(all.size()) - 1)));
}

// Measuring and placing share this code, so the height returned with apply off matches the layout
// made with it on.
int SettingsFlexWrap::arrange(int width, bool apply) const
{
    const QList<SettingsFlexItem *> all = items();
    QList<Slot> entries;
    for (SettingsFlexItem *item : all)
        entries << Slot{item->baseWidth(), item->weight()};
    // Both calls need the same entries, spacing and width, since the loops below use one row and
    // column index for both results.
    const QList<QList<int>> rows = packRows(entries, _spacing, width);
    const QList<QList<int>> widths = rowWidths(entries, _spacing, width);
    const int spacing = int(std::lround(_spacing));
    int y = 0;
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0)
            y += spacing;
        int x = 0;
        int rowHeight = 0;
        for (int k = 0; k < rows.at(r).size(); ++k) {
            SettingsFlexItem *item = all.at(rows.at(r).at(k));
            const int itemWidth = widths.at(r).at(k);
            const int itemHeight = heightOf(item, itemWidth);
            if (apply)
                place(item, QRect(x, y, itemWidth, itemHeight));
            x += itemWidth + spacing;
            rowHeight = qMax(rowHeight, itemHeight);
        }
        // The tallest item sets the row's height; the others keep their own height at the top of
        // the row.
        y += rowHeight;
    }
    return y;
}

#include "moc_settings_flex_wrap.cpp"
