#pragma once

#include "app_export.h"
#include "core/instant.h"

#include <QString>

#include <optional>

namespace models {

// One chat message with both identities: `id` is the local one (the client
// message id when the message has one, else the server id) and never changes
// once the store holds the message; `serverId` is empty while the message
// exists only here. Read-only once built; no equality of its own.
//
// The text is the patient's or therapist's words: never log it.
class APP_EXPORT ChatMsg
{
public:
    struct Fields {
        QString id;
        QString serverId;
        QString clientMessageId;
        QString conversationId;
        std::optional<QString> senderUserId;
        std::optional<QString> senderName;
        QString text;
        core::Instant creationTime;
        bool isSystem = false;
        bool sending = false;
        bool failed = false;
        bool seen = false;
    };

    // What copyWith changes; an absent value keeps the old one.
    struct Changes {
        std::optional<QString> id;
        std::optional<bool> sending;
        std::optional<bool> failed;
        std::optional<bool> seen;
    };

    ChatMsg() = default;
    explicit ChatMsg(Fields fields) : _f(std::move(fields)) {}

    ChatMsg copyWith(const Changes &changes) const;
    const Fields &fields() const { return _f; }

    const QString &id() const { return _f.id; }
    const QString &serverId() const { return _f.serverId; }
    const QString &clientMessageId() const { return _f.clientMessageId; }
    const QString &conversationId() const { return _f.conversationId; }
    const std::optional<QString> &senderUserId() const { return _f.senderUserId; }
    const std::optional<QString> &senderName() const { return _f.senderName; }
    const QString &text() const { return _f.text; }
    core::Instant creationTime() const { return _f.creationTime; }
    bool isSystem() const { return _f.isSystem; }
    bool sending() const { return _f.sending; }
    bool failed() const { return _f.failed; }
    bool seen() const { return _f.seen; }
    bool hasServerId() const { return !_f.serverId.isEmpty(); }

private:
    Fields _f;
};

} // namespace models
