#pragma once

#include "app_export.h"

#include <functional>
#include <memory>
#include <vector>

namespace core {

// Lets the owner of a request stop it: the request then fails with the kind
// "cancel". Shared between the caller and every (re-)send of the request.
class APP_EXPORT HttpCancelToken
{
public:
    static std::shared_ptr<HttpCancelToken> create() { return std::make_shared<HttpCancelToken>(); }

    void cancel();
    bool isCancelled() const { return _cancelled; }

    // Calls `fn` on cancellation (at once when already cancelled). The returned
    // id removes the listener again.
    int onCancel(std::function<void()> fn);
    void removeListener(int id);

private:
    bool _cancelled = false;
    int _nextId = 0;
    std::vector<std::pair<int, std::function<void()>>> _listeners;
};

} // namespace core
