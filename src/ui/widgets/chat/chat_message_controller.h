#pragma once

#include "app_export.h"
#include "ui/widgets/chat/chat_display_message.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

// The ordered messages of one open chat list. The thread's view model owns it
// and changes it by single steps (insert, update, remove) so the list moves
// only what changed; a whole replacement happens only when it was empty.
// Nothing here ever re-sorts: an entry stays at the index it was given.
class APP_EXPORT ChatMessageController : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    const QList<ChatDisplayMessage> &messages() const { return _messages; }
    int size() const { return int(_messages.size()); }
    bool isEmpty() const { return _messages.isEmpty(); }
    const ChatDisplayMessage &at(int index) const { return _messages.at(index); }
    // The first entry with this id, or -1.
    int indexOf(const QString &id) const;

    void replaceAll(QList<ChatDisplayMessage> messages);
    void insert(int index, ChatDisplayMessage message);
    void update(int index, ChatDisplayMessage message);
    void remove(int index);
    // Empties the list and stops announcing changes.
    void dispose();
    bool isDisposed() const { return _disposed; }

    // A day starts at `index`: the first entry, or one whose clinic date
    // differs from the entry before it.
    bool startsDay(int index) const;

    // Every change as "replaceAll n", "insert i id", "update i id",
    // "remove i id", for tests that check no entry ever moved.
    void setLogging(bool on) { _logging = on; }
    const QStringList &log() const { return _log; }

signals:
    void replaced();
    void inserted(int index);
    void updated(int index);
    void removed(int index, const QString &id);

private:
    QList<ChatDisplayMessage> _messages;
    // Ids to their first index, rebuilt on the next look-up after an entry
    // moved (an insert before the end, a removal, an id replaced).
    mutable QHash<QString, int> _index;
    mutable bool _indexValid = false;
    bool _disposed = false;
    bool _logging = false;
    QStringList _log;
};
