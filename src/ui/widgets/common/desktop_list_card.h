#pragma once

#include "app_export.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

// The card on the list side of a list-detail screen: group labels, tiles,
// notes and the add button, 4 apart.
class APP_EXPORT DesktopListCard : public QWidget
{
    Q_OBJECT

public:
    // Children are taken over.
    explicit DesktopListCard(QList<QWidget *> children = {}, QWidget *parent = nullptr);

    void addChild(QWidget *child);
    // Removes and deletes every child (for a list that is built again).
    void clear();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_column;
};
