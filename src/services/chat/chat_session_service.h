#pragma once

#include "app_export.h"
#include "core/async.h"

// The chat of the signed-in user: hub connection, inbox and push
// registration. Sign-in and start-up start it; sign-out stops it. It keeps
// nothing itself and finds its collaborators in the locator on every call.
class APP_EXPORT ChatSessionService
{
public:
    virtual ~ChatSessionService();

    // Connects the chat hub, loads the inbox and registers the push device, all
    // at once; when one of them failed, the first failure is raised after all
    // three have ended.
    virtual core::Task<> start();
    // Disconnects the chat hub and empties the chat store.
    virtual core::Task<> stop();
};
