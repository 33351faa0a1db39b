#pragma once

// Small helpers for the record tests: build reply objects from JSON text and
// vary one key at a time.

#include "core/json.h"

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

#include <string>

namespace testing_support {

inline core::Json jsonOf(const QByteArray &text)
{
    const std::optional<core::Json> value = core::parseJson(text);
    if (!value)
        qFatal("test JSON does not parse: %s", text.constData());
    return *value;
}

// The object with `key` set to the value of `valueText` (added at the end
// when it was not there).
inline core::Json withKey(core::Json object, const QByteArray &key, const QByteArray &valueText)
{
    object[key.toStdString()] = jsonOf(valueText);
    return object;
}

inline core::Json withoutKey(core::Json object, const QByteArray &key)
{
    object.erase(key.toStdString());
    return object;
}

// The keys of an object in their order.
inline QStringList keysOf(const core::Json &object)
{
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

inline QByteArray textOf(const core::Json &value)
{
    return core::dumpJson(value);
}

} // namespace testing_support
