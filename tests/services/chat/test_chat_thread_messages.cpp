/*
 * Checks the thread's message index against a deliberately simple model: the same random messages
 * go into ChatThreadMessages and a plain QList, and after each step both must give the same
 * answers. Draw supplies the messages from a seed, linearMatch decides whether a step appends or
 * replaces, and sameId settles when two ids are equal. The order within a step matters: epoch and
 * revision are read first, the look-up is compared next, then both sides change and are compared
 * again. Two fixed cases cover a burst too long to be told change by change, and empty ids.
 */
#include "services/chat/chat_thread_messages.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <algorithm>

using models::ChatMsg;

namespace {

// Ids as the store compares them: both present, non-empty, equal ignoring case.
bool sameId(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // An absent or empty id equals nothing, not even another empty one; otherwise all messages
    // still without a server id would match each other.
    if (!a || !b || a->isEmpty() || b->isEmpty() || a->size() != b->size())
        return false;
    return a->compare(*b, Qt::CaseInsensitive) == 0;
}

// The merge's search walked message by message, as a plain list would.
qsizetype linearMatch(const QList<ChatMsg> &list, const ChatMsg &incoming, const std::optional<QString> &keepId)
{
    // The first position in arrival order wins, whichever rule it matches by. If keepId fits
    // position 5 and the server id fits position 2, the answer is 2, so an index that tried keepId
    // first over the whole list would disagree.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const ChatMsg &stored = list[i];
        if ((keepId && sameId(*keepId, stored.id()))
            || (incoming.hasServerId() && sameId(incoming.serverId(), stored.serverId()))
            || (!incoming.clientMessageId().isEmpty() && sameId(incoming.clientMessageId(), stored.clientMessageId())
                && sameId(stored.senderUserId(), incoming.senderUserId()))
            || (incoming.clientMessageId().isEmpty() && sameId(incoming.id(), stored.id())))
            return i;
    }
    return -1;
}

// A small pool of ids in mixed letter case, so that matches, near misses and
// shared ids all happen.
class Draw
{
public:
    // The same seed gives the same sequence of draws, so a failing row can be run again as it was.
    // Adding or reordering draws changes what every seed produces.
    explicit Draw(quint32 seed) : _random(seed) {}

    int below(int n) { return int(_random.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }

    QString id(const char *prefix, int pool)
    {
        // About 15 in 100 ids come out empty. The rest are such as "srv-7", and 30 in 100 of those
        // turn into "SRV-7", which must still match the lower-case form.
        if (chance(15))
            return QString();
        QString text = QString::fromLatin1(prefix) + QString::number(below(pool));
        return chance(30) ? text.toUpper() : text;
    }

    ChatMsg message()
    {
        ChatMsg::Fields f;
        f.serverId = id("srv-", 30);
        f.clientMessageId = id("cli-", 20);
        // The client id is preferred as the local id. When both draws are empty the message has no
        // usable id at all, and merging it appends unless keepId finds a match.
        f.id = f.clientMessageId.isEmpty() ? f.serverId : f.clientMessageId;
        if (!chance(10))
            f.senderUserId = chance(50) ? QStringLiteral("ana") : (chance(50) ? QStringLiteral("ANA") : QStringLiteral("beto"));
        f.text = QStringLiteral("t") + QString::number(below(1000));
        // Few distinct times, so equal times are common.
        f.creationTime = core::Instant::fromMicros(qint64(below(12)) * 60'000'000);
        f.sending = chance(20);
        // Sending and failed exclude each other: failed is drawn only for the 80 in 100 that are
        // not sending, which leaves about 12 in 100 failed.
        f.failed = !f.sending && chance(15);
        f.seen = chance(30);
        return ChatMsg(f);
    }

private:
    QRandomGenerator _random;
};

// Shows the ids and the time only. Two messages that differ in text, sender or flags give the same
// description, so comparisons made through it cover identity and place.
QString describe(const ChatMsg &m)
{
    return QStringLiteral("%1/%2/%3@%4").arg(m.id(), m.serverId(), m.clientMessageId()).arg(m.creationTime().micros());
}

} // namespace

class TestChatThreadMessages : public QObject
{
    Q_OBJECT

private slots:
    // Random merges, replacements and removals: every look-up answers what a
    // walk over the plain list answers, the time order is the stable sort of
    // the arrival order, and the stamps name exactly what changed.
    void indexesAgreeWithAPlainList_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed = 1; seed <= 40; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void indexesAgreeWithAPlainList()
    {
        QFETCH(quint32, seed);
        Draw draw(seed);
        ChatThreadMessages thread;
        QList<ChatMsg> plain;
        // Start of the stretch over which changes are accumulated; it moves forward whenever the
        // epoch changes.
        quint64 startRevision = thread.revision();
        QSet<qsizetype> touchedSinceStart;
        for (int step = 0; step < 400; ++step) {
            // Both stamps are taken before the step changes anything, as the checks below ask what
            // happened since this moment.
            const quint64 epoch = thread.epoch();
            const quint64 revision = thread.revision();
            QList<qsizetype> touched;
            const ChatMsg incoming = draw.message();
            std::optional<QString> keepId;
            // The draw may be empty, which gives a keepId that is present but must match nothing.
            if (draw.chance(20))
                keepId = draw.id("cli-", 20);
            // Searched before either side changes, because the result also chooses between
            // appending and replacing below.
            const qsizetype expected = linearMatch(plain, incoming, keepId);
            QCOMPARE(thread.findMatch(incoming, keepId), expected);

            // A removal step drops the incoming message. When nothing fits the predicate the epoch
            // may stay as it was, and the thread must then report an empty list of changes.
            if (draw.chance(4) && !plain.isEmpty()) {
                const QString sender = QStringLiteral("beto");
                const auto gone = [&](const ChatMsg &m) { return m.failed() && sameId(m.senderUserId(), sender); };
                const qsizetype removed = plain.removeIf(gone);
                QCOMPARE(thread.removeIf(gone), int(removed));
                if (removed > 0)
                    QVERIFY(thread.epoch() != epoch);
            } else if (expected < 0) {
                plain.append(incoming);
                thread.append(incoming);
                touched.append(plain.size() - 1);
            } else {
                plain[expected] = incoming;
                thread.replace(expected, incoming);
                touched.append(expected);
            }

            QCOMPARE(thread.size(), int(plain.size()));
            QList<ChatMsg> sorted = plain;
            // Stability keeps messages with equal times in arrival order, the order byTime() must
            // show too.
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const ChatMsg &a, const ChatMsg &b) { return a.creationTime() < b.creationTime(); });
            for (qsizetype i = 0; i < plain.size(); ++i) {
                QCOMPARE(describe(thread.at(i)), describe(plain[i]));
                QCOMPARE(describe(thread.byTime().at(i)), describe(sorted[i]));
                // The two mappings must undo each other: time index to arrival position and back
                // to the same time index.
                QCOMPARE(thread.timeIndexOf(thread.positionAtTime(i)), i);
                QCOMPARE(describe(thread.at(thread.positionAtTime(i))), describe(sorted[i]));
            }
            if (thread.epoch() == epoch) {
                QCOMPARE(thread.changedSince(revision), std::optional<QList<qsizetype>>(touched));
                // Every change since the start is still told, or none is.
                const std::optional<QList<qsizetype>> all = thread.changedSince(startRevision);
                if (all) {
                    // The set holds the positions of earlier steps only, since this step's are
                    // added further down. More positions in the answer are accepted here, missing
                    // ones are not.
                    for (const qsizetype position : touchedSinceStart)
                        QVERIFY(all->contains(position));
                }
                // An absent answer is accepted only from step kJournalSize / 2 on; earlier in the
                // run the journal must still reach back to the start.
                QVERIFY(all || step >= ChatThreadMessages::kJournalSize / 2);
            } else {
                // Removing messages shifts the positions behind them, so those collected before a
                // new epoch no longer name the same messages.
                startRevision = thread.revision();
                touchedSinceStart.clear();
            }
            for (const qsizetype position : touched)
                touchedSinceStart.insert(position);

            // The receipt anchor, the cursors and the failed flag.
            const QString serverId = draw.id("srv-", 30);
            qsizetype anchor = -1;
            for (qsizetype i = 0; i < plain.size() && anchor < 0; ++i) {
                if (sameId(plain[i].serverId(), serverId))
                    anchor = i;
            }
            QCOMPARE(thread.firstWithServerId(serverId), anchor);
            std::optional<ChatMsg> newest;
            std::optional<ChatMsg> oldest;
            bool failed = false;
            for (const ChatMsg &m : plain) {
                // The strict comparisons here and below keep the first arrival among equal times,
                // for the newest as well as for the oldest.
                if (m.hasServerId() && (!newest || m.creationTime() > newest->creationTime()))
                    newest = m;
                if (m.hasServerId() && (!oldest || m.creationTime() < oldest->creationTime()))
                    oldest = m;
                failed = failed || m.failed();
            }
            QCOMPARE(thread.newestWithServerId() ? describe(*thread.newestWithServerId()) : QString(),
                     newest ? describe(*newest) : QString());
            QCOMPARE(thread.oldestWithServerId() ? describe(*thread.oldestWithServerId()) : QString(),
                     oldest ? describe(*oldest) : QString());
            QCOMPARE(thread.hasFailed(), failed);
            const QString someId = draw.id("cli-", 20);
            QCOMPARE(thread.countWithId(someId),
                     int(std::count_if(plain.cbegin(), plain.cend(),
                                       [&](const ChatMsg &m) { return sameId(m.id(), someId); })));
        }
    }

    void aLongBurstIsToldOneByOneOnlyLately()
    {
        ChatThreadMessages thread;
        for (int i = 0; i < 5000; ++i) {
            ChatMsg::Fields f;
            f.serverId = QStringLiteral("s%1").arg(i);
            f.id = f.serverId;
            f.creationTime = core::Instant::fromMicros(i);
            thread.append(ChatMsg(f));
        }
        // After 5000 appends the journal no longer reaches revision 0, and the answer is "unknown"
        // instead of a partial list.
        QCOMPARE(thread.changedSince(0), std::nullopt);
        // Each append moves the revision by one, so going back 10 must name positions 4990 to
        // 4999.
        const quint64 late = thread.revision() - 10;
        const std::optional<QList<qsizetype>> last = thread.changedSince(late);
        QVERIFY(last);
        QCOMPARE(last->size(), 10);
        QCOMPARE(last->first(), 4990);
        // Asking from the current revision gives an empty list, which means "nothing changed" and
        // differs from the absent answer above.
        QCOMPARE(thread.changedSince(thread.revision()), std::optional<QList<qsizetype>>(QList<qsizetype>()));
    }

    void anEmptyIdNeverMatches()
    {
        ChatThreadMessages thread;
        ChatMsg::Fields f;
        f.senderUserId = QStringLiteral("ana");
        thread.append(ChatMsg(f));
        // The stored message and the incoming one are identical and keepId is present but empty,
        // yet there is no match: equality needs a real id.
        QCOMPARE(thread.findMatch(ChatMsg(f), QString()), -1);
        QCOMPARE(thread.firstWithServerId(QString()), -1);
        QCOMPARE(thread.countWithId(QString()), 0);
    }
};

QTEST_GUILESS_MAIN(TestChatThreadMessages)
#include "test_chat_thread_messages.moc"
