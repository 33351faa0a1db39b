#pragma once

#include "app_export.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace models {

template <class T>
concept HashableRecord = requires(const T &record) {
    { record.hash() } -> std::convertible_to<std::size_t>;
};

// Hash of a record's kind and fields, combined in declaration order. It is the
// same in every run and on every machine (FNV-1a over the fields' bytes, never
// the per-process seeded qHash), and equal records hash alike: instants hash
// the moment they name, reals hash their value (0.0 and -0.0 alike), lists
// hash their length and their elements in order.
class APP_EXPORT RecordHash
{
public:
    explicit RecordHash(std::string_view recordName);

    RecordHash &add(const QString &value);
    RecordHash &add(bool value);
    RecordHash &add(double value);
    RecordHash &add(const QDateTime &value);
    RecordHash &add(const QDate &value);
    RecordHash &add(const QTime &value);

    template <class T>
        requires(std::integral<T> && !std::same_as<T, bool>)
    RecordHash &add(T value)
    {
        return addInteger(static_cast<qint64>(value));
    }

    template <class E>
        requires std::is_enum_v<E>
    RecordHash &add(E value)
    {
        return addInteger(static_cast<qint64>(value));
    }

    template <HashableRecord R>
    RecordHash &add(const R &record)
    {
        return addInteger(static_cast<qint64>(record.hash()));
    }

    template <class T>
    RecordHash &add(const std::optional<T> &value)
    {
        addTag(value ? 1 : 0);
        if (value)
            add(*value);
        return *this;
    }

    template <class T>
    RecordHash &add(const QList<T> &values)
    {
        addInteger(static_cast<qint64>(values.size()));
        for (const T &value : values)
            add(value);
        return *this;
    }

    std::size_t value() const { return static_cast<std::size_t>(_state); }

private:
    RecordHash &addInteger(qint64 value);
    void addTag(unsigned char tag);
    void mix(const void *bytes, std::size_t size);

    quint64 _state;
};

} // namespace models
