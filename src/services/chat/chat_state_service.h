#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/instant.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "models/chat/chat_conversation.h"
#include "models/chat/chat_msg.h"
#include "services/chat/chat_thread_messages.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

namespace core {
class Clock;
}

class ChatApiService;

// The chat as this computer knows it: the user's conversations with their
// unread counts, the messages of every conversation opened, the other side's
// read marks, typing and presence. REST answers and hub events both land here;
// sends are shown at once and settled when the server answers; the open
// conversation is marked read and, while the hub is away, polled. `changed`
// follows every change; screens, badges and the thread read from here and
// never keep chat state of their own.
//
// Chat ids are compared ignoring letter case; an empty id matches nothing.
class APP_EXPORT ChatStateService : public QObject
{
    Q_OBJECT

public:
    static constexpr int pageSize = 30;
    static constexpr qint64 markReadDelayMs = 200;
    static constexpr qint64 typingLifetimeMs = 3000;
    static constexpr qint64 pollPeriodMs = 3000;

    ChatStateService(ChatApiService &api, core::Scheduler &scheduler, const core::Clock &clock,
                     QObject *parent = nullptr);
    ~ChatStateService() override;

    // ---- Reading --------------------------------------------------------------
    // Newest last message first; a conversation without messages last.
    QList<models::ChatConversation> conversations() const;
    int totalUnreadCount() const;
    std::optional<models::ChatConversation> latestConversation() const;
    // The conversation with exactly this id.
    std::optional<models::ChatConversation> conversation(const QString &id) const;
    // Oldest first by creation time.
    QList<models::ChatMsg> messagesOf(const QString &conversationId) const;
    // The conversation's messages with their indexes and change stamps, for
    // readers that follow them by single changes; null before the first
    // message or page. Valid until the next change of the store.
    const ChatThreadMessages *threadOf(const QString &conversationId) const { return _listOf(conversationId); }
    bool isCounterpartTyping(const QString &conversationId) const;
    std::optional<QString> currentUserId() const;
    // The clock the store counts typing by; the thread's typing signal uses it too.
    const core::Clock &clock() const { return _clock; }
    bool loadingInbox() const { return _loadingInbox; }
    const std::optional<QString> &inboxError() const { return _inboxError; }
    // The failure behind `inboxError` (none while it is none), so a screen
    // can tell an inbox that could not be reached from one the server refused.
    const std::exception_ptr &inboxFailure() const { return _inboxFailure; }
    bool hubConnected() const { return _hubConnected; }
    const std::optional<QString> &visibleConversationId() const { return _visibleConversationId; }

    // ---- Screens ----------------------------------------------------------------
    core::Task<> loadInbox();
    core::Task<> refreshInbox();
    // Failures reach the caller.
    core::Task<models::ChatConversation> openReservation(QString reservationId);
    core::Task<std::optional<models::ChatConversation>> openConversation(QString conversationId);
    core::Task<> loadOlder(QString conversationId);
    // Never throws: a failure leaves the message failed (or, for a conversation
    // that takes no more messages, removes it and marks the conversation so).
    core::Task<> send(QString conversationId, QString text, std::optional<QString> clientMessageId = {});
    core::Task<> retry(QString conversationId, QString id);
    void setVisibleConversation(std::optional<QString> conversationId);
    void clear();

    // ---- The hub ------------------------------------------------------------------
    void setHubConnected(bool connected);
    void applyMessage(const core::Json &message);
    void applyConversation(const core::Json &conversation);
    void applyRead(const QString &conversationId, const QString &readerUserId, const QString &lastReadMessageId);
    void applyTyping(const QString &conversationId, bool typing, const QString &userId);
    void applyPresence(const QString &userId, bool online, std::optional<core::Instant> lastSeenAt);
    core::Task<> resyncLoaded();
    core::Task<> resyncConversation(QString conversationId);

    static bool _sameId(const std::optional<QString> &a, const std::optional<QString> &b);

signals:
    void changed();

private:
    void _notify() { emit changed(); }
    int _indexOfConversation(const QString &id) const;
    ChatThreadMessages *_listOf(const QString &conversationId);
    const ChatThreadMessages *_listOf(const QString &conversationId) const;
    void _storeConversation(const models::ChatConversation &conversation);
    void _upsertMessage(const models::ChatMsg &message, const std::optional<QString> &keepId = std::nullopt);
    bool _isAtOrBeforeCounterpartRead(const ChatThreadMessages &list, const models::ChatMsg &message,
                                      const QString &lastReadId) const;
    void _touchPreview(const models::ChatMsg &message);
    bool _isOwn(const models::ChatMsg &message) const;
    bool _isVisible(const QString &conversationId) const;
    std::optional<models::ChatMsg> _newestWithServerId(const QString &conversationId) const;
    std::optional<models::ChatMsg> _oldestWithServerId(const QString &conversationId) const;
    core::Task<> _loadLatest(QString conversationId);
    void _scheduleRead(const QString &conversationId);
    core::Task<> _markRead(QString conversationId);
    void _syncPoll();
    void _scheduleTypingExpiry();
    qint64 _deviceNowMs() const;

    ChatApiService &_api;
    core::Scheduler &_scheduler;
    const core::Clock &_clock;
    QList<models::ChatConversation> _conversations;
    QHash<QString, ChatThreadMessages> _messages;
    QSet<QString> _noOlder;
    QHash<QString, QString> _counterpartLastRead;
    std::optional<QString> _visibleConversationId;
    bool _loadingInbox = false;
    std::optional<QString> _inboxError;
    std::exception_ptr _inboxFailure;
    bool _hubConnected = false;
    QHash<QString, qint64> _typingUntil;
    core::TimerHandle _typingTimer;
    core::TimerHandle _pollTimer;
    core::TimerHandle _readTimer;
    core::AliveToken _alive;
};
