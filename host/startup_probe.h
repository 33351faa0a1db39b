#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

// With HALVORA_BENCH_STARTUP=1 the program reports when its first frame was
// painted ("first-frame-epoch-ms <ms since the epoch>", and the processor
// time spent until then, "first-frame-cpu-us <µs>") and, one second later,
// how much memory it holds while idle ("idle-rss-kb <kB>"), then quits. It
// does nothing otherwise. It needs nothing but Qt, so the start-up benchmark's
// bare window reports through the very same code.
//
// markMainEntry(), called first in main(), notes what the system's loader and
// the static initialisers of every library cost before main() starts
// ("main-entry-cpu-us", "main-entry-rss-kb", printed with the first frame).
class StartupProbe : public QObject
{
    Q_OBJECT

public:
    explicit StartupProbe(QWidget &window);

    static bool enabled();
    static void markMainEntry();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frameDone();

    QWidget &_window;
    bool _painted = false;
    qint64 _paintedAtMs = 0;
    qint64 _cpuAtPaintUs = 0;
    QTimer _idleTimer;
};
