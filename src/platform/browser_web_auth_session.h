#pragma once

#include "app_export.h"
#include "core/promise.h"
#include "core/scheduler.h"
#include "platform/web_auth_session.h"

#include <QObject>

#include <memory>
#include <optional>

namespace platform {

class UrlLauncher;

// The web-authentication window as the system browser: the page opens there,
// and the address of our scheme comes back through the operating system, which
// starts a second instance with it; the single-instance channel hands it to
// `deliverCallback`. Closing a browser tab cannot be seen, so a wait ends by
// `cancel` (the waiting notice's "Cancelar") or by its time-out. The
// verifier and nonce of a hand-off never leave this process, so an address
// caught by another program is of no use to it.
class APP_EXPORT BrowserWebAuthSession : public QObject, public WebAuthSession
{
    Q_OBJECT

public:
    BrowserWebAuthSession(UrlLauncher &launcher, core::Scheduler &scheduler, QObject *parent = nullptr);
    ~BrowserWebAuthSession() override;

    core::Task<QUrl> open(QUrl url, QString callbackScheme, qint64 timeoutMs) override;

    bool isWaiting() const { return _pending != nullptr; }
    // An address of the application's scheme arrived; ignored when no wait
    // runs or when it is of another scheme. True when it ended the wait.
    bool deliverCallback(const QUrl &url);
    void cancel();

signals:
    void waitingChanged(bool waiting);

private:
    struct Pending {
        QString scheme;
        core::Promise<std::optional<QUrl>> result;
        core::TimerHandle timeout;
    };

    UrlLauncher &_launcher;
    core::Scheduler &_scheduler;
    std::shared_ptr<Pending> _pending;
    core::AliveToken _alive;
};

} // namespace platform
