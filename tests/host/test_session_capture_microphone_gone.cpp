#include "core/clock.h"
#include "core/scheduler.h"
#include "fakes/fake_endpoint_backend.h"
#include "fakes/fake_pace_clock.h"
#include "host/qt_system_audio_channel.h"
#include "platform/audio_module.h"
#include "platform/recorder.h"
#include "services/recording/audio_capture_service.h"
#include "support/microphone_faults.h"
#include "support/starting_moment.h"
#include "support/run_sync.h"

#include <QTest>
#include <QtEndian>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using testing_support::EventLoopWatch;
using testing_support::MicrophoneFaults;
using testing_support::runSync;
using testing_support::spinUntil;

namespace {

// Devices scripted below the host's mixing, on real time: the microphone
// and the computer's sound both play, and the test can take the microphone
// away (and give it back) while the runs go on. Each capture run gets its
// own devices; what the test sets reaches them at their next tick.
struct ScriptedDevices {
    std::atomic<bool> microphoneAway{false};

    hostcore::SystemAudioChannel::BackendFactory backend()
    {
        return [this] {
            auto clock = std::make_shared<FakePaceClock>();
            auto backend = std::make_unique<FakeEndpointBackend>(*clock);
            backend->microphone.format = {true, 1, 16000, 32};
            backend->microphone.periodFrames = 160;
            backend->microphone.value = 0.25f;
            backend->systemSound.value = 0.125f;
            FakeEndpointBackend *devices = backend.get();
            clock->beforeWake = [this, devices](std::int64_t from, std::int64_t to) {
                std::this_thread::sleep_for(std::chrono::nanoseconds(to - from));
                devices->microphone.stalled = microphoneAway.load();
            };
            std::lock_guard lock(_mutex);
            _clocks[std::this_thread::get_id()] = clock;
            _kept.push_back(clock);
            return backend;
        };
    }

    // The capture thread paces itself on its devices' clock.
    hostcore::SystemAudioChannel::ClockFactory clock()
    {
        return [this] {
            struct Forward final : hostcore::PaceClock {
                std::shared_ptr<FakePaceClock> target;
                std::int64_t nowNs() override { return target->nowNs(); }
                void sleepMs(std::int64_t ms) override { target->sleepMs(ms); }
            };
            auto forward = std::make_unique<Forward>();
            std::lock_guard lock(_mutex);
            forward->target = _clocks[std::this_thread::get_id()];
            return forward;
        };
    }

private:
    // Each run's devices and clock are made on its own thread, and an ending
    // run's thread may still be making its last tick while the next one starts.
    std::mutex _mutex;
    std::map<std::thread::id, std::shared_ptr<FakePaceClock>> _clocks;
    std::vector<std::shared_ptr<FakePaceClock>> _kept;
};

double rmsOf(const QByteArray &pcm)
{
    const qsizetype samples = pcm.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const double value = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        sum += value * value;
    }
    return samples ? std::sqrt(sum / double(samples)) : 0;
}

// Session capture as the program runs it: the capture service and its stall
// guard on real time over the host's channel and capture threads.
struct Session {
    core::QtScheduler scheduler;
    testing_support::MomentClock clock;
    QtSystemAudioChannel channel;
    std::unique_ptr<AudioCaptureService> capture;
    QByteArray recorded;
    PcmStream::Subscription subscription;
    QStringList incidents;

    explicit Session(hostcore::SystemAudioChannel::BackendFactory backend,
                     hostcore::SystemAudioChannel::ClockFactory paceClock = nullptr)
        : channel(std::move(backend), nullptr, std::move(paceClock))
    {
        AudioCaptureService::Collaborators c;
        c.hostChannel = &channel;
        c.scheduler = &scheduler;
        c.clock = &clock;
        c.recordError = [this](const QString &error, const QString &) { incidents << error; };
        capture = std::make_unique<AudioCaptureService>(std::move(c));
        subscription = capture->pcm()->listen([this](const QByteArray &piece) { recorded += piece; });
    }
    ~Session() { runSync(capture->stop()); }

    bool recordsFor(int bytes, int timeoutMs = 10'000)
    {
        const qsizetype from = recorded.size();
        return spinUntil([&] { return recorded.size() >= from + bytes; }, timeoutMs);
    }
};

// What the guard gives its attempts before it gives up (a 4 s stall, then
// twice a reopen and 3 s without a first block), with room for a busy machine.
constexpr int kGivesUpWithinMs = 25'000;
// Longest pause of the event loop that still counts as answering.
constexpr qint64 kAnsweringMs = 1000;

} // namespace

// The therapist's microphone goes away in the middle of a session. The host
// pads every other silence, but not this one: capture reports the stall,
// tries again, and ends "failed" (the recording screen's prompt) when the
// microphone stays away; recording goes on when it comes back.
class TestSessionCaptureMicrophoneGone : public QObject
{
    Q_OBJECT

private slots:
    void aMicrophoneThatDeliversNothingEndsFailedWhileTheCallPlaysOn_data()
    {
        QTest::addColumn<bool>("backBeforeGivingUp");
        QTest::newRow("back while capture retries") << true;
        QTest::newRow("away until capture gives up") << false;
    }

    void aMicrophoneThatDeliversNothingEndsFailedWhileTheCallPlaysOn()
    {
        QFETCH(bool, backBeforeGivingUp);
        ScriptedDevices devices;
        Session session(devices.backend(), devices.clock());
        runSync(session.capture->start());
        QVERIFY(session.recordsFor(32'000));
        QCOMPARE(session.capture->health(), CaptureHealth::live);

        devices.microphoneAway = true;
        QVERIFY(spinUntil([&] { return session.capture->health() == CaptureHealth::recovering; }, 8'000));
        QCOMPARE(session.incidents.value(0), QStringLiteral("MicStallError(MicStallSource.session, stall, attempt 1)"));
        // Hardly a second of padding reached the recording before the blocks stopped.
        const qsizetype atStall = session.recorded.size();
        if (backBeforeGivingUp) {
            devices.microphoneAway = false;
            QVERIFY(spinUntil([&] { return session.capture->health() == CaptureHealth::live; }, 8'000));
            QVERIFY(session.recordsFor(32'000));
            return;
        }
        QVERIFY(spinUntil([&] { return session.capture->health() == CaptureHealth::failed; }, kGivesUpWithinMs));
        QCOMPARE(session.recorded.size(), atStall);

        // The therapist's "Reintentar" once the microphone is back.
        devices.microphoneAway = false;
        runSync(session.capture->retry());
        QVERIFY(session.recordsFor(32'000));
        QCOMPARE(session.capture->health(), CaptureHealth::live);
        QVERIFY(rmsOf(session.recorded.right(32'000)) > 0.1);
    }

    // The same on the real devices: the host's PulseAudio capture of the
    // faults sound server, whose microphone is suspended, or whose whole
    // server is killed, mid-session.
    void theRealMicrophoneGoesAwayAndComesBack_data()
    {
        QTest::addColumn<bool>("killServer");
        QTest::newRow("source suspended") << false;
        QTest::newRow("sound server killed") << true;
    }

    void theRealMicrophoneGoesAwayAndComesBack()
    {
        QFETCH(bool, killServer);
        QVERIFY2(MicrophoneFaults::available(), "runs with the faults sound server (ctest starts it)");
        static AudioModule module(QCoreApplication::applicationDirPath());
        QVERIFY2(module.load(), qPrintable(module.error()));
        Session session([]() -> std::unique_ptr<hostcore::EndpointBackend> {
            return std::unique_ptr<hostcore::EndpointBackend>(module.createEndpointBackend());
        });
        // Only the microphone: the sine plays into the default sink, whose
        // monitor would otherwise be recorded too.
        session.capture->setCaptureSystemAudio(false);
        runSync(session.capture->start());
        QVERIFY(session.recordsFor(32'000));
        QCOMPARE(session.capture->health(), CaptureHealth::live);
        QVERIFY(rmsOf(session.recorded.right(16'000)) > 0.01);

        QVERIFY(killServer ? MicrophoneFaults::killServer() : MicrophoneFaults::suspend());
        EventLoopWatch watch;
        QVERIFY(spinUntil([&] { return session.capture->health() == CaptureHealth::failed; }, kGivesUpWithinMs));
        QVERIFY2(watch.longestGapMs() < kAnsweringMs, qPrintable(QString::number(watch.longestGapMs())));
        QVERIFY(session.incidents.contains(QStringLiteral("MicStallError(MicStallSource.session, stall, attempt 1)")));
        // No minutes of padding in place of the microphone.
        const qsizetype atFailure = session.recorded.size();
        spinUntil([] { return false; }, 1000);
        QCOMPARE(session.recorded.size(), atFailure);

        QVERIFY(killServer ? MicrophoneFaults::startServer() : MicrophoneFaults::wake());
        runSync(session.capture->retry());
        QVERIFY(session.recordsFor(32'000));
        QCOMPARE(session.capture->health(), CaptureHealth::live);
        QVERIFY(rmsOf(session.recorded.right(16'000)) > 0.01);
    }
};

QTEST_MAIN(TestSessionCaptureMicrophoneGone)
#include "test_session_capture_microphone_gone.moc"
