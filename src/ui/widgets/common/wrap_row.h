#pragma once

#include "app_export.h"
#include "ui/widgets/common/responsive_box.h"

// Items side by side in their natural widths, continuing on a further run when
// the width is used up; the items of a run are centred on one another.
class APP_EXPORT WrapRow : public ResponsiveBox
{
    Q_OBJECT

public:
    struct Params {
        // Taken over.
        QList<QWidget *> items;
        double spacing = 0;
        double runSpacing = 0;
        // Where a run's items stand against each other: centre, top or bottom.
        Qt::Alignment crossAlignment = Qt::AlignVCenter;
    };

    explicit WrapRow(Params params, QWidget *parent = nullptr);

    void addItem(QWidget *item);
    // The items that have their place on the runs (hidden ones that keep it too).
    QList<QWidget *> items() const;
    // Number of runs at `width`.
    int runCountAt(int width) const;

    // Width of the items on one run, gaps included.
    int naturalWidth() const;

protected:
    int arrange(int width, bool apply) const override;
    int preferredWidth() const override { return naturalWidth(); }

private:
    QList<QPointer<QWidget>> _items;
    int _spacing;
    int _runSpacing;
    Qt::Alignment _crossAlignment;
};
