#pragma once

// Where a test's time starts. The stand-in lays its demo practice out around
// its clock, and the program reads the hour from its own: on the machine's
// clock each hour of the week met a different practice (a session under way,
// one just ended, a day with none), and a test written at one hour checked
// what only that hour shows. So nothing in a test process starts on the
// machine's clock: every stand-in built without a clock, the running program
// and the application's fallback clock start at the test's moment (the
// default one unless the test chose another) and run on from there with the
// machine's monotonic clock, so real timers, sockets and waits still work.
// Rigs that run on virtual time (FakeScheduler) hand their own clock in.
//
//     RunningProgram program;                                  // the default moment
//     RunningProgram program(QSize(1280, 800), montevideoTime(QDate(2028, 2, 29), QTime(11, 0)));
//     ThisComputer computer(montevideoTime(...));              // and its programs
//     startAt(moment); DevServer server;                       // a bare stand-in

#include "core/clock.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTime>

namespace testing_support {

// Tuesday 15 December 2026, 11:00 in Montevideo (14:00 UTC): a working
// morning of the demo practice, with sessions earlier and later that day and
// hours left in the month. HALVORA_TEST_MOMENT (ISO-8601 with its zone)
// moves it for a whole run (scripts/at-moments.sh).
QDateTime defaultMoment();

// A wall time of the clinic's zone (America/Montevideo) as an instant.
QDateTime montevideoTime(QDate date, QTime time);

// Starts at a chosen instant and runs on with the machine's monotonic clock.
class MomentClock final : public core::Clock
{
public:
    explicit MomentClock(const QDateTime &start = defaultMoment());
    void restartAt(const QDateTime &start);
    qint64 nowUtcMicros() const override;
    qint64 monotonicMs() const override;

private:
    qint64 _startUtcMicros = 0;
    QElapsedTimer _sinceStart;
    // Never restarted: a monotonic clock does not go back with a new moment.
    QElapsedTimer _monotonic;
};

// A clock the locator may own that reads another (the test's clock outlives
// every locator).
class ClockView final : public core::Clock
{
public:
    explicit ClockView(const core::Clock &clock) : _clock(clock) {}
    qint64 nowUtcMicros() const override { return _clock.nowUtcMicros(); }
    qint64 monotonicMs() const override { return _clock.monotonicMs(); }

private:
    const core::Clock &_clock;
};

// The clock of everything in the test process that brings none of its own:
// each stand-in built without one (DevServer's default clock) and the
// application's when the locator holds none (core::appClock(), ClinicTime).
// It starts at defaultMoment() when the process loads.
MomentClock &testClock();

// Moves testClock() to `moment`, from where it runs on. Before the stand-in
// is built: its demo practice is laid out around its clock then.
void startAt(const QDateTime &moment);

} // namespace testing_support
