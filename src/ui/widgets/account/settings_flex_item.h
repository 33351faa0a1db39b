#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

// One item of a SettingsFlexWrap: its child with the width it asks for
// (`baseWidth`) and its share of the free width (`weight`).
class APP_EXPORT SettingsFlexItem : public QWidget
{
    Q_OBJECT

public:
    // The child is taken over.
    SettingsFlexItem(double baseWidth, double weight, QWidget *child, QWidget *parent = nullptr);

    double baseWidth() const { return _baseWidth; }
    double weight() const { return _weight; }
    QWidget *child() const { return _child; }

private:
    double _baseWidth;
    double _weight;
    QPointer<QWidget> _child;
};
