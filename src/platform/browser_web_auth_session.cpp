/*
 * Turns a sign-in in the external browser into one awaitable result. `open` launches the page and
 * waits on a promise, settled by the callback address, the time-out, `cancel` or a failed launch.
 * An empty result becomes `WebAuthCanceled`.
 */
#include "platform/browser_web_auth_session.h"

#include "platform/url_launcher.h"

namespace platform {

WebAuthSession::~WebAuthSession() = default;

BrowserWebAuthSession::BrowserWebAuthSession(UrlLauncher &launcher, core::Scheduler &scheduler, QObject *parent)
    : QObject(parent), _launcher(launcher), _scheduler(scheduler)
{
}

BrowserWebAuthSession::~BrowserWebAuthSession()
{
    cancel();
}

core::Task<QUrl> BrowserWebAuthSession::open(QUrl url, QString callbackScheme, qint64 timeoutMs)
{
    // One window at a time: a new sign-in ends the wait of the previous one.
    cancel();
    auto pending = std::make_shared<Pending>();
    pending->scheme = callbackScheme.toLower();
    // The timer holds the wait weakly, since the wait itself keeps the timer's handle.
    std::weak_ptr<Pending> weak = pending;
    pending->timeout = _scheduler.once(timeoutMs, [weak] {
        if (const auto p = weak.lock())
            p->result.resolve(std::nullopt);
    });
    _pending = pending;
    emit waitingChanged(true);

    if (!_launcher.openExternal(url))
        pending->result.resolve(std::nullopt);

    const core::Promise<std::optional<QUrl>> result = pending->result;
    const core::AliveToken::Guard alive = _alive.guard();
    const std::optional<QUrl> callback = co_await result.wait();
    // By now this object may be gone, or a newer `open` may have put its own wait in `_pending`;
    // only the current wait clears it and reports the end.
    if (alive && _pending == pending) {
        _pending.reset();
        emit waitingChanged(false);
    }
    if (!callback)
        throw WebAuthCanceled();
    co_return QUrl(*callback);
}

bool BrowserWebAuthSession::deliverCallback(const QUrl &url)
{
    if (!_pending || url.scheme().toLower() != _pending->scheme)
        return false;
    _pending->timeout.cancel();
    return _pending->result.resolve(url);
}

void BrowserWebAuthSession::cancel()
{
    if (!_pending)
        return;
    _pending->timeout.cancel();
    _pending->result.resolve(std::nullopt);
}

} // namespace platform
