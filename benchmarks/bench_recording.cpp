// What one audio piece costs the recording screen while a session runs: the
// host's 640-byte block reaching the model, with its compact (420 x 800) and
// desktop (1280 x 860) layouts on screen offscreen, until both have painted
// what changed. Measured at minute 1 and at minute 89 of one recording, whose
// minutes went through the stand-in back-end over loopback (twenty turns a
// minute, so about 1,800 live turns at the end). A piece repaints the clock
// and the level bars; the transcript is left alone until a minute's answer
// moves it, so minute 89 should cost about what minute 1 does. The stand-in
// answers in this process, so the piece that closes a minute also pays for
// the server's side of its upload: that is the widest piece.
//
// Counters per run: the median and 99th percentile of one piece (ms), the
// widest piece, the paints a piece caused, and the CPU time the pieces took
// per minute of audio.
#include "support/recording_rig.h"
#include "support/widget_render.h"
#include "time/clinic_time.h"
#include "ui/theme/app_fonts.h"
#include "ui/views/recording/session_recording/session_recording_compact.h"
#include "ui/views/recording/session_recording/session_recording_desktop.h"
#include "ui/views/recording/session_recording/session_recording_view_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

using testing_support::RecordingRig;

namespace {

constexpr int kTurnsPerMinute = 20;
// Fifty seconds of audio: the run at minute 89 stops short of the 90-minute end.
constexpr int kMeasuredPieces = 50 * 32'000 / 640;

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Voice-like audio: a tone whose loudness rises and falls, so the level bars
// move as they do while someone talks.
QByteArray talkingPcm(int pieces)
{
    constexpr int kRate = 16'000;
    const int samples = pieces * 640 / 2;
    QByteArray pcm(qsizetype(samples) * 2, Qt::Uninitialized);
    auto *out = reinterpret_cast<uchar *>(pcm.data());
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / kRate;
        const double loudness = 0.15 + 0.85 * std::abs(std::sin(2 * M_PI * t / 1.7));
        const auto value = qint16(std::lround(12'000.0 * loudness * std::sin(2 * M_PI * 220.0 * t)));
        qToLittleEndian<qint16>(value, out + 2 * i);
    }
    return pcm;
}

// Delivers the model's coalesced change and the repaints it asks for.
void settle()
{
    for (int pass = 0; pass < 2; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// One recording with both layouts shown, advanced to `minutes` minutes of
// audio whose transcribed minutes have all come back.
struct LongRecording {
    explicit LongRecording(int minutes)
    {
        rig.upload.server.sessions().turnosPorTramo = kTurnsPerMinute;
        model = &rig.started();
        compact = std::make_unique<SessionRecordingCompact>(model);
        compact->resize(420, 800);
        compact->show();
        desktop = std::make_unique<SessionRecordingDesktop>(model);
        desktop->resize(1280, 860);
        desktop->show();
        for (int minute = 1; minute <= minutes; ++minute) {
            rig.feed(60);
            rig.upload.drive(
                [&] {
                    const QList<LiveMinute> &rows = model->liveMinutes();
                    return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(),
                                                          [](const LiveMinute &row) { return row.isDone(); });
                },
                300'000);
        }
        settle();
    }

    RecordingRig rig;
    SessionRecordingViewModel *model = nullptr;
    std::unique_ptr<SessionRecordingCompact> compact;
    std::unique_ptr<SessionRecordingDesktop> desktop;
};

void BM_PieceWithRepaint(benchmark::State &state)
{
    const int minutes = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        LongRecording recording(minutes);
        const QByteArray pcm = talkingPcm(kMeasuredPieces);
        auto counter = std::make_unique<testing_support::PaintCounter>(qApp);
        std::vector<double> samples;
        samples.reserve(kMeasuredPieces);
        state.ResumeTiming();

        const double cpuStart = cpuMs();
        QElapsedTimer piece;
        for (int i = 0; i < kMeasuredPieces; ++i) {
            piece.start();
            recording.model->onPcm(pcm.mid(qsizetype(i) * 640, 640));
            settle();
            samples.push_back(double(piece.nsecsElapsed()) / 1e6);
        }
        const double cpuSpent = cpuMs() - cpuStart;

        state.PauseTiming();
        const int paints = counter->paints();
        counter.reset();
        std::sort(samples.begin(), samples.end());
        const auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))]; };
        int turns = 0;
        for (const LiveMinute &row : recording.model->liveMinutes())
            turns += int(row.turnos.size());
        state.counters["median_ms"] = at(0.5);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = samples.back();
        state.counters["paints_per_piece"] = double(paints) / kMeasuredPieces;
        state.counters["cpu_ms_per_audio_min"] = cpuSpent * 60'000.0 / (double(kMeasuredPieces) * 640.0 / 32.0);
        state.counters["live_rows"] = double(recording.model->liveMinutes().size());
        state.counters["live_turns"] = turns;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PieceWithRepaint)->Arg(1)->Arg(89)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ClinicTime::ensureInitialized();
    AppFonts::loadAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
