#pragma once

#include "core/json.h"
#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace models {

// One page of a server list: how many items the whole list holds on the
// server, over all pages, and this page's items in the server's order. The
// patients, sessions, professionals and reservations lists arrive in it.
// Read only: a page is never sent back.
template <class T>
class PagedResultDto
{
public:
    PagedResultDto() = default;
    PagedResultDto(int totalCount, QList<T> items) : _totalCount(totalCount), _items(std::move(items)) {}

    // Each element of `items` must be an object and is read with
    // T::fromJson. Throws core::JsonTypeError when `totalCount` or `items` is
    // missing or null, `items` is not an array, or one item cannot be read:
    // one bad item makes the whole page unreadable.
    static PagedResultDto fromJson(const core::JsonReader &json)
    {
        return fromJson(json, [](const core::JsonReader &item) { return T::fromJson(item); });
    }
    static PagedResultDto fromJson(const core::Json &json) { return fromJson(core::JsonReader(json)); }

    // The same with the caller's item reader, called once per element in
    // order. A reader taking a core::JsonReader gets only object elements
    // (any other element fails the page) and errors name "items[i]"; a reader
    // taking a core::JsonValue (or an owned core::Json copy) gets each element
    // as it is and decides itself.
    template <class F>
        requires std::invocable<F &, const core::JsonReader &> || std::invocable<F &, const core::JsonValue &>
                 || std::invocable<F &, const core::Json &>
    static PagedResultDto fromJson(const core::JsonReader &r, F &&itemReader)
    {
        const int totalCount = r.req<int>("totalCount");
        if constexpr (std::invocable<F &, const core::JsonReader &>) {
            return PagedResultDto(totalCount, r.reqList("items", std::forward<F>(itemReader)));
        } else {
            const core::JsonValue items = r.value("items");
            if (items.is_null())
                throw core::JsonTypeError::missing(r.keyPath("items"), QStringLiteral("an array"));
            if (!items.is_array())
                throw core::JsonTypeError::wrongKind(r.keyPath("items"), QStringLiteral("an array"), items);
            QList<T> read;
            read.reserve(qsizetype(items.size()));
            for (const core::JsonValue item : items.elements()) {
                if constexpr (std::invocable<F &, const core::JsonValue &>)
                    read.append(std::invoke(itemReader, item));
                else
                    read.append(std::invoke(itemReader, item.toJson()));
            }
            return PagedResultDto(totalCount, std::move(read));
        }
    }
    template <class F>
    static PagedResultDto fromJson(const core::Json &json, F &&itemReader)
    {
        return fromJson(core::JsonReader(json), std::forward<F>(itemReader));
    }

    // The same, reading at most `maxItems` items: a server that answers more
    // than a page asked for has the rest left unread (their number goes to
    // `unread`), so an answer far too large cannot hold up the screen that
    // lists it.
    static PagedResultDto fromJsonAtMost(const core::JsonReader &r, qsizetype maxItems, qsizetype *unread = nullptr)
    {
        const int totalCount = r.req<int>("totalCount");
        const core::JsonValue items = r.value("items");
        if (items.is_null())
            throw core::JsonTypeError::missing(r.keyPath("items"), QStringLiteral("an array"));
        if (!items.is_array())
            throw core::JsonTypeError::wrongKind(r.keyPath("items"), QStringLiteral("an array"), items);
        const qsizetype answered = qsizetype(items.size());
        const qsizetype kept = std::min(answered, std::max<qsizetype>(0, maxItems));
        const QString path = r.keyPath("items");
        QList<T> read;
        read.reserve(kept);
        qsizetype index = 0;
        for (const core::JsonValue item : items.elements()) {
            if (index == kept)
                break;
            if (!item.is_object())
                throw core::JsonTypeError::wrongKind(core::jsonItemPath(path, index), QStringLiteral("an object"), item);
            read.append(T::fromJson(core::JsonReader(item, core::jsonItemPath(path, index))));
            ++index;
        }
        if (unread)
            *unread = answered - kept;
        return PagedResultDto(totalCount, std::move(read));
    }

    int totalCount() const { return _totalCount; }
    const QList<T> &items() const { return _items; }

    // "ReservationDto", "PacienteListaDto", …: the name every record's text
    // form starts with.
    static const QString &itemTypeName()
    {
        static const QString name = [] {
            const QString text = T().toString();
            const qsizetype open = text.indexOf(QLatin1Char('('));
            return open < 0 ? text : text.left(open);
        }();
        return name;
    }

    friend bool operator==(const PagedResultDto &, const PagedResultDto &) = default;

    // Pages of different item types are never equal, even when both are empty.
    template <class U>
        requires(!std::same_as<U, T>)
    bool operator==(const PagedResultDto<U> &) const
    {
        return false;
    }

    std::size_t hash() const
    {
        return RecordHash("PagedResultDto").add(itemTypeName()).add(_totalCount).add(_items).value();
    }

    QString toString() const
    {
        const QByteArray name = "PagedResultDto<" + itemTypeName().toUtf8() + '>';
        return RecordText(name.constData()).field("totalCount", _totalCount).field("items", _items).finish();
    }

private:
    int _totalCount = 0;
    QList<T> _items;
};

template <class T>
std::size_t qHash(const PagedResultDto<T> &page, std::size_t seed = 0) noexcept
{
    return page.hash() ^ seed;
}

} // namespace models
