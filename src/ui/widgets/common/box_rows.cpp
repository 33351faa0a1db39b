/*
 * Builds rows and columns as new widgets without a parent: the layout makes the items children of
 * the box, and the caller must give the box an owner.
 */
#include "ui/widgets/common/box_rows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

QWidget *BoxRows::row(const QList<QWidget *> &items, int spacing, const QList<int> &stretches)
{
    auto *box = new QWidget;
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // A shorter stretches list will do: {1} for three items gives 1, 0, 0.
    for (qsizetype i = 0; i < items.size(); ++i)
        layout->addWidget(items[i], stretches.value(i, 0));
    return box;
}

QWidget *BoxRows::column(const QList<QWidget *> &items, int spacing)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *item : items)
        layout->addWidget(item);
    return box;
}

// Deletes the widgets at once, so it must not be called from a handler of one of them.
void BoxRows::clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
}
