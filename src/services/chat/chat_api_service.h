#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/json.h"
#include "core/url_helpers.h"
#include "models/chat/chat_conversation.h"
#include "models/chat/chat_msg.h"
#include "services/chat/chat_api_exception.h"

#include <QList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class ApiService;

namespace platform {
class SecureRandom;
}

// ---- Reading chat records from the API's JSON (and the hub's) ------------------
//
// Lenient on purpose: a missing key gives the field's default and a value of
// another kind its text form or none, so one odd field never hides a message.

// A conversation from a string-keyed object.
APP_EXPORT models::ChatConversation conversationFromJson(const core::JsonReader &json);
// A message from a string-keyed object; the all-zero GUID counts as no client id.
APP_EXPORT models::ChatMsg messageFromJson(const core::JsonReader &json);
// The same from an owned object (a hub event's), read where it is.
APP_EXPORT models::ChatMsg messageFromJson(const core::Json &object);
// A non-empty text read as a UTC instant (a text without a zone is UTC); none
// for anything else.
APP_EXPORT std::optional<core::Instant> parseChatDate(const core::Json &value);

// Writes "Chat request failed: " and the error's text to the debug log: the
// one place background chat failures go.
APP_EXPORT void ignoreChatError(const std::exception_ptr &error);

// A new version-4 UUID, lower-case 8-4-4-4-12, from 16 secure random bytes.
APP_EXPORT QString newChatGuid(platform::SecureRandom &random);
// The same from the operating system's generator.
APP_EXPORT QString newChatGuid();

// The REST client of the chat: conversations, messages by pages, sending and
// read marks, all on the application's authenticated client. It keeps no
// state. Every request failure becomes a ChatApiException; ids are
// percent-encoded as one path segment and "", "." and ".." are refused with
// core::InvalidIdError before anything is sent.
class APP_EXPORT ChatApiService
{
public:
    static constexpr int pageSize = 30;
    using UserIdSource = std::function<std::optional<QString>()>;

    ChatApiService(ApiService &api, UserIdSource currentUserId);

    core::Task<QList<models::ChatConversation>> getConversations();
    // Oldest first as the server pages them; "before" and "after" are server ids.
    core::Task<QList<models::ChatMsg>> getMessages(QString conversationId, std::optional<QString> before = {},
                                                   std::optional<QString> after = {});
    core::Task<models::ChatMsg> sendMessage(QString conversationId, QString text, QString clientMessageId);
    core::Task<> markRead(QString conversationId, QString lastReadMessageId);
    // The server creates the conversation when the reservation has none.
    core::Task<models::ChatConversation> getOrCreateByReservation(QString reservationId);

    std::optional<QString> currentUserId() const;

private:
    // The answer as parsed; readers borrow from it while it lives.
    core::Task<core::JsonDocument> _get(QString path, core::UrlPairs query = {});
    core::Task<core::Json> _post(QString path, core::Json body);
    static ChatApiException _wrap(const std::exception_ptr &failure);
    // The objects of an array answer, in order (anything else in it is skipped).
    static QList<core::JsonValue> _objectsOf(const core::JsonDocument &body);
    static core::Json _asMap(const core::Json &body);

    ApiService &_api;
    UserIdSource _currentUserId;
};
