#pragma once

#include <QString>

#include <nlohmann/json.hpp>

class DevServer;
class DevHub;
struct DevChatConversation;
struct DevChatMessage;

// The chat of the stand-in back-end: REST under "/api/app/chat/" and the chat
// hub, over the conversations of DevChat (dev_chat.h).
namespace devchat {

inline constexpr char hubPath[] = "/signalr-hubs/chat";
// The name used in the test-control routes ("/dev/hubs/chat/...").
inline constexpr char hubName[] = "chat";

// Every connection of a user is in this group.
QString userGroup(const QString &userId);
// Connections that joined a conversation.
QString conversationGroup(const QString &conversationId);

DevHub &chatHub(DevServer &server);

// Stores a message from `senderUserId` ("" for a system message) and sends
// "MessageCreated" to both participants.
DevChatMessage postMessage(DevServer &server, const DevChatConversation &conversation, const QString &senderUserId,
                           const QString &text, const QString &clientMessageId);
// "ConversationUpdated" to both participants, each as they see it.
void announceConversation(DevServer &server, const DevChatConversation &conversation);

} // namespace devchat
