/*
 * Takes the test microphone or its whole sound server away and brings it back by running outside
 * commands, whose exit status becomes each call's result. A separate recorder process tells when
 * sound data flows again, and a precise timer measures how long the event loop stalls meanwhile.
 */
#include "support/microphone_faults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QtGlobal>

namespace testing_support {

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // Also false when the program could not be started. After 20 seconds it is killed, and the
    // second wait lets it end before the QProcess is destroyed.
    if (!process.waitForFinished(20'000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString serverScript()
{
    return qEnvironmentVariable("HALVORA_SOUND_SERVER_SCRIPT");
}

QString serverDir()
{
    return qEnvironmentVariable("HALVORA_SOUND_SERVER_DIR");
}

} // namespace

// The script and directory must be non-empty, while PULSE_SERVER need only be set.
bool MicrophoneFaults::available()
{
    return !serverScript().isEmpty() && !serverDir().isEmpty() && qEnvironmentVariableIsSet("PULSE_SERVER");
}

bool MicrophoneFaults::suspend()
{
    return run(QStringLiteral("pactl"), {QStringLiteral("suspend-source"), QStringLiteral("tests_mic"),
                                         QStringLiteral("1")});
}

bool MicrophoneFaults::wake()
{
    return run(QStringLiteral("pactl"), {QStringLiteral("suspend-source"), QStringLiteral("tests_mic"),
                                         QStringLiteral("0")});
}

bool MicrophoneFaults::killServer()
{
    return run(serverScript(), {QStringLiteral("stop"), serverDir()});
}

bool MicrophoneFaults::startServer()
{
    return run(serverScript(), {QStringLiteral("start"), serverDir()});
}

// Counts bytes, not loudness, so silence from a running source is enough. A recorder that exits
// early ends the wait before the timeout.
bool MicrophoneFaults::waitUntilHeard(int timeoutMs)
{
    // 16 kHz, mono, 16-bit: 3200 bytes are a tenth of a second.
    constexpr qsizetype kHeardBytes = 3200;
    QProcess probe;
    probe.start(QStringLiteral("parec"), {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"),
                                          QStringLiteral("--latency-msec=20")});
    const QDeadlineTimer deadline(timeoutMs);
    qsizetype heard = 0;
    // The window goes on answering meanwhile.
    while (heard < kHeardBytes && !deadline.hasExpired() && probe.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        probe.waitForReadyRead(10);
        heard += probe.readAllStandardOutput().size();
    }
    // The recorder would go on until stopped, so it is killed on success too.
    probe.kill();
    probe.waitForFinished(5000);
    return heard >= kHeardBytes;
}

EventLoopWatch::EventLoopWatch()
{
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.setInterval(10);
    QObject::connect(&_timer, &QTimer::timeout, this, [this] {
        _longestGapMs = qMax(_longestGapMs, _sinceLastTurn.restart());
    });
    // Starts the elapsed timer before the first timeout reads it.
    restart();
    _timer.start();
}

void EventLoopWatch::restart()
{
    _sinceLastTurn.start();
    _longestGapMs = 0;
}

qint64 EventLoopWatch::longestGapMs() const
{
    // Includes the gap still open: with 40 ms recorded and 300 ms since the last timeout, the
    // answer is 300.
    return qMax(_longestGapMs, _sinceLastTurn.elapsed());
}

} // namespace testing_support
