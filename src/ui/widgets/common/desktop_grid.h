#pragma once

#include "app_export.h"
#include "ui/widgets/common/responsive_box.h"

// Tiles in rows: as many columns as fit tiles of `minTileWidth` with `gap`
// between them (1 to `maxColumns`), tiles of one row equally wide and as high
// as the row's tallest, a short last row keeping the same tile width.
class APP_EXPORT DesktopGrid : public ResponsiveBox
{
    Q_OBJECT

public:
    struct Params {
        // Taken over.
        QList<QWidget *> children;
        double minTileWidth = 260;
        int maxColumns = 3;
        double gap = 12;
    };

    explicit DesktopGrid(Params params, QWidget *parent = nullptr);

    int columnsAt(double width) const;
    QList<QWidget *> tiles() const;

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override;

private:
    QList<QPointer<QWidget>> _children;
    double _minTileWidth;
    int _maxColumns;
    double _gap;
};
