/*
 * Holds one boolean and stores a new value before signalling it, so slots reading value() see the
 * new one.
 */
#include "core/bool_notifier.h"

namespace core {

BoolNotifier::BoolNotifier(bool initial, QObject *parent) : QObject(parent), _value(initial) {}

void BoolNotifier::setValue(bool value)
{
    if (_value == value)
        return;
    _value = value;
    emit valueChanged(_value);
}

} // namespace core

#include "moc_bool_notifier.cpp"
