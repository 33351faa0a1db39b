/*
 * Keeps the state of one conversation and turns the shared store's messages into the list that the
 * layouts draw. initialise() opens the conversation; after that each store change arrives in
 * _onState(), which takes the stored conversation again and syncs the display list, by the changed
 * messages alone where possible and as a whole otherwise. Sending, retrying and loading older
 * messages go through the store and end in the same sync. Typing goes to the realtime service and
 * drafts to the draft store. Coroutines test an alive guard before they sync, and dispose() gives
 * back what was joined, marked visible or connected.
 */
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"

#include "core/clock.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_draft_store.h"
#include "services/chat/chat_realtime_service.h"
#include "services/chat/chat_state_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/auth_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"

#include <QRegularExpression>

using models::ChatConversation;
using models::ChatMsg;

namespace {

const QString kLoadFailed = QStringLiteral("No se pudo cargar el chat.");
constexpr qint64 kTypingRefreshMs = 2000;

// Drops the page's result, so that a navigation can be spawned as a task without a value.
core::Task<> awaitPage(core::Task<QVariant> page)
{
    co_await std::move(page);
}

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

ChatThreadViewModel::ChatThreadViewModel(std::optional<QString> reservationId, std::optional<QString> conversationId,
                                         QObject *parent)
    : core::BaseViewModel(parent),
      _reservationId(std::move(reservationId)),
      _conversationId(std::move(conversationId)),
      _chatController(new ChatMessageController(this)),
      _store(core::locator().get<ChatStateService>()),
      _hub(core::locator().get<ChatRealtimeService>())
{
    // The service is looked up at each call, not once here, so a change of session is seen.
    // Without a registered AuthService the session does not count as a patient's.
    _isPatientSession = [] {
        return core::locator().isRegistered<AuthService>() && core::locator().get<AuthService>().isPatientSession();
    };
}

ChatThreadViewModel::~ChatThreadViewModel()
{
    // The owner normally disposes first; this covers a view model destroyed without that, and the
    // test keeps the clean-up from running twice.
    if (!isDisposed())
        dispose();
}

core::Instant ChatThreadViewModel::_now() const
{
    return ClinicTime::nowUtc();
}

// ---- Opening --------------------------------------------------------------------------------

core::Task<> ChatThreadViewModel::initialise()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // retry() runs this method again, so the store is connected only the first time; a second
    // connection would run _onState() twice for each change.
    if (!_listening) {
        _storeConnection = connect(&_store, &ChatStateService::changed, this, &ChatThreadViewModel::_onState);
        _listening = true;
    }
    _loadError.reset();
    // The last failure stays counted until this load is answered: one that
    // fails again says that it tried, and when.
    setBusy(true);
    // Kept as the page's failed load too: a thread that could not open for
    // want of a connection opens by itself once the server answers.
    std::exception_ptr failure;
    try {
        // The reservation wins when both ids are given; the conversation id is used only when the
        // reservation id is absent or empty.
        if (nonEmpty(_reservationId)) {
            const ChatConversation opened = co_await _store.openReservation(*_reservationId);
            if (!alive)
                co_return;
            _conversation = opened;
        } else if (nonEmpty(_conversationId)) {
            const std::optional<ChatConversation> opened = co_await _store.openConversation(*_conversationId);
            if (!alive)
                co_return;
            // When a reload finds nothing but an earlier opening succeeded, the conversation
            // already held stays and no failure is recorded.
            if (opened) {
                _conversation = opened;
            } else if (!_conversation) {
                // Not in the inbox: either the inbox could not be read (its
                // failure is this thread's), or it holds no such conversation.
                failure = _store.inboxFailure();
            }
        }
        // Also reached when neither id was given. A failure is made up here if the store had none,
        // so that the page always has one to show beside the text.
        if (!_conversation) {
            _loadError = kLoadFailed;
            if (!failure)
                failure = std::make_exception_ptr(ChatApiException(kLoadFailed, std::nullopt, std::nullopt));
        } else {
            _store.setVisibleConversation(_conversation->id());
        }
        _syncMessages();
    } catch (const ChatApiException &error) {
        if (!alive)
            co_return;
        // A 403 shows the general text instead of the exception's own message; other chat failures
        // show theirs.
        _loadError = error.statusCode() == 403 ? kLoadFailed : error.message();
        failure = std::current_exception();
    } catch (...) {
        if (!alive)
            co_return;
        _loadError = kLoadFailed;
        failure = std::current_exception();
        ignoreChatError(failure);
    }
    // A cancelled load is not kept as the page's failed load, though the text in _loadError stays
    // set.
    if (failure && !core::isCancelledFailure(failure))
        setErrorFor(pageLoadKey(), failure);
    else
        clearErrorFor(pageLoadKey());
    setBusy(false);
    // Joins and sends the waiting texts only after an opening without error. After a failed one
    // they stay in _unsent until a retry succeeds.
    if (_conversation && !_loadError) {
        core::spawn(_hub.joinConversation(_conversation->id()), "ChatRealtimeService.joinConversation");
        if (!_unsent.isEmpty())
            core::spawn(_sendUnsent(), "ChatThreadViewModel.sendUnsent");
    }
}

bool ChatThreadViewModel::pageContentKnown() const
{
    // Once set, the conversation is replaced but not cleared, so this stays true through later
    // failed reloads.
    return _conversation.has_value();
}

const std::optional<ChatConversation> &ChatThreadViewModel::shownConversation() const
{
    // The method returns a reference, so the empty case needs an object that outlives the call.
    static const std::optional<ChatConversation> none;
    return failureStandsAlone() ? none : _conversation;
}

core::Task<> ChatThreadViewModel::retry()
{
    co_await initialise();
}

core::Task<> ChatThreadViewModel::loadOlder()
{
    // One request at a time: calls made while one is running are ignored.
    if (!_conversation || _loadingOlder)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    _loadingOlder = true;
    try {
        const QString id = _conversation->id();
        co_await _store.loadOlder(id);
        if (!alive)
            co_return;
        _syncMessages();
    } catch (...) {
        // A failure leaves the list as it is. The flag is still lowered below, so the next call
        // can try again.
        ignoreChatError(std::current_exception());
    }
    if (alive)
        _loadingOlder = false;
}

// ---- The display list ------------------------------------------------------------------

ChatDisplayMessage ChatThreadViewModel::_toUi(const ChatMsg &message)
{
    ChatDisplayMessage out;
    out.id = message.id();
    // System messages and those without a sender id share one author id, which resolveUser() turns
    // into a name.
    out.authorId = message.isSystem() || !nonEmpty(message.senderUserId()) ? ChatDisplayMessage::systemAuthor
                                                                             : *message.senderUserId();
    const core::CivilDateTime wall = ClinicTime::wall(message.creationTime());
    out.createdAt = wall;
    // A message still sending or failed gets no sent time, only its creation time.
    if (!message.sending() && !message.failed())
        out.sentAt = wall;
    if (message.seen())
        out.seenAt = wall;
    // The order decides when several flags are set: failed wins over sending, and sending over
    // seen.
    if (message.failed())
        out.status = ChatDeliveryStatus::failed;
    else if (message.sending())
        out.status = ChatDeliveryStatus::sending;
    else if (message.seen())
        out.status = ChatDeliveryStatus::seen;
    else
        out.status = ChatDeliveryStatus::sent;
    out.text = message.text();
    out.failed = message.failed();
    out.clientMessageId = message.clientMessageId();
    return out;
}

namespace {

// Decides whether a cached display message can be used again. It compares the fields that _toUi()
// reads, so a field newly read there must be added here too, or changes to it would leave an old
// bubble on screen.
bool sameRecord(const ChatMsg &a, const ChatMsg &b)
{
    const ChatMsg::Fields &x = a.fields();
    const ChatMsg::Fields &y = b.fields();
    return x.creationTime == y.creationTime && x.sending == y.sending && x.failed == y.failed && x.seen == y.seen
           && x.isSystem == y.isSystem && x.id == y.id && x.senderUserId == y.senderUserId
           && x.clientMessageId == y.clientMessageId && x.text == y.text;
}

} // namespace

// Converts a message only when its id is new or its record changed. The reference points into the
// hash, so use it before the next call, which may insert and move the entries.
const ChatDisplayMessage &ChatThreadViewModel::_displayOf(const ChatMsg &message)
{
    auto cached = _converted.find(message.id());
    if (cached == _converted.end())
        cached = _converted.insert(message.id(), {message, _toUi(message)});
    else if (!sameRecord(cached->source, message))
        *cached = {message, _toUi(message)};
    return cached->display;
}

// Brings the display list in line with the store by the cheapest way that is right: nothing when
// the revision is the same, the changed messages when the store can name them, and otherwise the
// whole list. Epoch and revision are noted afterwards as the starting point of the next sync.
void ChatThreadViewModel::_syncMessages()
{
    if (!_conversation || isDisposed())
        return;
    const ChatThreadMessages *thread = _store.threadOf(_conversation->id());
    // The store tells which messages changed since the last sync as long as
    // its list kept its places (same epoch) and the display list was filled.
    if (thread && thread->epoch() == _syncedEpoch && !_chatController->isEmpty()) {
        // _syncChanges() returns false without having touched the list, so falling through to the
        // whole sync is sound.
        if (thread->revision() == _syncedRevision || _syncChanges(*thread)) {
            _syncedRevision = thread->revision();
            return;
        }
    }
    _syncAll(thread);
    _syncedEpoch = thread ? thread->epoch() : 0;
    _syncedRevision = thread ? thread->revision() : 0;
}

void ChatThreadViewModel::_syncAll(const ChatThreadMessages *thread)
{
    const QList<ChatMsg> messages = thread ? thread->byTime() : QList<ChatMsg>();
    QList<ChatDisplayMessage> target;
    target.reserve(messages.size());
    // The cache is built anew from the messages present, which drops the entries of those that are
    // gone.
    QHash<QString, Converted> converted;
    converted.reserve(messages.size());
    for (const ChatMsg &message : messages) {
        const auto cached = _converted.constFind(message.id());
        if (cached != _converted.constEnd() && sameRecord(cached->source, message)) {
            target.append(cached->display);
            converted.insert(message.id(), *cached);
        } else {
            ChatDisplayMessage display = _toUi(message);
            target.append(display);
            converted.insert(message.id(), {message, display});
        }
    }
    _converted = std::move(converted);

    ChatMessageController &controller = *_chatController;
    // An empty list is filled in one step instead of by single inserts.
    if (controller.isEmpty()) {
        if (!target.isEmpty())
            controller.replaceAll(target);
        return;
    }
    QSet<QString> targetIds;
    targetIds.reserve(target.size());
    for (const ChatDisplayMessage &message : target)
        targetIds.insert(message.id);
    // Runs from the end, so a removal does not shift the entries still to be checked.
    for (int i = controller.size() - 1; i >= 0; --i) {
        if (!targetIds.contains(controller.at(i).id))
            controller.remove(i);
    }
    // Updates first, at the places the entries have now; then the new entries
    // at their index in the target, in rising order, each at the end when the
    // list is shorter. A later target entry with the id of one still to be
    // inserted stands for it, as it would once that one was in the list.
    struct Pending {
        int index;
        ChatDisplayMessage message;
    };
    QList<Pending> inserts;
    // Maps an id to its place in inserts, so that a repeated id replaces the waiting entry instead
    // of adding a second.
    QHash<QString, qsizetype> pending;
    for (int j = 0; j < target.size(); ++j) {
        const ChatDisplayMessage &wanted = target[j];
        const int found = controller.indexOf(wanted.id);
        if (found >= 0) {
            // Equal entries are left alone, so the controller gets updates only for messages that
            // look different.
            if (!(controller.at(found) == wanted))
                controller.update(found, wanted);
        } else if (const auto scheduled = pending.constFind(wanted.id); scheduled != pending.constEnd()) {
            inserts[*scheduled].message = wanted;
        } else {
            pending.insert(wanted.id, inserts.size());
            inserts.append({j, wanted});
        }
    }
    // With A and C in the list and A, B, C, D as the target, B goes in at 1 and gives A, B, C;
    // then D goes in at 3. In falling order D would be capped to 2 and B would still follow at 1,
    // which works only by luck of the cap.
    for (Pending &insert : inserts)
        controller.insert(std::min(insert.index, controller.size()), std::move(insert.message));
}

bool ChatThreadViewModel::_syncChanges(const ChatThreadMessages &thread)
{
    // Nothing was removed since the last sync, so the list already holds every
    // message that was there then, and only the stamped ones can differ: each
    // is updated in place or, when new, inserted where a whole sync would put
    // it (its index by time, in rising order).
    struct Change {
        qsizetype timeIndex;
        qsizetype position;
        int controllerIndex;
    };
    const std::optional<QList<qsizetype>> changed = thread.changedSince(_syncedRevision);
    // No answer means that the store cannot tell what changed since that revision, so the caller
    // syncs everything.
    if (!changed)
        return false;
    // Everything is gathered and checked before the first edit, so a return of false leaves the
    // list as it was.
    QList<Change> changes;
    for (const qsizetype position : *changed) {
        const ChatMsg &message = thread.at(position);
        // A local id shared by several messages leaves the list one entry for
        // them; only the whole sync settles which.
        if (thread.countWithId(message.id()) != 1)
            return false;
        changes.append({thread.timeIndexOf(position), position, _chatController->indexOf(message.id())});
    }
    std::sort(changes.begin(), changes.end(),
              [](const Change &a, const Change &b) { return a.timeIndex < b.timeIndex; });
    // Updates run before inserts because the controller indexes were taken before any entry moved.
    // With A and C in the list, C changed and B new between them, C is updated at 1 and then B is
    // inserted at 1; the other way round, index 1 would already be B.
    ChatMessageController &controller = *_chatController;
    for (const Change &change : changes) {
        if (change.controllerIndex < 0)
            continue;
        const ChatDisplayMessage &wanted = _displayOf(thread.at(change.position));
        if (!(controller.at(change.controllerIndex) == wanted))
            controller.update(change.controllerIndex, wanted);
    }
    // Sorted by time index, each new message finds the earlier ones in place, so its time index is
    // also its index in the list.
    for (const Change &change : changes) {
        if (change.controllerIndex < 0)
            controller.insert(int(std::min<qsizetype>(change.timeIndex, controller.size())),
                              _displayOf(thread.at(change.position)));
    }
    return true;
}

void ChatThreadViewModel::_onState()
{
    if (isDisposed())
        return;
    // The store's copy replaces the one held here when there is one; otherwise the last known
    // stays. The list is synced before listeners are told, so what they read already matches.
    if (_conversation) {
        if (const std::optional<ChatConversation> stored = _store.conversation(_conversation->id()))
            _conversation = stored;
        _syncMessages();
    }
    notifyListeners();
}

// ---- Sending -------------------------------------------------------------------------------

core::Task<> ChatThreadViewModel::send(QString text)
{
    // Without a conversation readOnly() is false, so a text sent before the opening passes this
    // test and is queued below.
    if (readOnly())
        co_return;
    // Pressed before the thread has opened (or after a failed opening), or
    // while earlier such texts are still going out: the text waits its turn
    // and goes once the conversation is there, so nothing typed is lost.
    if (!_conversation || !_unsent.isEmpty()) {
        _unsent.append(text);
        co_return;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    // The id is copied before the awaits, since _onState() may replace the conversation while they
    // are pending.
    const QString id = _conversation->id();
    co_await _setTypingAwaited(false);
    co_await _store.send(id, text);
    if (!alive)
        co_return;
    _syncMessages();
}

// The texts sent before the conversation was there, in the order they were
// sent; one at a time, as the composer would have sent them.
core::Task<> ChatThreadViewModel::_sendUnsent()
{
    // A further initialise() can spawn this while a run is still going; a second loop would send
    // the same first text twice.
    if (_sendingUnsent)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    _sendingUnsent = true;
    // The conditions are read again for each text, so the loop stops if the conversation turns
    // read-only in between.
    while (_conversation && !readOnly() && !_unsent.isEmpty()) {
        const QString text = _unsent.first();
        const QString id = _conversation->id();
        co_await _setTypingAwaited(false);
        if (!alive)
            co_return;
        co_await _store.send(id, text);
        if (!alive)
            co_return;
        // Removed only once the store's send has returned. Until then the queue is not empty, so a
        // text passed to send() meanwhile is added behind it and the order holds.
        _unsent.removeFirst();
        _syncMessages();
    }
    _sendingUnsent = false;
}

core::Task<> ChatThreadViewModel::retryMessage(QString id)
{
    if (!_conversation)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString conversationId = _conversation->id();
    co_await _store.retry(conversationId, id);
    if (!alive)
        co_return;
    _syncMessages();
}

core::Task<> ChatThreadViewModel::retryFailed()
{
    if (!_conversation)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString conversationId = _conversation->id();
    // The ids are collected before the first retry, because retrying can change the messages being
    // walked. They are then retried one after another, followed by a single sync.
    QStringList failed;
    for (const ChatMsg &message : _store.messagesOf(conversationId)) {
        if (message.failed())
            failed.append(message.id());
    }
    for (const QString &id : failed)
        co_await _store.retry(conversationId, id);
    if (!alive)
        co_return;
    _syncMessages();
}

// ---- Typing --------------------------------------------------------------------------------

namespace {

ChatDraftStore *draftStore()
{
    // The draft store is optional: without it nothing is restored or kept, and the composer works
    // as usual.
    return core::locator().isRegistered<ChatDraftStore>() ? &core::locator().get<ChatDraftStore>() : nullptr;
}

} // namespace

QString ChatThreadViewModel::takeDraft()
{
    ChatDraftStore *drafts = draftStore();
    if (!_conversation || readOnly() || !drafts)
        return {};
    // The text is remembered, so that onComposerChanged() can tell the composer being filled with
    // it from the user typing.
    _restoredDraft = drafts->draft(currentUserId(), _conversation->id());
    return _restoredDraft;
}

void ChatThreadViewModel::onComposerChanged(const QString &text)
{
    if (!_conversation)
        return;
    // A conversation that became read-only takes its unsent text with the composer.
    if (ChatDraftStore *drafts = draftStore())
        drafts->keep(currentUserId(), _conversation->id(), readOnly() ? QString() : text);
    if (readOnly())
        return;
    // Putting the draft back is not typing, so the same text is passed over. The first different
    // text ends that, and from then on even a return to the draft's words counts as typing.
    if (!_restoredDraft.isEmpty()) {
        if (text == _restoredDraft)
            return;
        _restoredDraft.clear();
    }
    if (!text.trimmed().isEmpty()) {
        // While typing goes on, the signal is sent again only after 2000 ms. Changes at 0, 500 and
        // 1900 ms send once; one at 2000 ms sends again.
        const qint64 now = _store.clock().monotonicMs();
        if (_typing && _lastTypingSentAtMs && now - *_lastTypingSentAtMs < kTypingRefreshMs)
            return;
        _setTyping(true);
    } else {
        _setTyping(false);
    }
}

void ChatThreadViewModel::_setTyping(bool value)
{
    // The caller does not wait for the hub; send() awaits the other form, so that typing has ended
    // before the message goes out.
    core::spawn(_setTypingAwaited(value), "ChatThreadViewModel._setTyping");
}

core::Task<> ChatThreadViewModel::_setTypingAwaited(bool value)
{
    if (!_conversation)
        co_return;
    // A true value is passed on each time, as a refresh, while a false one goes out only if typing
    // was on. The state changes before the await, so a call made while the hub is busy sees the
    // new value.
    if (value) {
        _typing = true;
        _lastTypingSentAtMs = _store.clock().monotonicMs();
    } else {
        if (!_typing)
            co_return;
        _typing = false;
        _lastTypingSentAtMs.reset();
    }
    const QString id = _conversation->id();
    co_await _hub.setTyping(id, value);
}

// ---- Derived state ---------------------------------------------------------------------

bool ChatThreadViewModel::readOnly() const
{
    // Judged against the present time at each call, so the answer can change without any change in
    // the store.
    return _conversation && _conversation->readOnlyAt(_now());
}

bool ChatThreadViewModel::awaitingConfirmation() const
{
    return _conversation && _conversation->awaitingAttendanceConfirmation() && !readOnly();
}

bool ChatThreadViewModel::hasFailed() const
{
    if (!_conversation)
        return false;
    const ChatThreadMessages *thread = _store.threadOf(_conversation->id());
    return thread && thread->hasFailed();
}

bool ChatThreadViewModel::counterpartTyping() const
{
    return _conversation && _store.isCounterpartTyping(_conversation->id());
}

std::optional<QString> ChatThreadViewModel::presenceLabel() const
{
    // Typing hides the presence, being online comes before the last time seen, and with none of
    // these known there is no label.
    if (!_conversation || counterpartTyping())
        return std::nullopt;
    if (_conversation->counterpartOnline())
        return QStringLiteral("en línea");
    if (_conversation->counterpartLastSeenAt())
        return date_labels::formatChatLastSeen(*_conversation->counterpartLastSeenAt());
    return std::nullopt;
}

QString ChatThreadViewModel::counterpartFirstName() const
{
    if (!_conversation)
        return QString();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = _conversation->counterpartName().trimmed().split(blanks, Qt::SkipEmptyParts);
    // Skips words that end in a dot, such as titles: "Dra. Ana Ruiz" gives "Ana". A name made only
    // of such words gives an empty string, for which the callers have other wording.
    for (const QString &word : words) {
        if (!word.endsWith(QLatin1Char('.')))
            return word;
    }
    return QString();
}

QString ChatThreadViewModel::composerHint() const
{
    const QString first = counterpartFirstName();
    // Only a viewer who is not the professional sees the name; without a usable first name the
    // general hint is shown.
    if (_conversation && !_conversation->viewerIsProfessional() && !first.isEmpty())
        return QStringLiteral("Mensaje para ") + first;
    return QStringLiteral("Escribí un mensaje");
}

QString ChatThreadViewModel::crisisNotice() const
{
    const QString first = counterpartFirstName();
    return QStringLiteral("Este chat es para coordinar turnos con ")
           + (first.isEmpty() ? QStringLiteral("tu terapeuta") : first)
           + QStringLiteral(". Si es una emergencia, llama al 911 o a tu línea de crisis local.");
}

QString ChatThreadViewModel::systemAuthorName() const
{
    if (_conversation) {
        // The place's name comes first, then the sender name of the earliest system message. Later
        // system messages are not looked at, even when that name is blank.
        const QString place = _conversation->localName().value_or(QString()).trimmed();
        if (!place.isEmpty())
            return place;
        const ChatThreadMessages *thread = _store.threadOf(_conversation->id());
        for (const ChatMsg &message : thread ? thread->byTime() : QList<ChatMsg>()) {
            if (!message.isSystem())
                continue;
            const QString name = message.senderName().value_or(QString()).trimmed();
            if (!name.isEmpty())
                return name;
            break;
        }
    }
    return QStringLiteral("Terapeuta");
}

ChatThreadViewModel::Author ChatThreadViewModel::resolveUser(const QString &id) const
{
    // Without a signed-in user currentUserId() is empty, and the second test keeps an empty id
    // from being shown as "Vos".
    if (id == currentUserId() && !id.isEmpty())
        return {id, QStringLiteral("Vos")};
    if (id == ChatDisplayMessage::systemAuthor)
        return {id, systemAuthorName()};
    if (!_conversation)
        return {id, QString()};
    const ChatThreadMessages *thread = _store.threadOf(_conversation->id());
    for (const ChatMsg &message : thread ? thread->byTime() : QList<ChatMsg>()) {
        // The first message by this sender settles the name. If it carries none, or no message
        // matches, the counterpart's name is used.
        if (message.senderUserId() == id) {
            if (message.senderName())
                return {id, *message.senderName()};
            break;
        }
    }
    return {id, _conversation->counterpartName()};
}

QString ChatThreadViewModel::currentUserId() const
{
    return _store.currentUserId().value_or(QString());
}

bool ChatThreadViewModel::isPatientSession() const
{
    return _isPatientSession && _isPatientSession();
}

// ---- The patient's appointment ---------------------------------------------------------

std::optional<models::ReservationDto> ChatThreadViewModel::reservation() const
{
    // Needs a reservation id and a registered booking service. The service's list is searched
    // before its current reservation, which counts only if its id is the same.
    if (!_conversation || _conversation->reservationId().isEmpty()
        || !core::locator().isRegistered<BookingFlowService>())
        return std::nullopt;
    const BookingFlowService &flow = core::locator().get<BookingFlowService>();
    const QString id = _conversation->reservationId();
    for (const models::ReservationDto &candidate : flow.reservations) {
        if (candidate.id() == id)
            return candidate;
    }
    if (flow.currentReservation && flow.currentReservation->id() == id)
        return flow.currentReservation;
    return std::nullopt;
}

bool ChatThreadViewModel::reservationConfirmed() const
{
    const std::optional<models::ReservationDto> booked = reservation();
    if (!booked)
        return false;
    const int status = int(booked->status());
    // Statuses 2 and 4 count as confirmed; others, like an unknown reservation, do not.
    return status == 2 || status == 4;
}

void ChatThreadViewModel::reschedule()
{
    const std::optional<models::ReservationDto> booked = reservation();
    if (!booked)
        return;
    // Needs no check for registration, since reservation() finds nothing without the service. The
    // target is set before the navigation, so it is in place when the page opens.
    BookingFlowService &flow = core::locator().get<BookingFlowService>();
    flow.rescheduleTarget = booked;
    flow.bookingAnother = false;
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToIntakeScheduleView()), "ChatThreadViewModel.reschedule");
}

void ChatThreadViewModel::selectClientTab(ClientTab tab)
{
    core::NavigationService &navigation = core::locator().get<core::NavigationService>();
    // The chat tab does nothing, as the user is already there. The others clear the navigation
    // stack, and home and profile lead to the same route.
    switch (tab) {
    case ClientTab::sessions:
        navigation.clearStackAndShow(QString::fromLatin1(Routes::clientSessionsView));
        break;
    case ClientTab::chat:
        break;
    case ClientTab::home:
    case ClientTab::profile:
        navigation.clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        break;
    }
}

// ---- Leaving -----------------------------------------------------------------------------

void ChatThreadViewModel::dispose()
{
    if (isDisposed())
        return;
    // Nothing was joined before the conversation was known, so only then is there typing to end
    // and a conversation to leave.
    if (_conversation) {
        _setTyping(false);
        core::spawn(_hub.leaveConversation(_conversation->id()), "ChatRealtimeService.leaveConversation");
    }
    // The visible mark is cleared only if it is still this conversation's, so a thread opened in
    // the meantime keeps its own.
    const std::optional<QString> mine = _conversation ? std::optional<QString>(_conversation->id()) : std::nullopt;
    if (_store.visibleConversationId() == mine)
        _store.setVisibleConversation(std::nullopt);
    if (_storeConnection)
        disconnect(_storeConnection);
    _chatController->dispose();
    core::BaseViewModel::dispose();
}
