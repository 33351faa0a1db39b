/*
 * Stores a value as it is when its UTF-8 form fits the limit, otherwise as numbered parts and a
 * head entry with their count. Reading starts at the head, which decides between returning it and
 * joining the parts. Writing and removing first ask the old head for its count, so that they know
 * which parts to delete.
 */
#include "platform/chunked_secure_store.h"

#include <QStringList>

namespace platform {

namespace {

const QString kHeadPrefix = QStringLiteral("chunked:1:");

// Cuts at UTF-8 character boundaries so each part stays valid text.
QStringList split(const QString &value, int chunkBytes)
{
    const QByteArray bytes = value.toUtf8();
    QStringList parts;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = std::min<qsizetype>(start + chunkBytes, bytes.size());
        // Steps back while the cut would fall on a continuation byte (10xxxxxx). With a limit of
        // 4, "abc€" has 6 bytes: the cut at 4 moves to 3, giving "abc" and "€".
        while (end < bytes.size() && end > start && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
            --end;
        parts.append(QString::fromUtf8(bytes.mid(start, end - start)));
        start = end;
    }
    return parts;
}

} // namespace

ChunkedSecureStore::ChunkedSecureStore(std::unique_ptr<::SecureStore> backend, int chunkBytes)
    : _backend(std::move(backend)), _chunkBytes(chunkBytes)
{
}

QString ChunkedSecureStore::partKey(const QString &key, int index)
{
    return key + QLatin1Char('#') + QString::number(index);
}

std::optional<int> ChunkedSecureStore::chunkCount(const QString &head)
{
    if (!head.startsWith(kHeadPrefix))
        return std::nullopt;
    bool ok = false;
    const int count = head.mid(kHeadPrefix.size()).toInt(&ok);
    // "chunked:1:3" gives 3; a head with no number or one below 1 counts as a plain value, which
    // `read` returns unchanged.
    if (!ok || count < 1)
        return std::nullopt;
    return count;
}

core::Task<int> ChunkedSecureStore::storedChunkCount(QString key)
{
    std::optional<QString> head;
    try {
        head = co_await _backend->read(key);
    } catch (...) {
        // An unreadable head: the parts it may have announced are unknown.
        co_return 0;
    }
    co_return head ? chunkCount(*head).value_or(0) : 0;
}

core::Task<std::optional<QString>> ChunkedSecureStore::read(QString key)
{
    const std::optional<QString> head = co_await _backend->read(key);
    if (!head)
        co_return std::nullopt;
    const std::optional<int> count = chunkCount(*head);
    if (!count)
        co_return head;
    QByteArray joined;
    for (int i = 0; i < *count; ++i) {
        const std::optional<QString> part = co_await _backend->read(partKey(key, i));
        if (!part)
            throw SecureStoreError("A part of a stored value is missing");
        joined += part->toUtf8();
    }
    co_return QString::fromUtf8(joined);
}

core::Task<> ChunkedSecureStore::write(QString key, QString value)
{
    const int previousCount = co_await storedChunkCount(key);
    int count = 0;
    if (value.toUtf8().size() <= _chunkBytes) {
        co_await _backend->write(key, value);
    } else {
        // Parts first, the head last: until the head announces them, a reader
        // still finds the previous value whole.
        const QStringList parts = split(value, _chunkBytes);
        count = int(parts.size());
        for (int i = 0; i < count; ++i)
            co_await _backend->write(partKey(key, i), parts[i]);
        co_await _backend->write(key, kHeadPrefix + QString::number(count));
    }
    // Going from five parts to three removes #3 and #4; a value stored whole leaves `count` at 0,
    // so all the old parts go.
    for (int i = count; i < previousCount; ++i)
        co_await _backend->remove(partKey(key, i));
}

core::Task<> ChunkedSecureStore::remove(QString key)
{
    const int count = co_await storedChunkCount(key);
    // The count has to be read before this, because only the head tells how many parts there are.
    co_await _backend->remove(key);
    for (int i = 0; i < count; ++i)
        co_await _backend->remove(partKey(key, i));
}

} // namespace platform
