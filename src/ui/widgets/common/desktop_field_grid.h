#pragma once

#include "app_export.h"
#include "ui/widgets/common/responsive_box.h"

// The fields of a desktop editor in rows of two when the width allows it
// (`minWidth` or more), one under the other otherwise.
class APP_EXPORT DesktopFieldGrid : public ResponsiveBox
{
    Q_OBJECT

public:
    struct Params {
        // Taken over.
        QList<QWidget *> children;
        int columns = 2;
        double columnGap = 12;
        double rowGap = 12;
        double minWidth = 440;
        // Share of the row width of each column; all 1 when empty.
        QList<int> flexes;
    };

    explicit DesktopFieldGrid(Params params, QWidget *parent = nullptr);

    bool inRowsAt(double width) const { return width >= _minWidth; }
    QList<QWidget *> fields() const;

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    int flexOf(int column) const;

    QList<QPointer<QWidget>> _children;
    int _columns;
    double _columnGap;
    double _rowGap;
    double _minWidth;
    QList<int> _flexes;
};
