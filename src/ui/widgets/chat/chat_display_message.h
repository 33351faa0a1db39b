#pragma once

#include "core/civil_date_time.h"

#include <QString>

#include <optional>

// How a message stands as the list shows it. `delivered` exists for the list's
// sake; the chat store never produces it.
enum class ChatDeliveryStatus { sending, sent, delivered, seen, failed };

// One message of a chat list, in the clinic's wall-clock time. Author "system"
// is a message of neither party.
struct ChatDisplayMessage {
    QString id;
    QString authorId;
    core::CivilDateTime createdAt;
    std::optional<core::CivilDateTime> sentAt;
    std::optional<core::CivilDateTime> seenAt;
    ChatDeliveryStatus status = ChatDeliveryStatus::sent;
    QString text;
    // Metadata: the message could not be sent, and the id it was sent with.
    bool failed = false;
    QString clientMessageId;

    static inline const QString systemAuthor = QStringLiteral("system");

    // The time the list shows and groups days by: sent, else created.
    core::CivilDateTime time() const { return sentAt.value_or(createdAt); }
    bool isSystem() const { return authorId == systemAuthor; }

    friend bool operator==(const ChatDisplayMessage &, const ChatDisplayMessage &) = default;
};
