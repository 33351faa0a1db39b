/*
 * Drives the system audio channel with a fake microphone on virtual time but with real capture
 * threads, so the hand-over of blocks to the UI thread is the real one. A start call launches a
 * thread through VirtualTimeLauncher; VirtualRun supplies that run's devices and clock, and its
 * last tick ends the run. Tests set onLastTick before start, because the capture thread reads it.
 * They then either spin the event loop until the blocks arrive, or join the thread and check that
 * none do.
 */
#include "core/service_locator.h"
#include "fakes/fake_endpoint_backend.h"
#include "fakes/fake_pace_clock.h"
#include "host/host_services.h"
#include "host/qt_system_audio_channel.h"
#include "support/run_sync.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// Runs each capture thread's body on a real thread of its own, as the
// product does, but on virtual time: a run lasts `ticks` ticks and each tick
// the microphone says something a little louder, so the order of the blocks
// shows in their samples.
class VirtualTimeLauncher final : public hostcore::CaptureThreadLauncher
{
public:
    std::vector<std::thread> threads;
    ~VirtualTimeLauncher() override
    {
        // A test that joins a thread itself must also remove it from the list: a second join()
        // throws, and out of a destructor that ends the program.
        for (std::thread &thread : threads)
            thread.join();
    }
    bool launch(std::function<void()> body) override
    {
        threads.emplace_back(std::move(body));
        return true;
    }
};

struct VirtualRun {
    int ticks = 12;
    // Owns the clocks, since both the fake devices and the forwarding clocks just refer to them.
    // The newest entry belongs to the latest run.
    std::vector<std::unique_ptr<FakePaceClock>> clocks;
    std::function<void()> onLastTick;

    hostcore::SystemAudioChannel::BackendFactory backend()
    {
        return [this] {
            auto clock = std::make_unique<FakePaceClock>();
            auto backend = std::make_unique<FakeEndpointBackend>(*clock);
            backend->microphone.format = {true, 1, 16000, 32};
            // 320 frames at 16000 per second make 20 ms, and one block of 640 bytes once the
            // samples are 16-bit.
            backend->microphone.periodFrames = 320;
            backend->systemSound.present = false;
            FakeEndpointBackend *devices = backend.get();
            // Each backend counts from zero, so a second start on the same channel again gets its
            // full number of ticks. The count is shared because std::function needs a copyable
            // callable.
            auto count = std::make_shared<int>(0);
            clock->beforeWake = [this, devices, count](std::int64_t, std::int64_t) {
                ++*count;
                // Tick 1 gives 0.01 and tick 12 gives 0.12, so later blocks hold larger samples.
                devices->microphone.value = float(*count) / 100.0f;
                if (*count == ticks && onLastTick)
                    onLastTick();
            };
            clocks.push_back(std::move(clock));
            return backend;
        };
    }
    // Must be called after backend() has made the run's clock: it takes the last entry of clocks,
    // and that list is empty before the first run. The channel gets a forwarder to own, while the
    // clock itself stays with VirtualRun and is the one the fake devices use.
    hostcore::SystemAudioChannel::ClockFactory clock()
    {
        return [this] {
            struct Forward final : hostcore::PaceClock {
                FakePaceClock *target;
                std::int64_t nowNs() override { return target->nowNs(); }
                void sleepMs(std::int64_t ms) override { target->sleepMs(ms); }
            };
            auto forward = std::make_unique<Forward>();
            forward->target = clocks.back().get();
            return forward;
        };
    }
};

// Ends the run from the capture thread's side, as the thread itself does
// when its devices cannot be prepared.
void endRunFromCaptureThread(const QtSystemAudioChannel &channel)
{
    // state() gives read-only access, hence the cast.
    const_cast<hostcore::ChannelState &>(channel.state()).running = false;
}

} // namespace

class TestQtSystemAudioChannel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function, so services registered by one do not reach the
    // next.
    void cleanup() { core::locator().reset(); }

    void answersKnownMethodsTrueAndOthersNotImplemented()
    {
        auto launcher = std::make_shared<VirtualTimeLauncher>();
        VirtualRun run;
        QtSystemAudioChannel channel(run.backend(), launcher, run.clock());
        for (const char *method : {"pause", "resume", "setSystemAudioEnabled", "stop"})
            QCOMPARE(runSync(channel.invoke(QString::fromLatin1(method), {})), std::optional<bool>(true));
        // An empty optional stands for "not implemented". "Start" shows that names are
        // case-sensitive, and "listen" that the C++ method of that name cannot be invoked this
        // way.
        for (const char *method : {"startCapture", "Start", "listen", ""})
            QCOMPARE(runSync(channel.invoke(QString::fromLatin1(method), {})), std::optional<bool>());
    }

    void readsArgumentsOfAnyTypeWithTrueAsTheDefault_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<bool>("systemAudio");
        QTest::newRow("none") << QVariantMap() << true;
        QTest::newRow("false") << QVariantMap{{QStringLiteral("captureSystemAudio"), false}} << false;
        QTest::newRow("true") << QVariantMap{{QStringLiteral("captureSystemAudio"), true}} << true;
        // Just a real bool can turn system audio off; the text "false" and the number 0 both fall
        // back to true.
        QTest::newRow("a string") << QVariantMap{{QStringLiteral("captureSystemAudio"), QStringLiteral("false")}}
                                  << true;
        QTest::newRow("a number") << QVariantMap{{QStringLiteral("captureSystemAudio"), 0}} << true;
        QTest::newRow("another key") << QVariantMap{{QStringLiteral("enabled"), false}} << true;
    }

    void readsArgumentsOfAnyTypeWithTrueAsTheDefault()
    {
        QFETCH(QVariantMap, arguments);
        QFETCH(bool, systemAudio);
        auto launcher = std::make_shared<VirtualTimeLauncher>();
        VirtualRun run;
        run.ticks = 2;
        QtSystemAudioChannel channel(run.backend(), launcher, run.clock());
        run.onLastTick = [&channel] { endRunFromCaptureThread(channel); };
        QCOMPARE(runSync(channel.invoke(QStringLiteral("start"), arguments)), std::optional<bool>(true));
        QCOMPARE(channel.state().systemAudioEnabled.load(), systemAudio);
        // The thread uses the channel and the run, so it is finished here while both still exist.
        launcher->threads.back().join();
        launcher->threads.pop_back();
    }

    void deliversBlocksOnTheUiThreadInOrder()
    {
        auto launcher = std::make_shared<VirtualTimeLauncher>();
        VirtualRun run;
        QtSystemAudioChannel channel(run.backend(), launcher, run.clock());
        run.onLastTick = [&channel] { endRunFromCaptureThread(channel); };
        QList<QByteArray> blocks;
        bool onUiThread = true;
        connect(&channel, &CallAudioChannel::pcm, this, [&](const QByteArray &block) {
            onUiThread = onUiThread && QThread::currentThread() == thread();
            blocks << block;
        });
        // Comes before start, since blocks are dropped while nobody listens.
        channel.listen();
        QCOMPARE(runSync(channel.invoke(QStringLiteral("start"), {{QStringLiteral("captureSystemAudio"), false}})),
                 std::optional<bool>(true));
        // A run of 12 ticks is expected to deliver 10 blocks.
        QVERIFY(spinUntil([&] { return blocks.size() == run.ticks - 2; }));
        QVERIFY(onUiThread);
        qint16 previous = -1;
        for (const QByteArray &block : blocks) {
            QCOMPARE(block.size(), 640);
            // Puts the little-endian sample together, low byte first: 0x90 0x02 gives 656. Without
            // quint8 a signed char of 0x90 would be -112, and its sign bits would overwrite the
            // high byte.
            const qint16 first = qint16(quint8(block[0]) | (quint8(block[1]) << 8));
            QVERIFY2(first > previous, "blocks out of order");
            previous = first;
        }
    }

    void dropsBlocksWhileNobodyListens()
    {
        auto launcher = std::make_shared<VirtualTimeLauncher>();
        VirtualRun run;
        QtSystemAudioChannel channel(run.backend(), launcher, run.clock());
        run.onLastTick = [&channel] { endRunFromCaptureThread(channel); };
        QSignalSpy spy(&channel, &CallAudioChannel::pcm);
        channel.listen();
        channel.cancel();
        runSync(channel.invoke(QStringLiteral("start"), {}));
        // After the join the run can produce nothing more, and processEvents() delivers whatever
        // was queued, so a count of zero is final and not merely early.
        launcher->threads.back().join();
        launcher->threads.pop_back();
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);

        channel.listen();
        runSync(channel.invoke(QStringLiteral("start"), {}));
        // The spy still stands at zero from the first run, so the count is that of the second run
        // alone.
        QVERIFY(spinUntil([&] { return spy.count() == run.ticks - 2; }));
    }

    void blocksStillQueuedWhenTheChannelGoesAreDropped()
    {
        auto launcher = std::make_shared<VirtualTimeLauncher>();
        VirtualRun run;
        // Declared outside the inner scope because the slot writes to it and it is read after the
        // channel is gone.
        int received = 0;
        {
            QtSystemAudioChannel channel(run.backend(), launcher, run.clock());
            run.onLastTick = [&channel] { endRunFromCaptureThread(channel); };
            connect(&channel, &CallAudioChannel::pcm, this, [&received] { ++received; });
            channel.listen();
            runSync(channel.invoke(QStringLiteral("start"), {}));
            // Joining lets the run finish producing before the scope ends, so blocks still waiting
            // in the event queue lose their channel before processEvents() could deliver them.
            launcher->threads.back().join();
            launcher->threads.pop_back();
        }
        QCoreApplication::processEvents();
        QCOMPARE(received, 0);
    }

    void theHostRegistersItsChannelForTheApplication()
    {
        registerHostServices();
#ifdef HALVORA_HOST_CAPTURE
        QVERIFY(core::locator().isRegistered<CallAudioChannel>());
        // The cast checks the concrete class, as any other CallAudioChannel would also satisfy the
        // line before.
        QVERIFY(dynamic_cast<QtSystemAudioChannel *>(&core::locator().get<CallAudioChannel>()));
#else
        QVERIFY(!core::locator().isRegistered<CallAudioChannel>());
#endif
    }
};

QTEST_GUILESS_MAIN(TestQtSystemAudioChannel)
#include "test_qt_system_audio_channel.moc"
