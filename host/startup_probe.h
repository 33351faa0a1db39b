#pragma once

#include "core/scheduler.h"

#include <QObject>

class QMainWindow;

// With HALVORA_BENCH_STARTUP=1 the program reports when its first frame was
// painted ("first-frame-epoch-ms <ms since the epoch>") and, one second later,
// how much memory it holds while idle ("idle-rss-kb <kB>"), then quits. It
// does nothing otherwise.
class StartupProbe : public QObject
{
    Q_OBJECT

public:
    explicit StartupProbe(QMainWindow &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frameDone();

    QMainWindow &_window;
    bool _painted = false;
    core::TimerHandle _idleTimer;
};
