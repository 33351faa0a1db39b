/*
 * Gives the inbox its list, search, selection and failure state, on top of a chat store shared
 * with the rest of the program. The list itself stays in the store; this class keeps the query,
 * the selected id and whether a load is known to have worked. Store changes arrive in `_onState`
 * and are passed on to the widgets, while `refresh` runs a load as the page's own and announces
 * success with `listLoaded`. Work after a `co_await` first checks the alive guard, because the
 * page may close meanwhile.
 */
#include "ui/views/chat/chat/chat_inbox_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/chat/chat_api_exception.h"
#include "services/chat/chat_state_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/auth_service.h"

using models::ChatConversation;

namespace {

// Drops the page's result so that the task fits `core::spawn`. The task is taken by value and so
// lives in this coroutine until the page ends.
core::Task<> awaitPage(core::Task<QVariant> page)
{
    co_await std::move(page);
}

// `needle` must already be lower case; a missing text matches nothing.
bool contains(const std::optional<QString> &text, const QString &needle)
{
    return text && text->toLower().contains(needle);
}

} // namespace

ChatInboxViewModel::ChatInboxViewModel(QObject *parent)
    : core::BaseViewModel(parent), _state(core::locator().get<ChatStateService>())
{
    _isPatientSession = [] {
        return core::locator().isRegistered<AuthService>() && core::locator().get<AuthService>().isPatientSession();
    };
    _stateConnection = connect(&_state, &ChatStateService::changed, this, &ChatInboxViewModel::_onState);
    // A list the store holds with no failure of its last load came from one
    // that worked (the chat session loads it at sign-in).
    _storeWasLoading = _state.loadingInbox();
    // A load still running proves nothing yet, and an empty store may never have been loaded, so
    // neither counts as a list that is known.
    _storeListLoaded = !_storeWasLoading && !_state.inboxError() && !_state.conversations().isEmpty();
}

ChatInboxViewModel::~ChatInboxViewModel()
{
    if (!isDisposed())
        dispose();
}

// Detects the end of a load by comparing with the previous state: loading before, not loading now
// and no error means the list was read, whoever asked for it. `_storeWasLoading` must be updated
// after that test.
void ChatInboxViewModel::_onState()
{
    if (isDisposed())
        return;
    const bool loading = _state.loadingInbox();
    if (_storeWasLoading && !loading && !_state.inboxError())
        _storeListLoaded = true;
    _storeWasLoading = loading;
    notifyListeners();
}

// Loads first and only then considers creating a patient's conversation, which depends on knowing
// that the inbox is truly empty.
core::Task<> ChatInboxViewModel::initialise()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await refresh();
    if (!alive)
        co_return;
    // An inbox that could not be read is not an empty one: nothing is created from it.
    if (pageLoadFailed())
        co_return;
    co_await _ensurePatientConversation();
}

core::Task<> ChatInboxViewModel::ensureLoaded()
{
    if (_state.conversations().isEmpty() && !_state.loadingInbox())
        co_await refresh();
}

core::Task<> ChatInboxViewModel::refresh()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await runBusy(pageLoadKey(), _loadList());
    // Success is read from `pageLoadFailed`, and the guard comes first because this object may be
    // gone after the wait.
    if (alive && !pageLoadFailed())
        emit listLoaded();
}

// The store keeps its list and reports a failure by its error; for the page
// the failure is its load's, with the request's own failure within it (so a
// load that never reached the server runs again once it can).
core::Task<> ChatInboxViewModel::_loadList()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _state.loadInbox();
    if (!alive)
        co_return;
    // The original exception is preferred, as it keeps its type; the error text alone is wrapped
    // only when there is none.
    if (const std::exception_ptr failed = _state.inboxFailure())
        std::rethrow_exception(failed);
    if (_state.inboxError())
        throw ChatApiException(*_state.inboxError(), std::nullopt, std::nullopt);
}

// A list loaded by someone else through the store counts as content too, so a later failure here
// does not hide it.
bool ChatInboxViewModel::pageContentKnown() const
{
    return core::BaseViewModel::pageContentKnown() || _storeListLoaded;
}

// Opens the conversation of a patient's reservation when the inbox is empty: the current
// reservation if there is one, otherwise the last in the list. Without a reservation or its id
// nothing happens.
core::Task<> ChatInboxViewModel::_ensurePatientConversation()
{
    if (!isPatientSession() || !conversations().isEmpty() || !core::locator().isRegistered<BookingFlowService>())
        co_return;
    const BookingFlowService &flow = core::locator().get<BookingFlowService>();
    std::optional<models::ReservationDto> reservation = flow.currentReservation;
    if (!reservation && !flow.reservations.isEmpty())
        reservation = flow.reservations.last();
    if (!reservation || reservation->id().isEmpty())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        const QString id = reservation->id();
        co_await _state.openReservation(id);
        if (alive)
            notifyListeners();
    } catch (...) {
        // The inbox stays empty; nothing to tell the patient.
    }
}

// Filters a copy of the store's list and keeps its order. The query is trimmed and lowered, so "
// Ana " becomes "ana" and also finds "Mariana"; one made of spaces returns the full list.
QList<ChatConversation> ChatInboxViewModel::conversations() const
{
    const QList<ChatConversation> all = _state.conversations();
    const QString needle = _query.trimmed().toLower();
    if (needle.isEmpty())
        return all;
    QList<ChatConversation> out;
    for (const ChatConversation &c : all) {
        if (c.listTitle().toLower().contains(needle) || c.counterpartName().toLower().contains(needle)
            || contains(c.localName(), needle) || contains(c.serviceName(), needle)
            || contains(c.lastMessagePreview(), needle))
            out.append(c);
    }
    return out;
}

bool ChatInboxViewModel::isPatientSession() const
{
    return _isPatientSession && _isPatientSession();
}

bool ChatInboxViewModel::loadingInbox() const
{
    return _state.loadingInbox() || busy(pageLoadKey());
}

// True when there is a failure and no list to show. The second test covers a load that failed in
// the store without being this page's; it looks at the store's unfiltered list, so a search
// without matches is not taken for a failure.
bool ChatInboxViewModel::listUnknown() const
{
    if (failureStandsAlone())
        return true;
    return !loadingInbox() && !pageLoadFailed() && _state.inboxError().has_value()
           && _state.conversations().isEmpty();
}

// The unknown list is tested first, because a failed load can satisfy both conditions and the two
// texts differ.
std::optional<QString> ChatInboxViewModel::failureText() const
{
    if (listUnknown())
        return QStringLiteral("No se pudo cargar el chat.");
    if (pageLoadFailed())
        return QStringLiteral("No se pudo actualizar el chat.");
    return std::nullopt;
}

std::exception_ptr ChatInboxViewModel::failure() const
{
    // The page's own failure wins over the store's, matching the text given by `failureText`.
    if (pageLoadFailed())
        return exceptionFor(pageLoadKey());
    return listUnknown() ? _state.inboxFailure() : nullptr;
}

std::optional<ChatConversation> ChatInboxViewModel::selectedConversation() const
{
    // Nothing is chosen from a list that could not be read.
    if (listUnknown())
        return std::nullopt;
    if (!_selectedId) {
        // Until a patient picks one, the selection follows the latest conversation and can change
        // when the store does; a professional starts with none.
        if (isPatientSession())
            return _state.latestConversation();
        return std::nullopt;
    }
    return _state.conversation(*_selectedId);
}

void ChatInboxViewModel::select(const ChatConversation &conversation)
{
    const std::optional<ChatConversation> current = selectedConversation();
    // Choosing what is already shown sends no notification. For a patient on the default
    // conversation, `_selectedId` therefore stays unset.
    if (current && current->id() == conversation.id())
        return;
    _selectedId = conversation.id();
    notifyListeners();
}

void ChatInboxViewModel::open(const ChatConversation &conversation)
{
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToChatThreadView(std::nullopt, conversation.id())),
                "ChatInboxViewModel.open");
}

void ChatInboxViewModel::openInstead(const ChatConversation &conversation, const std::optional<QString> &shownId)
{
    if (shownId && conversation.id() == *shownId)
        return;
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.replaceWithChatThreadView(conversation.id())), "ChatInboxViewModel.openInstead");
}

void ChatInboxViewModel::setQuery(const QString &query)
{
    _query = query;
    notifyListeners();
}

void ChatInboxViewModel::onClientTabSelected(ClientTab tab)
{
    core::NavigationService &navigation = core::locator().get<core::NavigationService>();
    switch (tab) {
    // Home and profile lead to the same view; the chat tab does nothing, as this is already the
    // chat.
    case ClientTab::home:
    case ClientTab::profile:
        navigation.clearStackAndShow(QString::fromLatin1(Routes::clientHomeView));
        break;
    case ClientTab::sessions:
        navigation.clearStackAndShow(QString::fromLatin1(Routes::clientSessionsView));
        break;
    case ClientTab::chat:
        break;
    }
}

// Can be called twice: the owner may dispose early and the destructor checks again. The store
// outlives this page, so its signal is cut before the base class is disposed.
void ChatInboxViewModel::dispose()
{
    if (isDisposed())
        return;
    if (_stateConnection)
        disconnect(_stateConnection);
    core::BaseViewModel::dispose();
}
