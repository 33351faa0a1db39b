#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace core {

// Header lines in the order they are sent or were received. Names compare
// without regard to case; `set` keeps a header's place when it replaces it, so a
// re-sent request keeps the order its headers were first given in.
class APP_EXPORT HttpHeaders
{
public:
    using Entry = QPair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    void set(const QByteArray &name, const QByteArray &value);
    void add(const QByteArray &name, const QByteArray &value);
    void remove(const QByteArray &name);
    bool contains(const QByteArray &name) const;
    // The first value under `name`; empty when missing.
    QByteArray value(const QByteArray &name) const;
    std::optional<QByteArray> find(const QByteArray &name) const;

    const QList<Entry> &entries() const { return _entries; }
    QList<QByteArray> names() const;
    bool isEmpty() const { return _entries.isEmpty(); }
    int size() const { return int(_entries.size()); }

    bool operator==(const HttpHeaders &other) const = default;

private:
    QList<Entry> _entries;
};

} // namespace core
