#pragma once

#include "core/json.h"

#include <QList>

#include <limits>
#include <optional>
#include <string_view>

// Reading helpers the clinical note records share.
namespace models {

// A nested record read with its own reader; none when the key is missing or
// null. A value that is not an object fails the read.
template <class T>
std::optional<T> readOptional(const core::JsonReader &reader, std::string_view key)
{
    if (const std::optional<core::JsonReader> nested = reader.optObj(key))
        return T::fromJson(*nested);
    return std::nullopt;
}

// A list of turn orders and the like: numbers truncated toward zero, empty
// when missing or null; a number outside the range of int fails the read.
inline QList<int> readIntList(const core::JsonReader &reader, std::string_view key)
{
    const QList<qint64> numbers = reader.intList(key);
    QList<int> out;
    out.reserve(numbers.size());
    for (const qint64 number : numbers) {
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            throw core::JsonTypeError(reader.keyPath(key), QStringLiteral("an array of integer numbers"),
                                      QStringLiteral("a number out of range"));
        }
        out.append(int(number));
    }
    return out;
}

} // namespace models
