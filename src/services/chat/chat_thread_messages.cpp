/*
 * Keeps one conversation's messages in arrival order, and beside that list a copy sorted by
 * creation time, hash indexes from ids to arrival positions, a count of failed messages and a
 * journal of changes. Arrival positions tie these together: the indexes, the time order and the
 * journal store positions and read the message itself from the list. An append or replacement
 * updates them all in a fixed order, while removing messages shifts positions and so rebuilds
 * everything under a new epoch. Lookups go through the hashes or a binary search over the time
 * order.
 */
#include "services/chat/chat_thread_messages.h"

#include <algorithm>

using models::ChatMsg;

namespace {

// Epochs are never reused, also across threads that replace one another.
quint64 nextEpoch()
{
    // Incremented before it is returned, so the first epoch is 1 and a reader holding 0 matches no
    // thread.
    static quint64 last = 0;
    return ++last;
}

qsizetype firstOf(const QList<qsizetype> *positions)
{
    return positions && !positions->isEmpty() ? positions->first() : -1;
}

} // namespace

ChatThreadMessages::ChatThreadMessages() : _epoch(nextEpoch()) {}

QString ChatThreadMessages::idKey(const QString &id)
{
    // Case folding maps each character alone, as comparing ignoring case does.
    return id.toCaseFolded();
}

std::optional<ChatThreadMessages::SenderKey> ChatThreadMessages::senderKeyOf(const ChatMsg &message)
{
    // Without both parts there is no key; otherwise messages lacking a client id or a sender would
    // match one another.
    if (message.clientMessageId().isEmpty() || !message.senderUserId() || message.senderUserId()->isEmpty())
        return std::nullopt;
    return SenderKey{idKey(message.clientMessageId()), idKey(*message.senderUserId())};
}

// ---- Finding ------------------------------------------------------------------------------

qsizetype ChatThreadMessages::findMatch(const ChatMsg &incoming, const std::optional<QString> &keepId) const
{
    // The tests below have no priority among themselves: the lowest arrival position wins. If
    // `keepId` is found at 7 and the server id at 4, the result is 4.
    qsizetype match = -1;
    const auto consider = [&match](qsizetype candidate) {
        if (candidate >= 0 && (match < 0 || candidate < match))
            match = candidate;
    };
    if (keepId && !keepId->isEmpty()) {
        const auto found = _byId.constFind(idKey(*keepId));
        if (found != _byId.constEnd())
            consider(firstOf(&*found));
    }
    if (incoming.hasServerId())
        consider(firstWithServerId(incoming.serverId()));
    // This pairs an incoming message that has a server id with a stored one that has none yet,
    // provided client id and sender agree.
    if (const std::optional<SenderKey> key = senderKeyOf(incoming)) {
        const auto found = _byClientAndSender.constFind(*key);
        if (found != _byClientAndSender.constEnd())
            consider(firstOf(&*found));
    }
    // The same local id counts only for messages without a client id: with
    // one, the local id is that client id, and a counterpart reusing it must
    // not be taken for the user's own message.
    if (incoming.clientMessageId().isEmpty() && !incoming.id().isEmpty()) {
        const auto found = _byId.constFind(idKey(incoming.id()));
        if (found != _byId.constEnd())
            consider(firstOf(&*found));
    }
    return match;
}

qsizetype ChatThreadMessages::firstWithServerId(const QString &serverId) const
{
    if (serverId.isEmpty())
        return -1;
    const auto found = _byServerId.constFind(idKey(serverId));
    return found == _byServerId.constEnd() ? -1 : firstOf(&*found);
}

int ChatThreadMessages::countWithId(const QString &id) const
{
    if (id.isEmpty())
        return 0;
    const auto found = _byId.constFind(idKey(id));
    return found == _byId.constEnd() ? 0 : int(found->size());
}

qsizetype ChatThreadMessages::timeIndexOf(qsizetype position) const
{
    // The search compares through `_list[position]`, so the position must exist and `_order` must
    // still be sorted by the times now in the list.
    const auto at = std::lower_bound(_order.cbegin(), _order.cend(), position,
                                     [this](qsizetype a, qsizetype b) { return timeBefore(a, b); });
    return at != _order.cend() && *at == position ? at - _order.cbegin() : -1;
}

std::optional<ChatMsg> ChatThreadMessages::newestWithServerId() const
{
    // The latest time wins; among equal times the first to arrive.
    std::optional<ChatMsg> newest;
    // Walks back from the latest time. Once a match is found, only messages of the same time are
    // still looked at, and each overwrites the last. With a at 10:00 and b, then c at 10:05, all
    // with server ids, c is taken, then b, and a ends the loop.
    for (qsizetype i = _sorted.size() - 1; i >= 0; --i) {
        const ChatMsg &message = _sorted[i];
        if (newest && message.creationTime() != newest->creationTime())
            break;
        if (message.hasServerId())
            newest = message;
    }
    return newest;
}

std::optional<ChatMsg> ChatThreadMessages::oldestWithServerId() const
{
    for (const ChatMsg &message : _sorted) {
        if (message.hasServerId())
            return message;
    }
    return std::nullopt;
}

// ---- Changing -----------------------------------------------------------------------------

void ChatThreadMessages::append(ChatMsg message)
{
    const qsizetype position = _list.size();
    _list.append(std::move(message));
    // The message must already be in the list: `indexAt` and `placeInTime` both read it back by
    // position.
    record(position);
    indexAt(position);
    placeInTime(position);
}

void ChatThreadMessages::replace(qsizetype position, ChatMsg message)
{
    // Looked up before the overwrite, because the binary search needs the old time to find the old
    // slot.
    const qsizetype timeIndex = timeIndexOf(position);
    const bool timeChanged = message.creationTime() != _list[position].creationTime();
    // Also before the overwrite: the keys to remove are derived from the message being replaced.
    unindexAt(position);
    _list[position] = std::move(message);
    record(position);
    indexAt(position);
    // With an equal time the slot stays right, since ties are decided by the unchanged position;
    // only the sorted copy needs refreshing.
    if (!timeChanged) {
        _sorted[timeIndex] = _list[position];
        return;
    }
    // The old entry goes first, so that `placeInTime` searches a list that is in order again.
    _order.removeAt(timeIndex);
    _sorted.removeAt(timeIndex);
    placeInTime(position);
}

void ChatThreadMessages::rebuild()
{
    _epoch = nextEpoch();
    _order.clear();
    _sorted.clear();
    _byId.clear();
    _byServerId.clear();
    _byClientAndSender.clear();
    _failed = 0;
    for (qsizetype position = 0; position < _list.size(); ++position) {
        indexAt(position);
        placeInTime(position);
    }
    // Positions moved: what was told before no longer holds.
    _journal.clear();
    // Raising the floor to the new revision cuts off older readers. From revision 12 both become
    // 13: `changedSince(12)` gives none, `changedSince(13)` an empty list.
    _journalFloor = ++_revision;
}

void ChatThreadMessages::record(qsizetype position)
{
    _journal.append({++_revision, position});
    // Drops the older half at once, so trimming is rare. At 4097 entries with revisions 1 to 4097,
    // 2048 are dropped and the floor becomes 2048: asking from 2048 still works, from 2047 no
    // longer.
    if (_journal.size() > kJournalSize) {
        const qsizetype dropped = _journal.size() / 2;
        _journalFloor = _journal[dropped - 1].revision;
        _journal.remove(0, dropped);
    }
}

std::optional<QList<qsizetype>> ChatThreadMessages::changedSince(quint64 revision) const
{
    // A revision equal to the floor is still answerable, because every later change is in the
    // journal.
    if (revision < _journalFloor)
        return std::nullopt;
    const auto first = std::upper_bound(_journal.cbegin(), _journal.cend(), revision,
                                        [](quint64 r, const Change &change) { return r < change.revision; });
    QList<qsizetype> positions;
    positions.reserve(_journal.cend() - first);
    for (auto it = first; it != _journal.cend(); ++it)
        positions.append(it->position);
    // A message changed several times is told once: journal positions 5, 2, 5 become 2, 5.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

// ---- Indexes ------------------------------------------------------------------------------

void ChatThreadMessages::addPosition(Positions &positions, qsizetype position)
{
    // Positions stay ascending, so the first is the first in arrival order.
    positions.insert(std::lower_bound(positions.begin(), positions.end(), position), position);
}

void ChatThreadMessages::dropPosition(QHash<QString, Positions> &index, const QString &key, qsizetype position)
{
    const auto found = index.find(key);
    if (found == index.end())
        return;
    found->removeOne(position);
    // Removing emptied entries keeps every stored list non-empty and stops old keys from piling
    // up.
    if (found->isEmpty())
        index.erase(found);
}

void ChatThreadMessages::dropPosition(QHash<SenderKey, Positions> &index, const SenderKey &key, qsizetype position)
{
    const auto found = index.find(key);
    if (found == index.end())
        return;
    found->removeOne(position);
    if (found->isEmpty())
        index.erase(found);
}

// Must be paired with `unindexAt` on the same message content; otherwise stale positions stay in
// the indexes and the failed count drifts.
void ChatThreadMessages::indexAt(qsizetype position)
{
    const ChatMsg &message = _list[position];
    if (!message.id().isEmpty())
        addPosition(_byId[idKey(message.id())], position);
    if (message.hasServerId())
        addPosition(_byServerId[idKey(message.serverId())], position);
    if (const std::optional<SenderKey> key = senderKeyOf(message))
        addPosition(_byClientAndSender[*key], position);
    if (message.failed())
        ++_failed;
}

void ChatThreadMessages::unindexAt(qsizetype position)
{
    const ChatMsg &message = _list[position];
    if (!message.id().isEmpty())
        dropPosition(_byId, idKey(message.id()), position);
    if (message.hasServerId())
        dropPosition(_byServerId, idKey(message.serverId()), position);
    if (const std::optional<SenderKey> key = senderKeyOf(message))
        dropPosition(_byClientAndSender, *key, position);
    if (message.failed())
        --_failed;
}

bool ChatThreadMessages::timeBefore(qsizetype a, qsizetype b) const
{
    const core::Instant ta = _list[a].creationTime();
    const core::Instant tb = _list[b].creationTime();
    // Breaking ties by position means no two messages compare equal, so a binary search lands on
    // exactly one slot.
    return ta < tb || (ta == tb && a < b);
}

void ChatThreadMessages::placeInTime(qsizetype position)
{
    // Messages mostly arrive newest last: look at the end first.
    qsizetype at = _order.size();
    // Only a message earlier than the current last needs the search. With 10:00 and 10:02 stored,
    // one of 10:01 goes to index 1; one of 10:02 goes to the end.
    if (!_order.isEmpty() && timeBefore(position, _order.last())) {
        at = std::lower_bound(_order.cbegin(), _order.cend(), position,
                              [this](qsizetype a, qsizetype b) { return timeBefore(a, b); })
             - _order.cbegin();
    }
    // Both lists take the same index, so `_order[i]` and `_sorted[i]` always describe the same
    // message.
    _order.insert(at, position);
    _sorted.insert(at, _list[position]);
}
