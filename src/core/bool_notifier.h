#pragma once

#include "app_export.h"

#include <QObject>

namespace core {

// One shared boolean that screens watch: setting a new value notifies them.
class APP_EXPORT BoolNotifier : public QObject
{
    Q_OBJECT

public:
    explicit BoolNotifier(bool initial = false, QObject *parent = nullptr);

    bool value() const { return _value; }
    // Notifies only when the value changes.
    void setValue(bool value);

signals:
    void valueChanged(bool value);

private:
    bool _value;
};

} // namespace core
