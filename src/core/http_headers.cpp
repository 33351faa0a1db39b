/*
 * Keeps headers as an ordered list of name and value pairs whose names compare without regard to
 * case. set leaves one entry per name, add may repeat a name, and lookups take the first match.
 */
#include "core/http_headers.h"

namespace core {

namespace {
bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries) : _entries(entries) {}

void HttpHeaders::set(const QByteArray &name, const QByteArray &value)
{
    // The first match keeps its place and gets the new value; later duplicates go. Setting A=3 on
    // A=1, B=2, a=9 gives A=3, B=2.
    bool replaced = false;
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (sameName(it->first, name)) {
            if (!replaced) {
                it->second = value;
                replaced = true;
                ++it;
            } else {
                it = _entries.erase(it);
            }
        } else {
            ++it;
        }
    }
    if (!replaced)
        _entries.append({name, value});
}

void HttpHeaders::add(const QByteArray &name, const QByteArray &value)
{
    _entries.append({name, value});
}

void HttpHeaders::remove(const QByteArray &name)
{
    _entries.removeIf([&](const Entry &e) { return sameName(e.first, name); });
}

bool HttpHeaders::contains(const QByteArray &name) const
{
    return find(name).has_value();
}

QByteArray HttpHeaders::value(const QByteArray &name) const
{
    // A missing header and one with an empty value look alike here; find tells them apart.
    return find(name).value_or(QByteArray());
}

std::optional<QByteArray> HttpHeaders::find(const QByteArray &name) const
{
    for (const auto &e : _entries)
        if (sameName(e.first, name))
            return e.second;
    return std::nullopt;
}

QList<QByteArray> HttpHeaders::names() const
{
    QList<QByteArray> result;
    result.reserve(_entries.size());
    for (const auto &e : _entries)
        result.append(e.first);
    return result;
}

} // namespace core
