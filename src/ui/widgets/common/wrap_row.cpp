/*
 * Lays widgets out from left to right and starts a new run when the next one would pass the width.
 * arrange does both measuring and placing, while runCountAt repeats its breaking rule without
 * heights. All of the calculations start from items(), so a widget that takes no room adds neither
 * width nor a gap.
 */
#include "ui/widgets/common/wrap_row.h"

#include <cmath>

// Spacings are rounded to whole pixels once, so later sums are integer: 7.5 becomes 8.
WrapRow::WrapRow(Params params, QWidget *parent)
    : ResponsiveBox(parent),
      _spacing(int(std::lround(params.spacing))),
      _runSpacing(int(std::lround(params.runSpacing))),
      _crossAlignment(params.crossAlignment)
{
    for (QWidget *item : std::as_const(params.items))
        addItem(item);
}

// The row becomes the item's parent and so owns it. Null is ignored.
void WrapRow::addItem(QWidget *item)
{
    if (!item)
        return;
    item->setParent(this);
    _items.append(item);
    updateGeometry();
}

QList<QWidget *> WrapRow::items() const
{
    QList<QWidget *> list;
    for (const auto &item : _items)
        if (takesRoom(item))
            list.append(item);
    return list;
}

int WrapRow::naturalWidth() const
{
    int width = 0;
    const QList<QWidget *> shown = items();
    for (qsizetype i = 0; i < shown.size(); ++i)
        width += widthOf(shown[i]) + (i > 0 ? _spacing : 0);
    return width;
}

// Must break runs exactly as arrange does. With widths 40, 50 and 30, spacing 8 and width 100, the
// second ends at 98 and the third would end at 136, so there are 2 runs.
int WrapRow::runCountAt(int width) const
{
    int runs = 0;
    int x = 0;
    for (QWidget *item : items()) {
        const int w = qMin(widthOf(item), width);
        if (runs == 0 || x + _spacing + w > width) {
            ++runs;
            x = w;
        } else {
            x += _spacing + w;
        }
    }
    return runs;
}

// Returns the total height, and moves widgets only when apply is true. No shown items give 0.
int WrapRow::arrange(int width, bool apply) const
{
    struct Placed {
        QWidget *item;
        int x;
        int width;
        int height;
    };
    const QList<QWidget *> shown = items();
    int y = 0;
    qsizetype i = 0;
    bool firstRun = true;
    while (i < shown.size()) {
        // One run: as many items as fit (always at least one).
        QList<Placed> run;
        int x = 0;
        while (i < shown.size()) {
            // An item wider than the row is cut to the row's width, and its height is asked for at
            // that width.
            const int w = qMin(widthOf(shown[i]), width);
            if (!run.isEmpty() && x + _spacing + w > width)
                break;
            if (!run.isEmpty())
                x += _spacing;
            run.append({shown[i], x, w, heightOf(shown[i], w)});
            x += w;
            ++i;
        }
        int runHeight = 0;
        for (const Placed &p : run)
            runHeight = qMax(runHeight, p.height);
        // The gap goes between runs only: runs 20 and 30 high with a run spacing of 8 total 58.
        if (!firstRun)
            y += _runSpacing;
        firstRun = false;
        if (apply) {
            for (const Placed &p : run) {
                // Centring is the default when neither top nor bottom is set: an item 20 high in a
                // run of 30 starts 5 down.
                int top = y + (runHeight - p.height) / 2;
                if (_crossAlignment & Qt::AlignTop)
                    top = y;
                else if (_crossAlignment & Qt::AlignBottom)
                    top = y + runHeight - p.height;
                place(p.item, QRect(p.x, top, p.width, p.height));
            }
        }
        y += runHeight;
    }
    return y;
}

#include "moc_wrap_row.cpp"
