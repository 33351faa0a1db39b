/*
 * Holds a child in a layout without margins and keeps the two numbers by which SettingsFlexWrap
 * sizes it.
 */
#include "ui/widgets/account/settings_flex_item.h"

#include <QVBoxLayout>

SettingsFlexItem::SettingsFlexItem(double baseWidth, double weight, QWidget *child, QWidget *parent)
    : QWidget(parent), _baseWidth(baseWidth), _weight(weight), _child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
}

#include "moc_settings_flex_item.cpp"
