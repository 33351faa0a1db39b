/*
 * Starting launches the hub connection, the inbox load and the push registration together and then
 * awaits them in turn, so one failure does not cut the others short.
 */
#include "services/chat/chat_session_service.h"

#include "core/service_locator.h"
#include "services/account/push_notification_service.h"
#include "services/chat/chat_realtime_service.h"
#include "services/chat/chat_state_service.h"

#include <exception>

namespace {

core::Task<> nothing()
{
    co_return;
}

// Awaits `work`, keeping its failure in `first` when none was kept before.
core::Task<> settle(core::Task<> work, std::exception_ptr *first)
{
    try {
        co_await std::move(work);
    } catch (...) {
        if (!*first)
            *first = std::current_exception();
    }
}

} // namespace

ChatSessionService::~ChatSessionService() = default;

core::Task<> ChatSessionService::start()
{
    core::ServiceLocator &locator = core::locator();
    // Started together: each task runs from here on.
    core::Task<> connect = locator.get<ChatRealtimeService>().connect();
    core::Task<> inbox = locator.get<ChatStateService>().loadInbox();
    core::Task<> push = locator.isRegistered<PushNotificationService>()
                            ? locator.get<PushNotificationService>().registerDevice()
                            : nothing();
    std::exception_ptr first;
    // The failure that is raised is the first in this await order, not in time: an inbox error
    // that came early still gives way to a connect error.
    co_await settle(std::move(connect), &first);
    co_await settle(std::move(inbox), &first);
    co_await settle(std::move(push), &first);
    if (first)
        std::rethrow_exception(first);
}

core::Task<> ChatSessionService::stop()
{
    core::ServiceLocator &locator = core::locator();
    // The hub goes first, so an event delivered while it is closing does not refill a store that
    // was already emptied.
    co_await locator.get<ChatRealtimeService>().disconnect();
    locator.get<ChatStateService>().clear();
}
