#pragma once

#include "app_export.h"
#include "core/async.h"

// The chat session of the signed-in user: hub connection, inbox and push
// registration. The session service starts it after sign-in and stops it at
// sign-out; it is looked up only when the locator has it.
class APP_EXPORT ChatSessionService
{
public:
    virtual ~ChatSessionService();

    // Connects the chat hub, loads the inbox and registers the push device.
    virtual core::Task<> start() = 0;
    // Disconnects the chat hub and clears the chat state.
    virtual core::Task<> stop() = 0;
};
