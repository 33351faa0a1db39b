/*
 * Keeps a message list and answers look-ups by id through a hash that is built on demand. A change
 * alters the list first and emits its signal last, so a directly connected slot already reads the
 * new state. Changes that may shift positions just mark the hash stale, and the next look-up pays
 * for the rebuild. After disposal the changing methods return without touching the list or
 * emitting.
 */
#include "ui/widgets/chat/chat_message_controller.h"

int ChatMessageController::indexOf(const QString &id) const
{
    if (!_indexValid) {
        _index.clear();
        _index.reserve(_messages.size());
        // With ids a, b, a the backward walk writes a at 2, then b at 1, then a at 0, so a ends at
        // 0.
        for (qsizetype i = _messages.size() - 1; i >= 0; --i)
            _index.insert(_messages[i].id, int(i)); // the first one wins
        _indexValid = true;
    }
    return _index.value(id, -1);
}

void ChatMessageController::replaceAll(QList<ChatDisplayMessage> messages)
{
    if (_disposed)
        return;
    _messages = std::move(messages);
    _indexValid = false;
    if (_logging)
        _log.append(QStringLiteral("replaceAll %1").arg(_messages.size()));
    emit replaced();
}

void ChatMessageController::insert(int index, ChatDisplayMessage message)
{
    if (_disposed)
        return;
    // In a list of 3, index 9 becomes 3 (an append) and -1 becomes 0; the signal carries the
    // bounded index.
    index = qBound(0, index, size());
    if (_logging)
        _log.append(QStringLiteral("insert %1 %2").arg(index).arg(message.id));
    // Compared before the list grows and while message still holds its id. An append shifts no
    // entry, so a valid hash stays usable, and a repeated id keeps its earlier index.
    if (index < size())
        _indexValid = false;
    else if (_indexValid && !_index.contains(message.id))
        _index.insert(message.id, index);
    _messages.insert(index, std::move(message));
    emit inserted(index);
}

void ChatMessageController::update(int index, ChatDisplayMessage message)
{
    if (_disposed || index < 0 || index >= size())
        return;
    if (_logging)
        _log.append(QStringLiteral("update %1 %2").arg(index).arg(message.id));
    if (_messages[index].id != message.id)
        _indexValid = false;
    _messages[index] = std::move(message);
    emit updated(index);
}

void ChatMessageController::remove(int index)
{
    if (_disposed || index < 0 || index >= size())
        return;
    // Copied out because the entry is gone by the time the signal needs its id.
    const QString id = _messages[index].id;
    if (_logging)
        _log.append(QStringLiteral("remove %1 %2").arg(index).arg(id));
    _messages.removeAt(index);
    _indexValid = false;
    emit removed(index, id);
}

void ChatMessageController::dispose()
{
    _messages.clear();
    _indexValid = false;
    _disposed = true;
}

bool ChatMessageController::startsDay(int index) const
{
    if (index <= 0 || index >= size())
        return true;
    const QDate day = _messages[index].time().date();
    const QDate before = _messages[index - 1].time().date();
    return day != before;
}
