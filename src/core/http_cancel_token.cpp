/*
 * Runs the registered callbacks once, on the first cancel, or at once when registered afterwards.
 */
#include "core/http_cancel_token.h"

#include <algorithm>

namespace core {

void HttpCancelToken::cancel()
{
    if (_cancelled)
        return;
    _cancelled = true;
    // Moved out first, so a callback that adds or removes listeners cannot disturb this loop.
    auto listeners = std::move(_listeners);
    _listeners.clear();
    for (auto &[id, fn] : listeners)
        fn();
}

int HttpCancelToken::onCancel(std::function<void()> fn)
{
    if (_cancelled) {
        fn();
        // Nothing was stored; real ids start at 0, so -1 matches no listener.
        return -1;
    }
    const int id = _nextId++;
    _listeners.emplace_back(id, std::move(fn));
    return id;
}

void HttpCancelToken::removeListener(int id)
{
    _listeners.erase(std::remove_if(_listeners.begin(), _listeners.end(), [id](const auto &l) { return l.first == id; }),
                     _listeners.end());
}

} // namespace core
