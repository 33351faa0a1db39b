/*
 * Arranges tiles in equally wide columns whose number follows from the width. columnsAt picks the
 * number, and arrange derives the tile width from it. Each row is measured in full before it is
 * placed, because its tiles all get the height of the tallest. Deleted tiles drop out through the
 * QPointers and the others close up.
 */
#include "ui/widgets/common/desktop_grid.h"

#include <cmath>

DesktopGrid::DesktopGrid(Params params, QWidget *parent)
    : ResponsiveBox(parent), _minTileWidth(params.minTileWidth), _maxColumns(params.maxColumns), _gap(params.gap)
{
    setObjectName(QStringLiteral("desktop-grid"));
    for (QWidget *child : std::as_const(params.children)) {
        child->setParent(this);
        _children.append(child);
    }
}

QList<QWidget *> DesktopGrid::tiles() const
{
    QList<QWidget *> list;
    for (const auto &child : _children)
        if (child)
            list.append(child);
    return list;
}

int DesktopGrid::columnsAt(double width) const
{
    // n tiles need only n - 1 gaps, so one gap is added to the width before dividing. With tiles
    // of 260 and a gap of 12, 800 gives 812 / 272 = 2.98 and so 2 columns; 804 gives 3.
    const int columns = int(std::floor((width + _gap) / (_minTileWidth + _gap)));
    // At least one column remains, even when the width is below one tile or _maxColumns is 0.
    return qBound(1, columns, qMax(1, _maxColumns));
}

int DesktopGrid::preferredWidth() const
{
    return int(std::ceil(_minTileWidth));
}

int DesktopGrid::arrange(int width, bool apply) const
{
    const QList<QWidget *> tiles = this->tiles();
    const int columns = columnsAt(width);
    const int gap = int(std::lround(_gap));
    const double tileWidth = qMax(0.0, double(width - gap * (columns - 1)) / columns);
    int y = 0;
    for (qsizetype start = 0; start < tiles.size(); start += columns) {
        if (start > 0)
            y += gap;
        int rowHeight = 0;
        // Measured at the width rounded down, which the rounded edges used for placing never
        // undercut.
        for (qsizetype i = start; i < qMin(start + columns, tiles.size()); ++i)
            rowHeight = qMax(rowHeight, heightOf(tiles[i], int(tileWidth)));
        if (apply) {
            for (qsizetype i = start; i < qMin(start + columns, tiles.size()); ++i) {
                const int column = int(i - start);
                const int left = int(std::lround(column * (tileWidth + gap)));
                const int right = int(std::lround(column * (tileWidth + gap) + tileWidth));
                place(tiles[i], QRect(left, y, right - left, rowHeight));
            }
        }
        y += rowHeight;
    }
    return y;
}

#include "moc_desktop_grid.cpp"
