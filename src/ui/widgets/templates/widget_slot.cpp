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
    if (child) {
        layout()->addWidget(child);
        // A layout shows a new element only from the event loop, so until then
        // a search by name would miss it, or find nothing where the page shows
        // something; it shows at once unless its builder hid it.
        if (!(child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            child->show();
    }
    setVisible(child != nullptr);
}

#include "moc_widget_slot.cpp"
