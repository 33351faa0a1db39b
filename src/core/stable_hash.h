#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace core {

// FNV-1a, 32 bit, over the UTF-8 bytes. Stable across processes and platforms,
// unlike qHash (seeded per process) or std::hash.
inline std::uint32_t fnv1a32(const QByteArray &bytes)
{
    std::uint32_t hash = 2166136261u;
    for (char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 16777619u;
    }
    return hash;
}

inline std::uint32_t fnv1a32(const QString &text)
{
    return fnv1a32(text.toUtf8());
}

} // namespace core
