// What the encrypted recording store costs on this machine: appending a
// 90-minute session in the 20 ms pieces the host delivers, and cutting every
// tramo of that session from the sealed recording, each against a plain memcpy
// of the same bytes.

#include "audio/tramo_plan.h"
#include "audio/wav_audio.h"
#include "platform/secure_store.h"
#include "services/recording/session_audio_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <functional>

namespace {

constexpr qint64 kSessionMs = 90LL * 60 * 1000;
constexpr qint64 kSessionBytes = kSessionMs * 32; // 172.8 MB
constexpr qint64 kBlock = 640;

class MemorySecureStore final : public SecureStore
{
public:
    core::Task<std::optional<QString>> read(QString key) override
    {
        if (!_values.contains(key))
            co_return std::nullopt;
        co_return _values.value(key);
    }
    core::Task<> write(QString key, QString value) override
    {
        _values.insert(key, value);
        co_return;
    }
    core::Task<> remove(QString key) override
    {
        _values.remove(key);
        co_return;
    }

private:
    QHash<QString, QString> _values;
};

template<typename T>
QCoro::Task<> into(QCoro::Task<T> task, std::optional<T> *out, bool *done)
{
    out->emplace(co_await std::move(task));
    *done = true;
}

QCoro::Task<> intoVoid(QCoro::Task<> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

// The store's operations finish without waiting when nothing else runs; the
// event loop is turned only if one does wait.
template<typename T>
T finish(QCoro::Task<T> task)
{
    bool done = false;
    std::optional<T> out;
    into(std::move(task), &out, &done);
    while (!done)
        QCoreApplication::processEvents();
    return std::move(*out);
}

void finish(QCoro::Task<> task)
{
    bool done = false;
    intoVoid(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents();
}

// Noise at a speaking level (RMS about 0.1 of full scale): incompressible and
// above the voice threshold, like a session's audio.
QByteArray speechLikeAudio(qint64 bytes)
{
    QByteArray audio(bytes, Qt::Uninitialized);
    std::minstd_rand random(42);
    auto *samples = reinterpret_cast<qint16 *>(audio.data());
    for (qint64 i = 0; i < bytes / 2; ++i)
        samples[i] = qint16(int(random() % 11000) - 5500);
    return audio;
}

const QByteArray &sessionAudio()
{
    static const QByteArray audio = speechLikeAudio(kSessionBytes);
    return audio;
}

struct Store {
    QTemporaryDir dir;
    MemorySecureStore keys;
    std::unique_ptr<SessionAudioStore> store;

    Store()
    {
        SessionAudioStore::Options options;
        options.rootPath = dir.filePath(QStringLiteral("session_uploads"));
        options.secureStore = [this] { return &keys; };
        store = std::make_unique<SessionAudioStore>(options);
    }
    void begin(const QString &id)
    {
        finish(store->beginSession(id, std::nullopt, QStringLiteral("Paciente"), std::nullopt, false, false, false,
                                   QDateTime::currentDateTimeUtc()));
    }
};

double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Copies the same bytes in the same pieces into a buffer of the same size.
double memcpySeconds(const QByteArray &from, qint64 piece)
{
    QByteArray to(from.size(), Qt::Uninitialized);
    const double seconds = secondsOf([&] {
        for (qint64 at = 0; at < from.size(); at += piece)
            std::memcpy(to.data() + at, from.constData() + at, std::size_t(std::min(piece, from.size() - at)));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    });
    return seconds;
}

void report(benchmark::State &state, qint64 bytes, double seconds, double memcpy)
{
    state.counters["MB/s"] = double(bytes) / seconds / 1e6;
    state.counters["memcpy_MB/s"] = double(bytes) / memcpy / 1e6;
    state.counters["x_memcpy_time"] = seconds / memcpy;
    state.counters["seconds"] = seconds;
}

void BM_Append90MinutesIn20msBlocks(benchmark::State &state)
{
    const QByteArray &audio = sessionAudio();
    int run = 0;
    for (auto _ : state) {
        Store store;
        const QString id = QStringLiteral("bench-append-%1").arg(++run);
        store.begin(id);
        const double seconds = secondsOf([&] {
            for (qint64 at = 0; at < audio.size(); at += kBlock)
                finish(store.store->appendPcm(id, audio.mid(at, kBlock)));
        });
        state.SetIterationTime(seconds);
        report(state, audio.size(), seconds, memcpySeconds(audio, kBlock));
        if (finish(store.store->recordingLength(id)) != audio.size())
            state.SkipWithError("the recording lost audio");
    }
    state.SetBytesProcessed(state.iterations() * audio.size());
}

// Cuts every 60-second window (5 s of overlap each side) of the sealed
// 90-minute recording into its tramo WAV; with `write`, each is also sealed
// and written as the recovery does, manifest included.
void BM_Cut90MinutesOfTramos(benchmark::State &state)
{
    const bool write = state.range(0) != 0;
    static Store *prepared = nullptr;
    const QString id = QStringLiteral("bench-cut");
    if (!prepared) {
        prepared = new Store;
        prepared->begin(id);
        const QByteArray &audio = sessionAudio();
        // Larger pieces only to prepare faster; the sealed layout is the same.
        for (qint64 at = 0; at < audio.size(); at += 64000)
            finish(prepared->store->appendPcm(id, audio.mid(at, 64000)));
    }
    const qint64 endMs = kSessionMs;
    const auto windows = TramoPlan::remainder(0, endMs);
    qint64 bytes = 0;
    for (const TramoWindow &w : windows)
        bytes += (w.audioFinMs - w.audioInicioMs) * 32;

    for (auto _ : state) {
        int voiced = 0;
        const double seconds = secondsOf([&] {
            for (const TramoWindow &w : windows) {
                const QByteArray pcm =
                    finish(prepared->store->readRecording(id, w.audioInicioMs * 32, w.audioFinMs * 32));
                QByteArray wav(qsizetype(WavAudio::kHeaderSize) + pcm.size(), Qt::Uninitialized);
                const auto header = WavAudio::header(quint32(pcm.size()));
                std::memcpy(wav.data(), header.data(), header.size());
                std::memcpy(wav.data() + WavAudio::kHeaderSize, pcm.constData(), std::size_t(pcm.size()));
                const bool tieneVoz = WavAudio::tieneVoz(std::span<const std::uint8_t>(
                    reinterpret_cast<const std::uint8_t *>(pcm.constData()), std::size_t(pcm.size())));
                voiced += tieneVoz ? 1 : 0;
                if (write)
                    finish(prepared->store->writeChunk(id, w.indice, w.audioInicioMs, w.audioFinMs, tieneVoz, wav));
            }
        });
        state.SetIterationTime(seconds);
        report(state, bytes, seconds, memcpySeconds(sessionAudio().left(bytes), bytes / qint64(windows.size())));
        state.counters["tramos"] = double(windows.size());
        if (voiced != int(windows.size()))
            state.SkipWithError("a tramo of speech-like audio counted as silence");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

} // namespace

BENCHMARK(BM_Append90MinutesIn20msBlocks)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cut90MinutesOfTramos)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("write")
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
