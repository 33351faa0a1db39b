/*
 * Places fields in rows of _columns cells when the width allows, and one under the other
 * otherwise. arrange works out the same geometry for measuring and for placing, and moves widgets
 * only when `apply` is true. The fields are held in QPointers: fields() leaves out deleted ones,
 * so those after them move up a cell.
 */
#include "ui/widgets/common/desktop_field_grid.h"

#include <cmath>

DesktopFieldGrid::DesktopFieldGrid(Params params, QWidget *parent)
    : ResponsiveBox(parent),
      _columns(qMax(1, params.columns)),
      _columnGap(params.columnGap),
      _rowGap(params.rowGap),
      _minWidth(params.minWidth),
      _flexes(params.flexes)
{
    setObjectName(QStringLiteral("desktop-field-grid"));
    for (QWidget *child : std::as_const(params.children)) {
        child->setParent(this);
        _children.append(child);
    }
}

QList<QWidget *> DesktopFieldGrid::fields() const
{
    QList<QWidget *> list;
    for (const auto &child : _children)
        if (child)
            list.append(child);
    return list;
}

int DesktopFieldGrid::flexOf(int column) const
{
    // Columns without an entry in _flexes count as 1, and a negative entry counts as 0.
    return column < _flexes.size() ? qMax(0, _flexes[column]) : 1;
}

int DesktopFieldGrid::preferredWidth() const
{
    // Rounded up, so that inRowsAt holds at the preferred width.
    return int(std::ceil(_minWidth));
}

int DesktopFieldGrid::arrange(int width, bool apply) const
{
    const QList<QWidget *> fields = this->fields();
    const int rowGap = int(std::lround(_rowGap));
    int y = 0;
    if (!inRowsAt(width)) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0)
                y += rowGap;
            const int height = heightOf(fields[i], width);
            if (apply)
                place(fields[i], QRect(0, y, width, height));
            y += height;
        }
        return y;
    }
    // Column widths by flex; a missing last cell keeps its share empty.
    const int columnGap = int(std::lround(_columnGap));
    int totalFlex = 0;
    for (int c = 0; c < _columns; ++c)
        totalFlex += flexOf(c);
    // Avoids a division by zero when the flexes are all 0; the cells then come out 0 wide.
    totalFlex = qMax(1, totalFlex);
    const double free = qMax(0, width - columnGap * (_columns - 1));
    QList<int> lefts;
    QList<int> widths;
    double x = 0;
    for (int c = 0; c < _columns; ++c) {
        const double cell = free * flexOf(c) / totalFlex;
        // Both edges are rounded from the exact position, so rounding errors do not add up. Three
        // equal columns at 500 with gaps of 12 share 476, or 158.67 each: they start at 0, 171 and
        // 341, are 159, 158 and 159 wide, and end exactly at 500.
        const int left = int(std::lround(x));
        const int right = int(std::lround(x + cell));
        lefts.append(left);
        widths.append(right - left);
        x += cell + columnGap;
    }
    for (qsizetype start = 0; start < fields.size(); start += _columns) {
        if (start > 0)
            y += rowGap;
        int rowHeight = 0;
        for (qsizetype i = start; i < qMin(start + _columns, fields.size()); ++i) {
            const int column = int(i - start);
            const int height = heightOf(fields[i], widths[column]);
            // Fields keep their own height at the top of the row; the tallest only decides where
            // the next row starts.
            rowHeight = qMax(rowHeight, height);
            if (apply)
                place(fields[i], QRect(lefts[column], y, widths[column], height));
        }
        y += rowHeight;
    }
    return y;
}

#include "moc_desktop_field_grid.cpp"
