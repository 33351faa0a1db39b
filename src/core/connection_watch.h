#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/scheduler.h"

#include <QObject>

#include <functional>

namespace core {

// Tells pages when the server can be reached again. A page whose load failed
// for want of a connection asks with `awaitReturn`; from then on the server is
// probed every 2 s (one probe at a time, never an HTTP request) until a probe
// reaches it, and `returned` is emitted once. Nobody waiting, nothing probed.
class APP_EXPORT ConnectionWatch : public QObject
{
    Q_OBJECT

public:
    // Answers whether the server can be reached now.
    using Probe = std::function<Task<bool>()>;

    static constexpr qint64 probeIntervalMs = 2000;

    ConnectionWatch(Probe probe, Scheduler &scheduler, QObject *parent = nullptr);
    ~ConnectionWatch() override;

    void awaitReturn();
    bool isWatching() const { return _timer.isActive(); }

signals:
    void returned();

private:
    void _tick();
    Task<> _probeOnce();

    Probe _probe;
    Scheduler &_scheduler;
    TimerHandle _timer;
    bool _probing = false;
    AliveToken _alive;
};

} // namespace core
