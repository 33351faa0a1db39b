#pragma once

#include "app_export.h"
#include "models/chat/chat_msg.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The messages of one conversation as the chat store keeps them: a list in
// arrival order (a message keeps its place for as long as the list lives),
// the same messages by creation time (equal times in arrival order), and
// indexes by local id, server id and client id with sender, so that merging
// a message, finding a receipt's anchor or reading the thread never walks the
// whole history. Ids are compared ignoring letter case; an empty id is never
// indexed and never matches.
//
// Readers that follow the thread by single changes read `epoch` and
// `revision`: every append or replacement is a new revision, and
// `changedSince` names the messages changed after a revision; the epoch
// changes when the list is emptied or a message removed, after which the
// revisions say nothing and the reader starts over.
class APP_EXPORT ChatThreadMessages
{
public:
    ChatThreadMessages();

    int size() const { return int(_list.size()); }
    bool isEmpty() const { return _list.isEmpty(); }
    // Arrival order.
    const QList<models::ChatMsg> &arrival() const { return _list; }
    const models::ChatMsg &at(qsizetype position) const { return _list.at(position); }
    // By creation time, oldest first; equal times in arrival order. Shares
    // its storage until the thread changes.
    const QList<models::ChatMsg> &byTime() const { return _sorted; }
    // The arrival position of the message at `index` of `byTime`.
    qsizetype positionAtTime(qsizetype index) const { return _order.at(index); }
    // The index in `byTime` of the message at arrival `position`.
    qsizetype timeIndexOf(qsizetype position) const;

    // The first message (in arrival order) that a merge of `incoming` takes
    // the place of, or -1: the one whose id matches `keepId`, whose server id
    // matches the incoming server id, whose client id and sender match the
    // incoming ones, or (for an incoming message without client id) whose id
    // matches the incoming id.
    qsizetype findMatch(const models::ChatMsg &incoming, const std::optional<QString> &keepId) const;
    // The first message (in arrival order) with this server id, or -1.
    qsizetype firstWithServerId(const QString &serverId) const;
    // How many messages carry this local id.
    int countWithId(const QString &id) const;

    void append(models::ChatMsg message);
    void replace(qsizetype position, models::ChatMsg message);
    // Removes every message the predicate holds for; returns how many.
    template<class Pred>
    int removeIf(Pred pred)
    {
        const qsizetype removed = _list.removeIf(pred);
        if (removed > 0)
            rebuild();
        return int(removed);
    }

    // The newest (latest creation time, first arrived among equal times) and
    // the oldest message that has a server id.
    std::optional<models::ChatMsg> newestWithServerId() const;
    std::optional<models::ChatMsg> oldestWithServerId() const;
    bool hasFailed() const { return _failed > 0; }

    quint64 epoch() const { return _epoch; }
    quint64 revision() const { return _revision; }
    // The arrival positions of the messages appended or replaced after
    // `revision` (of this epoch), rising; none when so many changes came since
    // that they are no longer told one by one.
    std::optional<QList<qsizetype>> changedSince(quint64 revision) const;
    // How many changes are told one by one.
    static constexpr qsizetype kJournalSize = 4096;

    // The key two ids share when they match.
    static QString idKey(const QString &id);

private:
    using Positions = QList<qsizetype>;
    using SenderKey = std::pair<QString, QString>;

    static void addPosition(Positions &positions, qsizetype position);
    static void dropPosition(QHash<QString, Positions> &index, const QString &key, qsizetype position);
    static void dropPosition(QHash<SenderKey, Positions> &index, const SenderKey &key, qsizetype position);
    static std::optional<SenderKey> senderKeyOf(const models::ChatMsg &message);
    void indexAt(qsizetype position);
    void unindexAt(qsizetype position);
    bool timeBefore(qsizetype a, qsizetype b) const;
    void placeInTime(qsizetype position);
    void rebuild();
    void record(qsizetype position);

    struct Change {
        quint64 revision;
        qsizetype position;
    };

    QList<models::ChatMsg> _list;
    // The latest changes, oldest first; every change after `_journalFloor` is here.
    QList<Change> _journal;
    quint64 _journalFloor = 0;
    QList<qsizetype> _order;
    QList<models::ChatMsg> _sorted;
    QHash<QString, Positions> _byId;
    QHash<QString, Positions> _byServerId;
    QHash<SenderKey, Positions> _byClientAndSender;
    int _failed = 0;
    quint64 _epoch;
    quint64 _revision = 0;
};
