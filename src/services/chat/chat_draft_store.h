#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>

// The text typed in each conversation's composer and not sent yet, while the
// program runs: choosing another conversation and coming back finds it as it
// was left. Kept per account, and forgotten when a session ends, so a text
// never reaches the next person who signs in on this computer.
class ChatDraftStore
{
public:
    // The unsent text of `conversationId` for `account`, or "".
    QString draft(const QString &account, const QString &conversationId) const
    {
        if (account.isEmpty() || conversationId.isEmpty())
            return {};
        return _drafts->value(keyOf(account, conversationId));
    }

    // Keeps `text` as that conversation's unsent text; a blank text forgets it.
    void keep(const QString &account, const QString &conversationId, const QString &text)
    {
        if (account.isEmpty() || conversationId.isEmpty())
            return;
        if (text.trimmed().isEmpty())
            _drafts->remove(keyOf(account, conversationId));
        else
            _drafts->insert(keyOf(account, conversationId), text);
    }

    // Forgets every unsent text (a session ends).
    void clear() { _drafts->clear(); }
    qsizetype size() const { return _drafts->size(); }

    // `clear` for a listener that may outlive the store (it then does nothing).
    std::function<void()> clearer() const
    {
        const std::weak_ptr<Drafts> drafts = _drafts;
        return [drafts] {
            if (const std::shared_ptr<Drafts> held = drafts.lock())
                held->clear();
        };
    }

private:
    using Drafts = QHash<QString, QString>;

    static QString keyOf(const QString &account, const QString &conversationId)
    {
        return account + QLatin1Char('\n') + conversationId;
    }

    std::shared_ptr<Drafts> _drafts = std::make_shared<Drafts>();
};
