#include "core/session_scope.h"

namespace core {

SessionScope::SessionScope() : _current(HttpCancelToken::create()) {}

void SessionScope::end()
{
    _current->cancel();
}

void SessionScope::begin()
{
    // The old token is cancelled before the new one is in place: a request
    // that fails because of it and is sent again at once belongs to nobody.
    const std::shared_ptr<HttpCancelToken> old = _current;
    old->cancel();
    _current = HttpCancelToken::create();
}

} // namespace core
