/*
 * Holds the chat's conversations and message threads in memory and merges into them what API
 * answers, local sends and hub events bring. Conversations are matched by id regardless of case,
 * and messages pass through _upsertMessage, so a second copy of a stored message updates its
 * entry. Changes are announced through _notify, and readers get copies of the state. Work that
 * waits on the API runs in coroutines, which check an alive token before they touch members again.
 * Timers delay the read mark, end typing signals and poll the visible conversation while the hub
 * is disconnected.
 */
#include "services/chat/chat_state_service.h"

#include "core/clock.h"
#include "core/http_failure.h"
#include "services/chat/chat_api_service.h"
#include "time/clinic_time.h"

#include <algorithm>

using models::ChatConversation;
using models::ChatMsg;

namespace {

// The sort key of the inbox: a conversation without a last message gets a default Instant, so the
// comparison needs no separate case for it.
core::Instant lastMessageOrEpoch(const ChatConversation &conversation)
{
    return conversation.lastMessageAt().value_or(core::Instant());
}

} // namespace

ChatStateService::ChatStateService(ChatApiService &api, core::Scheduler &scheduler, const core::Clock &clock,
                                   QObject *parent)
    : QObject(parent), _api(api), _scheduler(scheduler), _clock(clock)
{
}

ChatStateService::~ChatStateService() = default;

// Missing and empty ids match nothing, not even each other, so a message without a sender is not
// taken for the user's own when no user is known. Otherwise case is ignored: "AB1" equals "ab1".
bool ChatStateService::_sameId(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (!a || !b || a->isEmpty() || b->isEmpty() || a->size() != b->size())
        return false;
    return a->compare(*b, Qt::CaseInsensitive) == 0;
}

// ---- Reading ------------------------------------------------------------------------

QList<ChatConversation> ChatStateService::conversations() const
{
    QList<ChatConversation> out = _conversations;
    // Newest first. The sort is stable, so conversations with equal times keep their stored order,
    // and it works on a copy, so the stored list keeps its own order.
    std::stable_sort(out.begin(), out.end(), [](const ChatConversation &a, const ChatConversation &b) {
        return lastMessageOrEpoch(a) > lastMessageOrEpoch(b);
    });
    return out;
}

int ChatStateService::totalUnreadCount() const
{
    int total = 0;
    for (const ChatConversation &conversation : _conversations)
        total += conversation.unreadCount();
    return total;
}

std::optional<ChatConversation> ChatStateService::latestConversation() const
{
    const QList<ChatConversation> sorted = conversations();
    if (sorted.isEmpty())
        return std::nullopt;
    return sorted.first();
}

std::optional<ChatConversation> ChatStateService::conversation(const QString &id) const
{
    for (const ChatConversation &conversation : _conversations) {
        if (conversation.id() == id)
            return conversation;
    }
    return std::nullopt;
}

QList<ChatMsg> ChatStateService::messagesOf(const QString &conversationId) const
{
    const ChatThreadMessages *list = _listOf(conversationId);
    if (!list)
        return {};
    return list->byTime();
}

bool ChatStateService::isCounterpartTyping(const QString &conversationId) const
{
    // Keys are lower-cased here as in applyTyping. The time is compared as well, so an entry that
    // has run out already reads as not typing before the timer removes it.
    const auto found = _typingUntil.constFind(conversationId.toLower());
    return found != _typingUntil.constEnd() && *found > _deviceNowMs();
}

std::optional<QString> ChatStateService::currentUserId() const
{
    return _api.currentUserId();
}

// ---- Inbox ------------------------------------------------------------------------------

core::Task<> ChatStateService::loadInbox()
{
    // Taken before the first co_await, because the service may be destroyed while the request is
    // out. After each wait the guard has to be checked before a member is touched.
    const core::AliveToken::Guard alive = _alive.guard();
    _loadingInbox = true;
    _inboxError.reset();
    _inboxFailure = nullptr;
    // Announced before the request, so listeners see the loading state and the cleared error while
    // the answer is awaited.
    _notify();
    try {
        const QList<ChatConversation> received = co_await _api.getConversations();
        if (!alive)
            co_return;
        // Copied after the wait, not before it, so a conversation that was opened while the
        // request was out is carried over too.
        const QList<ChatConversation> previous = _conversations;
        _conversations.clear();
        for (const ChatConversation &conversation : received)
            _storeConversation(conversation);
        // Conversations opened by reservation stay listed when the server's
        // list does not carry them yet.
        for (const ChatConversation &conversation : previous) {
            if (_indexOfConversation(conversation.id()) < 0)
                _conversations.append(conversation);
        }
    } catch (const ChatApiException &error) {
        if (!alive)
            co_return;
        if (error.statusCode() == 403) {
            // This user has no chat: an empty inbox, not an error.
            _inboxError.reset();
            _conversations.clear();
        } else {
            _inboxError = error.message();
            _inboxFailure = std::current_exception();
        }
    } catch (...) {
        // Failures handled here leave the listed conversations as they were; the 403 case above
        // empties them.
        if (!alive)
            co_return;
        // Asked for an account that has signed out since: nothing to say.
        if (!core::isCancelledFailure(std::current_exception())) {
            _inboxError = QStringLiteral("No se pudo cargar el chat.");
            _inboxFailure = std::current_exception();
        }
        ignoreChatError(std::current_exception());
    }
    // Reached after success and after handled failures alike, so the loading state does not
    // outlast the request.
    _loadingInbox = false;
    _notify();
}

// Unlike loadInbox, this adds and overwrites entries without removing any, and it touches neither
// the loading flag nor the inbox error: a failed background refresh leaves the shown state alone.
core::Task<> ChatStateService::refreshInbox()
{
    const core::AliveToken::Guard alive = _alive.guard();
    try {
        const QList<ChatConversation> received = co_await _api.getConversations();
        if (!alive)
            co_return;
        for (const ChatConversation &conversation : received)
            _storeConversation(conversation);
        _notify();
    } catch (...) {
        ignoreChatError(std::current_exception());
    }
}

// ---- Opening and paging -------------------------------------------------------------------

core::Task<ChatConversation> ChatStateService::openReservation(QString reservationId)
{
    const core::AliveToken::Guard alive = _alive.guard();
    const ChatConversation received = co_await _api.getOrCreateByReservation(reservationId);
    if (!alive)
        co_return received;
    // Stored before its messages are read, so the conversation is listed even when _loadLatest
    // fails and that failure goes to the caller.
    _storeConversation(received);
    co_await _loadLatest(received.id());
    if (!alive)
        co_return received;
    // Read again from the store, since hub events may have changed the entry while the messages
    // loaded; the received copy serves when the entry is gone.
    const ChatConversation stored = conversation(received.id()).value_or(received);
    co_return stored;
}

core::Task<std::optional<ChatConversation>> ChatStateService::openConversation(QString conversationId)
{
    const core::AliveToken::Guard alive = _alive.guard();
    if (!conversation(conversationId)) {
        // An unknown id gets one inbox load. loadInbox keeps its failures in the inbox error
        // instead of raising them, so here a failed load and an id the server does not list both
        // end in null. A failure of _loadLatest below does reach the caller.
        co_await loadInbox();
        if (!alive || !conversation(conversationId)) {
            std::optional<ChatConversation> none;
            co_return none;
        }
    }
    co_await _loadLatest(conversationId);
    if (!alive) {
        std::optional<ChatConversation> none;
        co_return none;
    }
    std::optional<ChatConversation> stored = conversation(conversationId);
    co_return stored;
}

core::Task<> ChatStateService::_loadLatest(QString conversationId)
{
    const core::AliveToken::Guard alive = _alive.guard();
    const QList<ChatMsg> page = co_await _api.getMessages(conversationId);
    if (!alive)
        co_return;
    // The server's newest page replaces what was here, but a message the
    // server has not confirmed (still going out, or failed and waiting for the
    // person to retry) exists only here: dropping it would lose what was typed.
    QList<ChatMsg> unconfirmed;
    // Gathered after the wait, so a message sent while the page was loading is kept as well. It
    // has to happen before the insert below replaces the list.
    if (const ChatThreadMessages *previous = _listOf(conversationId)) {
        for (const ChatMsg &message : previous->arrival()) {
            if (!message.hasServerId() && (message.sending() || message.failed()))
                unconfirmed.append(message);
        }
    }
    _messages.insert(conversationId, ChatThreadMessages());
    // The thread starts again from its newest page, so an earlier finding that nothing older
    // exists no longer holds.
    _noOlder.remove(conversationId);
    for (const ChatMsg &message : page)
        _upsertMessage(message);
    ChatThreadMessages &list = _messages[conversationId];
    for (const ChatMsg &message : unconfirmed) {
        // The page may already carry it (its answer was lost on the way back):
        // the server's copy stands for it then.
        if (list.findMatch(message, std::nullopt) < 0)
            list.append(message);
    }
    // A short page means that the start of the conversation was reached. When exactly pageSize
    // messages exist, the page is full and the mark is not set yet; the next loadOlder gets an
    // empty page and sets it.
    if (page.size() < pageSize)
        _noOlder.insert(conversationId);
    _notify();
    // Harmless for a conversation that is not on screen: _markRead checks that when the delay is
    // over.
    _scheduleRead(conversationId);
}

core::Task<> ChatStateService::loadOlder(QString conversationId)
{
    const core::AliveToken::Guard alive = _alive.guard();
    if (_noOlder.contains(conversationId))
        co_return;
    // Paging goes backwards from the oldest confirmed message, because the server knows no id for
    // an unconfirmed one. Without a confirmed message there is nothing to page from and no request
    // is made.
    const std::optional<ChatMsg> oldest = _oldestWithServerId(conversationId);
    if (!oldest)
        co_return;
    const std::optional<QString> before = oldest->serverId();
    const QList<ChatMsg> page = co_await _api.getMessages(conversationId, before);
    if (!alive)
        co_return;
    if (page.size() < pageSize)
        _noOlder.insert(conversationId);
    // Merged rather than put in front, so a message that is already stored is updated in place;
    // messagesOf supplies the order by time.
    for (const ChatMsg &message : page)
        _upsertMessage(message);
    _notify();
}

// ---- Sending ------------------------------------------------------------------------------

core::Task<> ChatStateService::send(QString conversationId, QString text, std::optional<QString> clientMessageId)
{
    const core::AliveToken::Guard alive = _alive.guard();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // The client id ties together the local entry, the request and a later retry. A first send
    // without one gets a new id; retry passes the old one.
    const QString clientId = clientMessageId.value_or(newChatGuid());

    ChatMsg::Fields optimistic;
    // For a new message the local id is the client id. It stays the entry's id after the server
    // confirms, so whoever holds it still finds the same message.
    optimistic.id = clientId;
    optimistic.text = trimmed;
    optimistic.creationTime = core::Instant::fromMicros(_clock.nowUtcMicros());
    if (const ChatThreadMessages *list = _listOf(conversationId)) {
        for (const ChatMsg &stored : list->arrival()) {
            if (stored.clientMessageId() == clientId) {
                // A retry: the same entry, text and time go out again.
                optimistic.id = stored.id();
                optimistic.serverId = stored.serverId();
                optimistic.text = stored.text();
                optimistic.creationTime = stored.creationTime();
                break;
            }
        }
    }
    optimistic.clientMessageId = clientId;
    optimistic.conversationId = conversationId;
    optimistic.senderUserId = currentUserId();
    optimistic.sending = true;
    const ChatMsg pending(optimistic);
    // Stored and announced before the request, so the message appears at once as being sent.
    // Passing its own id as keepId points the merge at the existing entry on a retry.
    _upsertMessage(pending, pending.id());
    _touchPreview(pending);
    _notify();

    // A send that got no answer may have been stored: the conversation is
    // read before the message is shown as not sent.
    bool sinRespuesta = false;
    try {
        const ChatMsg stored = co_await _api.sendMessage(conversationId, pending.text(), clientId);
        if (!alive)
            co_return;
        ChatMsg::Changes settled;
        // The server's copy takes over the content but keeps the local id, so the entry changes
        // from sending to sent in place.
        settled.id = pending.id();
        settled.sending = false;
        settled.failed = false;
        _upsertMessage(stored.copyWith(settled), pending.id());
    } catch (const ChatApiException &error) {
        if (!alive)
            co_return;
        // Tested before the other cases: without a known outcome the message may be stored on the
        // server, so it must not be marked as failed yet.
        if (core::isUnknownOutcome(std::current_exception())) {
            sinRespuesta = true;
        } else if (error.isReadOnly()) {
            // A read-only conversation takes no message, so the entry is removed instead of being
            // offered for retry. If a hub event has given it a server id in the meantime, it
            // stays.
            if (ChatThreadMessages *list = _listOf(conversationId)) {
                list->removeIf([&](const ChatMsg &m) { return m.id() == pending.id() && !m.hasServerId(); });
            }
            const int index = _indexOfConversation(conversationId);
            if (index >= 0) {
                ChatConversation::Changes readOnly;
                readOnly.isReadOnly = true;
                _conversations[index] = _conversations[index].copyWith(readOnly);
            }
        } else {
            ChatMsg::Changes failed;
            failed.sending = false;
            failed.failed = true;
            _upsertMessage(pending.copyWith(failed), pending.id());
        }
    } catch (...) {
        ignoreChatError(std::current_exception());
        if (!alive)
            co_return;
        // Its account signed out while it went: the chat it belonged to is gone.
        if (core::isCancelledFailure(std::current_exception()))
            co_return;
        if (core::isUnknownOutcome(std::current_exception())) {
            sinRespuesta = true;
        } else {
            ChatMsg::Changes failed;
            failed.sending = false;
            failed.failed = true;
            _upsertMessage(pending.copyWith(failed), pending.id());
        }
    }
    // This check stands after the handlers because C++ allows no co_await inside a catch block;
    // the flag carries the outcome out of them.
    if (sinRespuesta) {
        std::optional<ChatMsg> stored;
        try {
            // Only a copy with this client id and a server id counts as proof of delivery. When
            // this read fails too, nothing is found and the message is shown as not sent.
            const QList<ChatMsg> latest = co_await _api.getMessages(conversationId);
            for (const ChatMsg &message : latest)
                if (message.clientMessageId().compare(clientId, Qt::CaseInsensitive) == 0 && message.hasServerId())
                    stored = message;
        } catch (...) {
            ignoreChatError(std::current_exception());
        }
        if (!alive)
            co_return;
        ChatMsg::Changes settled;
        settled.id = pending.id();
        settled.sending = false;
        // Not found: shown as not sent. Its retry goes with the same client
        // id, which the server never stores twice.
        settled.failed = !stored;
        // If the message was found, the server's copy is stored under the local id with failed
        // off; if not, the pending copy is stored with failed on. Either way sending ends.
        _upsertMessage(stored ? stored->copyWith(settled) : pending.copyWith(settled), pending.id());
    }
    _notify();
}

core::Task<> ChatStateService::retry(QString conversationId, QString id)
{
    // The loop runs over a copy, because send changes the stored list. Only a message marked
    // failed goes out again; an id that is still being sent or is already confirmed does nothing.
    const QList<ChatMsg> messages = messagesOf(conversationId);
    for (const ChatMsg &message : messages) {
        if (message.id() != id)
            continue;
        if (message.failed()) {
            const QString text = message.text();
            const std::optional<QString> clientId = message.clientMessageId();
            // The old client id makes send find the existing entry and reuse its id, text and
            // time, so no second message appears.
            co_await send(conversationId, text, clientId);
        }
        co_return;
    }
}

// ---- Marking read ----------------------------------------------------------------------

void ChatStateService::setVisibleConversation(std::optional<QString> conversationId)
{
    _visibleConversationId = std::move(conversationId);
    if (_visibleConversationId)
        _scheduleRead(*_visibleConversationId);
    // Showing a conversation may start the polling and passing null ends it, depending on whether
    // the hub is connected.
    _syncPoll();
}

void ChatStateService::_scheduleRead(const QString &conversationId)
{
    // The delay gives the person time to leave the conversation again; _markRead tests visibility
    // when it runs, not when it was scheduled.
    _readTimer = _scheduler.once(markReadDelayMs, [this, conversationId] {
        core::spawn(_markRead(conversationId), "ChatStateService._markRead");
    });
}

core::Task<> ChatStateService::_markRead(QString conversationId)
{
    const core::AliveToken::Guard alive = _alive.guard();
    if (!_isVisible(conversationId))
        co_return;
    // The server is told the newest message that it knows itself; a local one that is unsent or
    // failed has no server id to report.
    const std::optional<ChatMsg> newest = _newestWithServerId(conversationId);
    if (!newest)
        co_return;
    try {
        const QString lastRead = newest->serverId();
        co_await _api.markRead(conversationId, lastRead);
        if (!alive)
            co_return;
        // Looked up after the wait, since the list may have changed meanwhile. The count drops to
        // 0 once the server has taken the mark; a failed request leaves it as it was.
        const int index = _indexOfConversation(conversationId);
        if (index >= 0) {
            ChatConversation::Changes read;
            read.unreadCount = 0;
            _conversations[index] = _conversations[index].copyWith(read);
        }
        _notify();
    } catch (...) {
        ignoreChatError(std::current_exception());
    }
}

// ---- The hub -----------------------------------------------------------------------------

void ChatStateService::setHubConnected(bool connected)
{
    // A repeated report of the same state ends here, so listeners are not woken and the polling is
    // left alone.
    if (_hubConnected == connected)
        return;
    _hubConnected = connected;
    _syncPoll();
    _notify();
}

void ChatStateService::applyMessage(const core::Json &message)
{
    if (!message.is_object())
        return;
    const ChatMsg received = messageFromJson(message);
    _upsertMessage(received);
    _touchPreview(received);
    // The user's own message, perhaps sent from another device, needs no read mark. One from the
    // other side schedules it if the conversation is on screen.
    if (_isOwn(received)) {
        _notify();
        return;
    }
    if (_isVisible(received.conversationId()))
        _scheduleRead(received.conversationId());
    _notify();
}

// Replaces the listed entry or appends a new one; the position does not matter, because
// conversations() sorts by time.
void ChatStateService::applyConversation(const core::Json &conversation)
{
    if (!conversation.is_object())
        return;
    const ChatConversation received = conversationFromJson(core::JsonReader(conversation));
    const int index = _indexOfConversation(received.id());
    // The server's count holds, lower ones too: messages read on another
    // device are read here as well. Only the conversation on screen reads 0.
    ChatConversation::Changes unread;
    if (_isVisible(received.id()))
        unread.unreadCount = 0;
    const ChatConversation merged = received.copyWith(unread);
    if (index >= 0)
        _conversations[index] = merged;
    else
        _conversations.append(merged);
    _notify();
}

void ChatStateService::applyRead(const QString &conversationId, const QString &readerUserId,
                                 const QString &lastReadMessageId)
{
    if (_sameId(readerUserId, currentUserId()))
        return;
    // Remembered even when the thread is not loaded or the message is not in it: _upsertMessage
    // consults it for messages that arrive later.
    _counterpartLastRead.insert(conversationId.toLower(), lastReadMessageId);
    if (ChatThreadMessages *list = _listOf(conversationId)) {
        const qsizetype anchor = list->firstWithServerId(lastReadMessageId);
        if (anchor >= 0) {
            // A read mark covers everything up to its message. With own messages at 10:00, 10:05
            // and 10:10 and a mark on the second, the first two become seen and the third does
            // not. Messages from the other side are left alone.
            const core::Instant anchorTime = list->at(anchor).creationTime();
            const std::optional<QString> me = currentUserId();
            ChatMsg::Changes seen;
            seen.seen = true;
            for (qsizetype i = 0; i < list->size(); ++i) {
                const ChatMsg &stored = list->at(i);
                if (!stored.seen() && stored.creationTime() <= anchorTime && _sameId(stored.senderUserId(), me))
                    list->replace(i, stored.copyWith(seen));
            }
        }
    }
    _notify();
}

void ChatStateService::applyTyping(const QString &conversationId, bool typing, const QString &userId)
{
    const std::optional<QString> me = currentUserId();
    if (userId.compare(me.value_or(QString()), Qt::CaseInsensitive) == 0)
        return;
    const QString key = conversationId.toLower();
    // Each signal gives the entry a full typingLifetimeMs again, so typing ends by itself when the
    // stop signal does not arrive.
    if (typing)
        _typingUntil.insert(key, _deviceNowMs() + typingLifetimeMs);
    else
        _typingUntil.remove(key);
    _scheduleTypingExpiry();
    _notify();
}

// One timer serves all conversations and is set for the earliest expiry. At 1000 ms with expiries
// at 1500 and 4000 it waits 500, removes the first entry and then waits 2500 for the other. The
// check for an empty map must come first, as the minimum is dereferenced.
void ChatStateService::_scheduleTypingExpiry()
{
    _typingTimer.cancel();
    if (_typingUntil.isEmpty())
        return;
    const qint64 earliest = *std::min_element(_typingUntil.cbegin(), _typingUntil.cend());
    // An entry that is already overdue would give a negative wait, so the timer then fires with a
    // wait of 0.
    const qint64 wait = std::max<qint64>(0, earliest - _deviceNowMs());
    _typingTimer = _scheduler.once(wait, [this] {
        const qint64 now = _deviceNowMs();
        // An entry that ends exactly now is removed, which agrees with isCounterpartTyping, where
        // the expiry must lie after now.
        _typingUntil.removeIf([now](const QHash<QString, qint64>::iterator it) { return it.value() <= now; });
        _notify();
        _scheduleTypingExpiry();
    });
}

void ChatStateService::applyPresence(const QString &userId, bool online, std::optional<core::Instant> lastSeenAt)
{
    const std::optional<QString> me = currentUserId();
    if (userId.compare(me.value_or(QString()), Qt::CaseInsensitive) == 0)
        return;
    bool matched = false;
    for (ChatConversation &conversation : _conversations) {
        // The loop goes on after a match, because several conversations may have the same
        // counterpart.
        if (!_sameId(conversation.counterpartUserId(), userId))
            continue;
        matched = true;
        ChatConversation::Changes presence;
        // Coming online clears the last-seen time. Going offline without a time keeps whatever was
        // stored.
        presence.counterpartOnline = online;
        if (online)
            presence.clearLastSeen = true;
        else if (lastSeenAt)
            presence.counterpartLastSeenAt = lastSeenAt;
        conversation = conversation.copyWith(presence);
    }
    if (matched)
        _notify();
}

core::Task<> ChatStateService::resyncConversation(QString conversationId)
{
    const core::AliveToken::Guard alive = _alive.guard();
    try {
        // Only what came after the newest confirmed message is requested; a thread without one is
        // read without a bound. Failures are swallowed, so while polling runs the next tick simply
        // tries again.
        const std::optional<ChatMsg> newest = _newestWithServerId(conversationId);
        std::optional<QString> after;
        if (newest)
            after = newest->serverId();
        const std::optional<QString> before;
        const QList<ChatMsg> page = co_await _api.getMessages(conversationId, before, after);
        if (!alive)
            co_return;
        for (const ChatMsg &message : page)
            _upsertMessage(message);
        _notify();
    } catch (...) {
        ignoreChatError(std::current_exception());
    }
}

core::Task<> ChatStateService::resyncLoaded()
{
    const core::AliveToken::Guard alive = _alive.guard();
    // A copy of the keys, because threads may be added or cleared while the requests in the loop
    // are awaited.
    const QStringList loaded = _messages.keys();
    for (const QString &conversationId : loaded) {
        const std::optional<ChatMsg> newest = _newestWithServerId(conversationId);
        if (!newest)
            continue;
        // Each thread has its own try block, so a failed read does not keep the remaining threads
        // or the inbox from being refreshed.
        try {
            const std::optional<QString> before;
            const std::optional<QString> after = newest->serverId();
            const QList<ChatMsg> page = co_await _api.getMessages(conversationId, before, after);
            if (!alive)
                co_return;
            for (const ChatMsg &message : page)
                _upsertMessage(message);
            if (!page.isEmpty())
                _notify();
        } catch (...) {
            ignoreChatError(std::current_exception());
        }
        // Checked again because a request that ended in an exception skips the check inside the
        // try block.
        if (!alive)
            co_return;
    }
    co_await refreshInbox();
}

// ---- Polling while the hub is away -----------------------------------------------------

void ChatStateService::_syncPoll()
{
    const bool wanted = _visibleConversationId && !_visibleConversationId->isEmpty() && !_hubConnected;
    if (!wanted) {
        _pollTimer.cancel();
        return;
    }
    // A running timer is left as it is, so repeated calls do not push the next poll back.
    if (_pollTimer.isActive())
        return;
    _pollTimer = _scheduler.every(pollPeriodMs, [this] {
        // The conversation is read from the member at each tick, so switching to another one needs
        // no new timer.
        if (!_visibleConversationId || _visibleConversationId->isEmpty() || _hubConnected)
            return;
        core::spawn(resyncConversation(*_visibleConversationId), "ChatStateService.resyncConversation");
    });
}

// ---- Clearing -----------------------------------------------------------------------------

void ChatStateService::clear()
{
    _conversations.clear();
    _messages.clear();
    _noOlder.clear();
    _counterpartLastRead.clear();
    _typingUntil.clear();
    _typingTimer.cancel();
    _pollTimer.cancel();
    // With nothing visible, a read mark still waiting in _readTimer ends at the first check in
    // _markRead.
    _visibleConversationId.reset();
    _inboxError.reset();
    _inboxFailure = nullptr;
    // Set directly, not through setHubConnected, which would announce the change separately; the
    // polling is already cancelled above.
    _hubConnected = false;
    _notify();
}

// ---- Merging --------------------------------------------------------------------------------

int ChatStateService::_indexOfConversation(const QString &id) const
{
    // Returns -1 when no id matches. The index holds only until the list changes, so it has to be
    // looked up again after a wait.
    for (qsizetype i = 0; i < _conversations.size(); ++i) {
        if (_sameId(_conversations[i].id(), id))
            return int(i);
    }
    return -1;
}

// Tries the exact key first and then scans all keys ignoring case, since ids from different
// sources may differ in it. The pointer leads into _messages and must not be kept across a
// co_await; null means that no thread is stored.
ChatThreadMessages *ChatStateService::_listOf(const QString &conversationId)
{
    const auto exact = _messages.find(conversationId);
    if (exact != _messages.end())
        return &exact.value();
    for (auto it = _messages.begin(); it != _messages.end(); ++it) {
        if (_sameId(it.key(), conversationId))
            return &it.value();
    }
    return nullptr;
}

const ChatThreadMessages *ChatStateService::_listOf(const QString &conversationId) const
{
    // The cast lets both overloads share one lookup, which must therefore stay free of changes to
    // the threads.
    return const_cast<ChatStateService *>(this)->_listOf(conversationId);
}

void ChatStateService::_storeConversation(const ChatConversation &conversation)
{
    const int index = _indexOfConversation(conversation.id());
    if (index >= 0)
        _conversations[index] = conversation;
    else
        _conversations.append(conversation);
}

void ChatStateService::_upsertMessage(const ChatMsg &message, const std::optional<QString> &keepId)
{
    ChatThreadMessages *list = _listOf(message.conversationId());
    if (!list)
        list = &_messages.insert(message.conversationId(), ChatThreadMessages()).value();

    bool seen = message.seen();
    const auto lastRead = _counterpartLastRead.constFind(message.conversationId().toLower());
    // A confirmed message that arrives after the read event, for instance on an older page, still
    // becomes seen here. One without a server id cannot have been read yet.
    if (lastRead != _counterpartLastRead.constEnd() && message.hasServerId())
        seen = seen || _isAtOrBeforeCounterpartRead(*list, message, *lastRead);
    ChatMsg::Changes seenChange;
    seenChange.seen = seen;
    const ChatMsg incoming = message.copyWith(seenChange);

    // The first stored message, in arrival order, that this one stands for.
    const qsizetype match = list->findMatch(incoming, keepId);
    if (match < 0) {
        list->append(incoming);
        return;
    }
    const ChatMsg &stored = list->at(match);
    ChatMsg::Changes merge;
    // The entry keeps its local id and, once seen, stays seen. A copy with a server id also ends
    // sending and failed; one without keeps its own flags, which is how send marks a failure. For
    // example, entry "c1" in sending state that meets the server's copy "s9" remains "c1", now
    // with server id "s9" and sending off.
    merge.id = stored.id();
    merge.seen = incoming.seen() || stored.seen();
    if (incoming.hasServerId()) {
        merge.sending = false;
        merge.failed = false;
    }
    list->replace(match, incoming.copyWith(merge));
}

bool ChatStateService::_isAtOrBeforeCounterpartRead(const ChatThreadMessages &list, const ChatMsg &message,
                                                    const QString &lastReadId) const
{
    // The direct match settles the case where the read message itself is arriving and is not in
    // the list yet.
    if (_sameId(message.serverId(), lastReadId))
        return true;
    // If the read message is not stored there is no time to compare with, so the answer is no.
    const qsizetype anchor = list.firstWithServerId(lastReadId);
    return anchor >= 0 && message.creationTime() <= list.at(anchor).creationTime();
}

void ChatStateService::_touchPreview(const ChatMsg &message)
{
    const int index = _indexOfConversation(message.conversationId());
    if (index < 0)
        return;
    const ChatConversation &conversation = _conversations[index];
    ChatConversation::Changes preview;
    preview.lastMessagePreview = message.text();
    preview.lastMessageAt = message.creationTime();
    // The condition covers both tests before the question mark: a count of 2 becomes 0 when the
    // conversation is on screen or the message is the user's own, and 3 otherwise.
    preview.unreadCount =
        _isVisible(conversation.id()) || _isOwn(message) ? 0 : conversation.unreadCount() + 1;
    _conversations[index] = conversation.copyWith(preview);
}

bool ChatStateService::_isOwn(const ChatMsg &message) const
{
    return _sameId(message.senderUserId(), currentUserId());
}

bool ChatStateService::_isVisible(const QString &conversationId) const
{
    return _sameId(conversationId, _visibleConversationId);
}

std::optional<ChatMsg> ChatStateService::_newestWithServerId(const QString &conversationId) const
{
    const ChatThreadMessages *list = _listOf(conversationId);
    return list ? list->newestWithServerId() : std::nullopt;
}

std::optional<ChatMsg> ChatStateService::_oldestWithServerId(const QString &conversationId) const
{
    const ChatThreadMessages *list = _listOf(conversationId);
    return list ? list->oldestWithServerId() : std::nullopt;
}

qint64 ChatStateService::_deviceNowMs() const
{
    // Typing expiry runs on the monotonic clock, so setting the device's time neither prolongs nor
    // cuts it short. Message times come from the UTC clock instead, and the two must not be mixed.
    return _clock.monotonicMs();
}
