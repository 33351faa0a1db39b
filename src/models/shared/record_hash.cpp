/*
 * Computes a 64-bit FNV-1a hash over a canonical byte form of a record's name and fields. The add
 * overloads reduce each value to tags, integers or UTF-8 bytes, and all of them end in mix, which
 * updates the single running state. The order of calls is therefore part of the result.
 */
#include "models/shared/record_hash.h"

#include <QtEndian>

#include <cstring>

namespace models {

namespace {
constexpr quint64 kFnvOffset = 14695981039346656037ull;
constexpr quint64 kFnvPrime = 1099511628211ull;
} // namespace

RecordHash::RecordHash(std::string_view recordName) : _state(kFnvOffset)
{
    mix(recordName.data(), recordName.size());
    // The byte 0xff never occurs in UTF-8, so it marks where the name ends.
    addTag(0xff);
}

RecordHash &RecordHash::add(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // The length goes first so that neighbouring texts cannot run together: "ab", "c" and "a",
    // "bc" feed different bytes.
    addInteger(utf8.size());
    mix(utf8.constData(), std::size_t(utf8.size()));
    return *this;
}

RecordHash &RecordHash::add(bool value)
{
    addTag(value ? 1 : 0);
    return *this;
}

RecordHash &RecordHash::add(double value)
{
    // 0.0 == -0.0, so both must hash alike.
    if (value == 0.0)
        value = 0.0;
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return addInteger(static_cast<qint64>(bits));
}

RecordHash &RecordHash::add(const QDateTime &value)
{
    // QDateTime compares the moment, whatever zone it was read in.
    addTag(value.isValid() ? 1 : 0);
    if (value.isValid())
        addInteger(value.toMSecsSinceEpoch());
    return *this;
}

RecordHash &RecordHash::add(const QDate &value)
{
    addTag(value.isValid() ? 1 : 0);
    if (value.isValid())
        addInteger(value.toJulianDay());
    return *this;
}

RecordHash &RecordHash::add(const QTime &value)
{
    addTag(value.isValid() ? 1 : 0);
    if (value.isValid())
        addInteger(value.msecsSinceStartOfDay());
    return *this;
}

RecordHash &RecordHash::addInteger(qint64 value)
{
    // A fixed byte order gives the same hash on big-endian and little-endian machines.
    const qint64 little = qToLittleEndian(value);
    mix(&little, sizeof little);
    return *this;
}

void RecordHash::addTag(unsigned char tag)
{
    mix(&tag, 1);
}

void RecordHash::mix(const void *bytes, std::size_t size)
{
    const auto *p = static_cast<const unsigned char *>(bytes);
    for (std::size_t i = 0; i < size; ++i) {
        // FNV-1a needs the XOR before the multiplication; the unsigned product wraps modulo 2^64.
        _state ^= p[i];
        _state *= kFnvPrime;
    }
}

} // namespace models
