#include "ui/widgets/templates/widget_slot.h"

#include <QVBoxLayout>

WidgetSlot::WidgetSlot(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setVisible(false);
}

void WidgetSlot::setChild(QWidget *child)
{
    if (_child) {
        layout()->removeWidget(_child);
        _child->hide();
        // Out of the tree at once, so a search by name finds only what shows.
        _child->setParent(nullptr);
        _child->deleteLater();
    }
    _child = child;
    if (child)
        layout()->addWidget(child);
    setVisible(child != nullptr);
}

#include "moc_widget_slot.cpp"
