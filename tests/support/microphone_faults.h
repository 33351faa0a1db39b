#pragma once

// The microphone going away, for the suites that record from the tests' own
// sound server for faults (started for them alone, so that suspending or
// killing it disturbs no other suite; see tests/CMakeLists.txt), and a watch
// on the event loop, to show that the window keeps answering meanwhile.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace testing_support {

// The default microphone of the faults sound server ("tests_mic").
struct MicrophoneFaults {
    // Whether this suite runs with the faults sound server.
    static bool available();
    // The source stays, but delivers nothing (as when the system suspends it).
    static bool suspend();
    static bool wake();
    // The whole sound server goes, and comes back with its microphone.
    static bool killServer();
    static bool startServer();
    // Waits until the sound server of PULSE_SERVER (this suite's, faults or
    // not) delivers audio from its default microphone: a tenth of a second
    // read by a recording client of its own, within `timeoutMs`. A capture
    // opened afterwards meets a microphone that runs, however busy the
    // machine, instead of racing the server's start or wake.
    static bool waitUntilHeard(int timeoutMs = 30'000);
};

// Measures the longest time between two turns of the event loop: a 10 ms
// timer that a blocked loop cannot serve.
class EventLoopWatch : public QObject
{
public:
    EventLoopWatch();
    // Forgets what was seen so far.
    void restart();
    qint64 longestGapMs() const;

private:
    QTimer _timer;
    QElapsedTimer _sinceLastTurn;
    qint64 _longestGapMs = 0;
};

} // namespace testing_support
