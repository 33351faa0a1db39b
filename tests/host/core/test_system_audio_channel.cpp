/*
 * Checks SystemAudioChannel from the application's method calls to the blocks it receives. Most
 * tests replace both threads: HeldLauncher stores the capture body, PlatformQueue stores the
 * posted tasks, and the test runs each by hand on its own thread. Such a test listens, calls
 * start, runs the body to its end on a virtual clock, then empties the queue. Calls made in the
 * middle of a run come from the clock's beforeWake hook, since the body does not return before the
 * run is over. The last test uses a real thread to check the wait in the channel's destructor.
 */
#include "fakes/fake_endpoint_backend.h"
#include "fakes/fake_pace_clock.h"
#include "host/core/system_audio_channel.h"
#include "support/core_check.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace hostcore;

namespace {

// Keeps each capture thread's body until the test runs it.
class HeldLauncher final : public CaptureThreadLauncher
{
public:
    // Makes launch fail as if no thread could be created; the body is then dropped without
    // running.
    bool refuse = false;
    std::vector<std::function<void()>> bodies;

    bool launch(std::function<void()> body) override
    {
        if (refuse)
            return false;
        bodies.push_back(std::move(body));
        return true;
    }
};

// The platform thread's queue: posted tasks wait until the test runs them.
struct PlatformQueue {
    std::deque<std::function<void()>> tasks;
    void runAll()
    {
        while (!tasks.empty()) {
            // Taken off the queue before it runs, so a task may post others; those run in the same
            // call.
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
        }
    }
};

// The capture thread's clock is the virtual clock its backend was made with
// (the body makes the backend first, then the clock, on one thread).
class ForwardingClock final : public PaceClock
{
public:
    // Borrows the clock, which the Fixture owns and must keep alive. The channel takes ownership
    // of this small object instead, so the fake is still there after a run.
    explicit ForwardingClock(FakePaceClock &target) : _target(target) {}
    std::int64_t nowNs() override { return _target.nowNs(); }
    void sleepMs(std::int64_t ms) override { _target.sleepMs(ms); }

private:
    FakePaceClock &_target;
};

// Every capture thread of the fixture records a constant from the microphone
// and ends after `ticksPerRun` ticks unless the channel ends it first.
struct Fixture {
    std::shared_ptr<HeldLauncher> launcher = std::make_shared<HeldLauncher>();
    PlatformQueue queue;
    int ticksPerRun = 5;
    std::function<void(int tick)> duringTick;
    std::vector<std::unique_ptr<FakePaceClock>> clocks;
    // Declared after the launcher, the queue and the clocks, and so destroyed before them: the
    // callbacks it holds refer to those members through this.
    std::unique_ptr<SystemAudioChannel> channel;
    std::vector<PcmBlock> received;

    Fixture()
    {
        SystemAudioChannel::Dependencies deps;
        deps.launcher = launcher;
        deps.poster = [this](std::function<void()> task) { queue.tasks.push_back(std::move(task)); };
        // Runs once per capture body, so each run gets its own clock and its own tick count. The
        // clocks are held by pointer, which keeps the reference below valid when the vector grows.
        deps.backend = [this] {
            clocks.push_back(std::make_unique<FakePaceClock>());
            FakePaceClock &clock = *clocks.back();
            // Shared with the hook, which is still called after this factory has returned.
            auto ticks = std::make_shared<int>(0);
            // Runs inside the capture body's sleep, before that tick's block is made. duringTick
            // comes before the limit check, so a test can act on the last tick too. With
            // ticksPerRun = 6, tick 1 has no microphone packet yet and tick 6 stops the run before
            // its block, which leaves ticks 2 to 5: four blocks.
            clock.beforeWake = [this, ticks](std::int64_t, std::int64_t) {
                ++*ticks;
                if (duringTick)
                    duringTick(*ticks);
                if (*ticks >= ticksPerRun)
                    endRunsFromOutside();
            };
            auto backend = std::make_unique<FakeEndpointBackend>(clock);
            backend->microphone.value = 0.25f;
            return backend;
        };
        deps.clock = [this] { return std::make_unique<ForwardingClock>(*clocks.back()); };
        channel = std::make_unique<SystemAudioChannel>(std::move(deps));
    }

    // The end of a test's run, as if the application said "stop".
    void endRunsFromOutside() { channel->stop(); }

    MethodAnswer call(const std::string &method, MethodArguments arguments = std::nullopt)
    {
        return channel->handleMethodCall(method, arguments);
    }

    void listen()
    {
        channel->listen([this](const PcmBlock &block) { received.push_back(block); });
    }
};

// Wraps a map as method arguments. An empty optional inside the map stands for a value that is not
// a boolean; std::nullopt in place of the map stands for arguments that are not a map.
MethodArguments args(std::map<std::string, std::optional<bool>> values)
{
    return values;
}

bool isSuccess(const MethodAnswer &answer)
{
    return answer.kind == MethodAnswer::Kind::success;
}

} // namespace

CORE_TEST(readsBooleanArgumentsWithTrueAsTheDefault)
{
    struct Case {
        const char *name;
        MethodArguments arguments;
        bool value;
    };
    // Only an explicit false gives false; each malformed or missing value falls back to true.
    const Case cases[] = {
        {"not a map", std::nullopt, true},
        {"empty map", args({}), true},
        {"key missing, others present", args({{"other", false}}), true},
        {"not a boolean", args({{"captureSystemAudio", std::nullopt}}), true},
        {"true", args({{"captureSystemAudio", true}}), true},
        {"false", args({{"captureSystemAudio", false}}), false},
    };
    for (const Case &c : cases) {
        corecheck::Row row(c.name);
        CHECK_EQ(SystemAudioChannel::booleanArgument(c.arguments, "captureSystemAudio"), c.value);
    }
}

CORE_TEST(answersTheFiveMethodsAndNothingElse)
{
    Fixture f;
    for (const char *method : {"start", "stop", "pause", "resume", "setSystemAudioEnabled"}) {
        corecheck::Row row(method);
        CHECK(isSuccess(f.call(method)));
    }
    // Names must match in full and in case, so a trailing space or a shortened name is another
    // method.
    for (const char *method : {"Start", "STOP", "startCapture", "", "pause ", "setSystemAudio"}) {
        corecheck::Row row(method);
        CHECK(f.call(method).kind == MethodAnswer::Kind::notImplemented);
    }
}

CORE_TEST(movesBetweenIdleCapturingAndPaused)
{
    struct Step {
        const char *method;
        MethodArguments arguments;
        bool running;
        bool paused;
        bool systemAudio;
        bool reopen;
        std::uint64_t generation;
        std::size_t threads;
    };
    // The bodies are never run here, so the changes come from the calls alone and the last column
    // counts launches. A stop adds one to the generation and a start adds two, even from idle: 0
    // to 2, 2 to 4, then 5 and 6 for the stops and 8 for the last start. A start also clears the
    // pause and the reopen request, while setSystemAudioEnabled requests a reopen whether or not a
    // run is active.
    const Step steps[] = {
        {"pause", std::nullopt, false, true, true, false, 0, 0},      // accepted while idle
        {"start", args({{"captureSystemAudio", false}}), true, false, false, false, 2, 1},
        {"setSystemAudioEnabled", args({{"enabled", true}}), true, false, true, true, 2, 1},
        {"pause", std::nullopt, true, true, true, true, 2, 1},
        {"resume", std::nullopt, true, false, true, true, 2, 1},
        {"pause", std::nullopt, true, true, true, true, 2, 1},
        {"start", std::nullopt, true, false, true, false, 4, 2},      // a running run is ended first
        {"setSystemAudioEnabled", std::nullopt, true, false, true, true, 4, 2},
        {"stop", std::nullopt, false, false, true, true, 5, 2},
        {"stop", std::nullopt, false, false, true, true, 6, 2},       // idle: the counter still grows
        {"setSystemAudioEnabled", args({{"enabled", false}}), false, false, false, true, 6, 2},
        {"start", args({{"captureSystemAudio", std::nullopt}}), true, false, true, false, 8, 3},
    };
    Fixture f;
    for (const Step &step : steps) {
        corecheck::Row row(step.method);
        CHECK(isSuccess(f.call(step.method, step.arguments)));
        const ChannelState &s = f.channel->state();
        CHECK_EQ(s.running.load(), step.running);
        CHECK_EQ(s.paused.load(), step.paused);
        CHECK_EQ(s.systemAudioEnabled.load(), step.systemAudio);
        CHECK_EQ(s.reopenRequested.load(), step.reopen);
        CHECK_EQ(s.generation.load(), step.generation);
        CHECK_EQ(f.launcher->bodies.size(), step.threads);
    }
}

CORE_TEST(deliversBlocksInOrderOnThePlatformThreadOnlyWhileListening)
{
    Fixture f;
    f.ticksPerRun = 6;
    f.listen();
    CHECK(isSuccess(f.call("start")));
    REQUIRE(f.launcher->bodies.size() == 1);
    f.launcher->bodies[0]();
    // Nothing reaches the application before the platform thread runs. The
    // first tick comes before the microphone's first packet: no block.
    CHECK(f.received.empty());
    // Ticks 2 to 5; the stop at tick 6 comes before that tick's block.
    CHECK_EQ(f.queue.tasks.size(), std::size_t(4));
    f.queue.runAll();
    REQUIRE(f.received.size() == 4);
    for (const PcmBlock &block : f.received) {
        CHECK_EQ(block.size(), std::size_t(640));
        // System sound adds nothing here, so the microphone's constant is mixed with 0.
        CHECK_EQ(blockSample(block, 0), mixSample(0.25f, 0.0f));
    }
    // The run ended by itself (its ticks are over): its thread is gone.
    CHECK_EQ(f.channel->state().liveThreads(), 0);
}

CORE_TEST(dropsBlocksProducedBeforeListeningOrAfterCancelling)
{
    Fixture f;
    f.ticksPerRun = 4;
    f.call("start");
    // This run ends with no listener at all, and its blocks are gone by the time listen is called
    // below.
    f.launcher->bodies[0]();
    f.queue.runAll();
    CHECK(f.received.empty());

    f.listen();
    f.call("start");
    f.launcher->bodies[1]();
    f.channel->cancel();
    f.queue.runAll();  // posted while listening, delivered after cancel
    CHECK(f.received.empty());

    f.listen();
    f.call("start");
    f.launcher->bodies[2]();
    f.queue.runAll();
    // Listening again works after a cancel, and nothing dropped earlier comes back: 4 ticks less
    // the first and the last make two blocks.
    CHECK_EQ(f.received.size(), std::size_t(2));
}

CORE_TEST(aListenerMayCancelFromInsideABlock)
{
    Fixture f;
    f.ticksPerRun = 6;
    f.channel->listen([&f](const PcmBlock &block) {
        f.received.push_back(block);
        f.channel->cancel();
    });
    f.call("start");
    f.launcher->bodies[0]();
    f.queue.runAll();
    // Four blocks were queued. The first one cancels, so the other three must be dropped although
    // they were posted while listening.
    CHECK_EQ(f.received.size(), std::size_t(1));
}

CORE_TEST(holdsBackBlocksWhilePaused)
{
    Fixture f;
    f.ticksPerRun = 20;
    // The hook runs before the tick's block, so the pause already holds back tick 5 and the resume
    // already lets tick 15 through: 10 ticks are lost. Of the 20, tick 20 is the stop and tick 1
    // has no packet, which leaves 8 blocks.
    f.duringTick = [&f](int tick) {
        if (tick == 5)
            f.call("pause");
        if (tick == 15)
            f.call("resume");
    };
    f.listen();
    f.call("start");
    f.launcher->bodies[0]();
    f.queue.runAll();
    // Ticks 5 to 14 make no block, nor does the first.
    CHECK_EQ(f.received.size(), std::size_t(19 - 10 - 1));
}

CORE_TEST(aStoppedRunsThreadEndsAtItsNextCheck)
{
    Fixture f;
    // Far above the tick of the stop, so the fixture's own limit cannot be what ends the run.
    f.ticksPerRun = 1000;
    int ticksSeen = 0;
    f.duringTick = [&](int tick) {
        ticksSeen = tick;
        if (tick == 3)
            f.call("stop");
    };
    f.listen();
    f.call("start");
    f.launcher->bodies[0]();
    f.queue.runAll();
    CHECK_EQ(ticksSeen, 3);
    // Tick 2's block. Tick 1 has no packet, and the stop takes effect before tick 3 makes its
    // block.
    CHECK_EQ(f.received.size(), std::size_t(1));
    CHECK(!f.channel->state().running.load());
}

CORE_TEST(anOldRunsThreadStopsWhenANewRunStarts)
{
    Fixture f;
    f.ticksPerRun = 1000;
    int ticksSeen = 0;
    f.duringTick = [&](int tick) {
        ticksSeen = tick;
        if (tick == 4)
            f.call("start");
    };
    f.listen();
    f.call("start");
    f.launcher->bodies[0]();
    // The channel is running again at this point, so the running flag alone could not end the old
    // thread; the changed generation tells it that its run is over.
    CHECK_EQ(ticksSeen, 4);
    // The new run is untouched by the old thread's end.
    CHECK(f.channel->state().running.load());
    CHECK_EQ(f.channel->state().generation.load(), std::uint64_t(4));
    CHECK_EQ(f.launcher->bodies.size(), std::size_t(2));
}

CORE_TEST(reportsAStartWhoseThreadCannotBeCreated)
{
    Fixture f;
    f.launcher->refuse = true;
    const MethodAnswer answer = f.call("start");
    CHECK(answer.kind == MethodAnswer::Kind::error);
    CHECK(!answer.message.empty());
    // A refused start must undo what it began: a running flag left set would claim a capture that
    // does not exist, and a live thread left in the count would stand for one that never ran.
    CHECK(!f.channel->state().running.load());
    CHECK_EQ(f.channel->state().liveThreads(), 0);
}

CORE_TEST(theChannelGivesARealCaptureThreadABoundedTimeToEnd)
{
    // A real thread on the steady clock, still recording when the channel
    // goes: the channel stops the run and gives the thread the time of a
    // tick or so to end.
    auto launcher = std::make_shared<DetachedThreadLauncher>();
    // The counters are shared by pointer because the thread is detached and the channel waits for
    // it only for a bounded time: a late thread may still write to them after this test has
    // returned.
    auto posted = std::make_shared<std::atomic<int>>(0);
    auto opens = std::make_shared<std::atomic<int>>(0);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // Static for the same reason, and because a local class cannot use an automatic variable of
    // the function around it.
    static FakePaceClock unusedClock;  // devices that never open read no time
    class EndWatchingBackend final : public EndpointBackend
    {
    public:
        EndWatchingBackend(std::shared_ptr<std::atomic<bool>> ended, std::shared_ptr<std::atomic<int>> opens)
            : _fake(unusedClock), _ended(std::move(ended)), _opens(std::move(opens))
        {
            // With both devices absent each open fails, which keeps the capture thread in its
            // retry loop.
            _fake.microphone.present = false;
            _fake.systemSound.present = false;
        }
        bool beginThread() override { return true; }
        // The flag is the test's evidence that the thread got as far as its clean-up, not just
        // that the channel stopped waiting.
        void endThread() override { _ended->store(true); }
        void watchDevices(std::atomic<bool> *) override {}
        bool open(Endpoint e, DeviceRole r) override
        {
            // Counts attempts on both endpoints together; atomic because the capture thread writes
            // it while the test polls it.
            ++*_opens;
            return _fake.open(e, r);
        }
        void close(Endpoint e) override { _fake.close(e); }
        bool isOpen(Endpoint e) const override { return _fake.isOpen(e); }
        EndpointFormat format(Endpoint e) const override { return _fake.format(e); }
        CapturedPacket nextPacket(Endpoint e) override { return _fake.nextPacket(e); }
        void releasePacket(Endpoint e, std::uint32_t frames) override { _fake.releasePacket(e, frames); }

    private:
        FakeEndpointBackend _fake;
        std::shared_ptr<std::atomic<bool>> _ended;
        std::shared_ptr<std::atomic<int>> _opens;
    };
    {
        // The channel lives in this inner block, so its destructor has finished before the test
        // reads the ended flag.
        SystemAudioChannel::Dependencies deps;
        deps.launcher = launcher;
        // Counts the task and drops it, as no platform thread runs here. The expected count is 0,
        // since without a microphone no block is made.
        deps.poster = [posted](std::function<void()>) { ++*posted; };
        deps.clock = [] { return std::make_unique<SteadyPaceClock>(); };
        deps.backend = [ended, opens] { return std::make_unique<EndWatchingBackend>(ended, opens); };
        SystemAudioChannel channel(std::move(deps));
        CHECK(channel.handleMethodCall("start", std::nullopt).kind == MethodAnswer::Kind::success);
        // A few ticks of retrying the devices, and no block without a microphone.
        for (int i = 0; i < 200 && *opens < 6; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The loop above gives up after 200 sleeps of 5 ms, about a second, so a thread that never
        // retries fails here instead of hanging the test.
        CHECK(*opens >= 6);
        CHECK_EQ(*posted, 0);
        // Shows that the thread is still alive just before the destructor runs; had it ended
        // already, the check after the block would prove nothing about the wait.
        CHECK_EQ(channel.state().liveThreads(), 1);
    }
    // The destruction stopped the run and waited for the thread, which
    // released its devices.
    CHECK(ended->load());
}

CORE_TEST_MAIN()
