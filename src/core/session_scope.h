#pragma once

#include "app_export.h"
#include "core/http_cancel_token.h"

#include <memory>

namespace core {

// The account session that requests and hub connections belong to. Each
// request takes the token of the session at work when it is sent (a hub
// connection when it starts); ending the session cancels that token, so every
// request still on the wire fails with the kind "cancel", an answer that
// arrives for it anyway is dropped, and a hub connection of that session
// closes and delivers nothing more. Between the end of one session and the
// beginning of the next, requests fail at once the same way.
class APP_EXPORT SessionScope
{
public:
    SessionScope();

    // The token new requests and connections take now.
    std::shared_ptr<HttpCancelToken> current() const { return _current; }
    bool isOpen() const { return !_current->isCancelled(); }

    // The session at work ends: what it sent is cancelled, and so is whatever
    // is sent until `begin`.
    void end();
    // A new period of work begins (a signed-in account, or the sign-in page
    // after a sign-out); the period before it ends first when still open.
    void begin();

private:
    std::shared_ptr<HttpCancelToken> _current;
};

} // namespace core
