#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

class DevStore;

// One conversation of the stand-in's chat, between the professional's account
// and the patient's: one per therapist and patient, belonging to one of their
// appointments (the next one, once it has been opened by appointment).
struct DevChatConversation
{
    QString id;
    QString reservationId;
    // Appointments it belonged to before it followed the next one: a page
    // opened from one of them still finds this conversation.
    QStringList earlierReservationIds;
    QString professionalUserId;
    QString patientUserId;
    qint64 reservationStartMs = 0;
    qint64 reservationEndMs = 0;
    QString localName;
    QString serviceName;
    bool readOnly = false;
    bool awaitingConfirmation = false;
    // The last message each participant has read, by user id.
    QHash<QString, QString> lastReadBy;
};

struct DevChatMessage
{
    QString id;
    QString conversationId;
    QString clientMessageId;
    QString senderUserId; // empty for system messages
    QString senderName;
    QString text;
    qint64 creationMs = 0;
    bool system = false;
};

// The chat's data in memory, seeded with the demo practice's conversations
// relative to the server's clock at seeding time. Routes and the chat hub
// (chat_routes.cpp) read and write it; tests add what they need.
class DevChat
{
public:
    using Json = nlohmann::ordered_json;

    // The demo conversations: the demo therapist with the demo patient (the
    // patient's appointment, two days of messages and a system message) and
    // with three other patients.
    void seed(DevStore &store, qint64 nowMs);
    // A message from the demo therapist to the demo patient that the patient
    // has not read yet (the patient portal's demo).
    void seedUnreadForPatient(qint64 nowMs);
    // The patient portal's demo: the demo patient's conversation belongs to
    // his next appointment, the one his home opens the chat of, and its
    // messages name that appointment's day and time.
    void followPatientsNextAppointment(const DevStore &store, qint64 nowMs);
    // Puts each conversation's appointment where the practice has it again
    // (after the practice was laid out anew).
    void followPractice(const DevStore &store);
    void clear();

    QList<DevChatConversation> conversationsOf(const QString &userId) const;
    std::optional<DevChatConversation> conversation(const QString &id) const;
    std::optional<DevChatConversation> byReservation(const QString &reservationId) const;
    // The conversation of a therapist and a patient (both accounts), or none.
    std::optional<DevChatConversation> between(const QString &professionalUserId, const QString &patientUserId) const;
    // The conversation moves to the pair's next appointment (the earliest not
    // ended, requests included, cancelled and turned down ones left out), or
    // to `fallback` when none is ahead. False when nothing changed.
    bool followNextAppointment(const QString &conversationId, const DevStore &store, qint64 nowMs,
                               const QString &fallbackReservationId = {});
    // As it stands now: the times of its appointment as the store holds them
    // (a rescheduled appointment moves its conversation), else its own.
    DevChatConversation current(const DevChatConversation &conversation, const DevStore &store) const;
    DevChatConversation add(DevChatConversation conversation);
    bool update(const DevChatConversation &conversation);
    bool isParticipant(const QString &conversationId, const QString &userId) const;
    // The other participant, or "" for a stranger.
    QString counterpartOf(const DevChatConversation &conversation, const QString &userId) const;

    // Oldest first.
    QList<DevChatMessage> messagesOf(const QString &conversationId) const;
    DevChatMessage addMessage(DevChatMessage message);
    std::optional<DevChatMessage> messageByClientId(const QString &conversationId, const QString &senderUserId,
                                                    const QString &clientMessageId) const;
    void markRead(const QString &conversationId, const QString &userId, const QString &messageId);
    int unreadFor(const DevChatConversation &conversation, const QString &userId) const;

    bool isReadOnly(const DevChatConversation &conversation, const DevStore &store, qint64 nowMs) const;

    // As the viewer sees it: counterpart, unread count, last message, presence.
    Json conversationJson(const DevChatConversation &conversation, const QString &viewerUserId,
                          const DevStore &store, qint64 nowMs) const;
    Json messageJson(const DevChatMessage &message, const QString &viewerUserId) const;

    // Presence as the hub tracks it.
    void setOnline(const QString &userId, bool online, qint64 nowMs);
    bool isOnline(const QString &userId) const { return _online.value(userId, 0) > 0; }
    int connectionCount(const QString &userId) const { return _online.value(userId, 0); }
    std::optional<qint64> lastSeenMs(const QString &userId) const;

    // Hub connections and the accounts behind them.
    void rememberConnection(const QString &connectionId, const QString &userId) { _connections.insert(connectionId, userId); }
    // The account of a connection that closed, "" for an unknown one.
    QString forgetConnection(const QString &connectionId) { return _connections.take(connectionId); }

    // A participant's display name: the account's, else the demo patient's.
    QString nameOf(const QString &userId, const DevStore &store) const;

    static QString isoOf(qint64 ms);

private:
    QList<DevChatConversation> _conversations;
    QList<DevChatMessage> _messages;
    QHash<QString, int> _online;
    QHash<QString, qint64> _lastSeen;
    // Patients of the demo chat without an account of their own.
    QHash<QString, QString> _names;
    QHash<QString, QString> _connections;
};
