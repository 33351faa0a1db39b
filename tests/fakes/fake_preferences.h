/*
 * Keeps preferences in a hash that tests can fill and inspect directly. Both directions count the
 * call first, then apply their failure switch, and only then touch the hash.
 */
#pragma once

#include "platform/preferences.h"

#include <QHash>

#include <stdexcept>

// Preferences in memory; each direction can be made to fail.
class FakePreferences final : public platform::Preferences
{
public:
    std::optional<QString> readString(const QString &key) const override
    {
        ++reads;
        if (failReads)
            throw std::runtime_error("preferences unreadable");
        if (!values.contains(key))
            return std::nullopt;
        return values.value(key);
    }
    void writeString(const QString &key, const QString &value) override
    {
        ++writes;
        if (failWrites)
            throw std::runtime_error("preferences read-only");
        // Reached only when writes are allowed, so a refused write leaves the old value.
        values.insert(key, value);
    }

    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    mutable int reads = 0;
    int writes = 0;
};
