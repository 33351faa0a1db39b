// What the upload queue costs on this machine, against the stand-in back-end
// in this process over loopback:
// - draining a finished 90-minute recording (90 sealed tramos of about
//   2.24 MB, none sent) against PUTting the same multipart bodies, built
//   beforehand, back to back to the same route;
// - rebuilding the queues of 200 stored sessions of 90 tramos each (uploads
//   held), against parsing their 200 manifests alone, and summarising them;
//   the figures are printed against their targets at the end.

#include "audio/wav_audio.h"
#include "core/clock.h"
#include "core/http_interceptor.h"
#include "core/scheduler.h"
#include "dev_server.h"
#include "dev_store.h"
#include "platform/network_transport.h"
#include "platform/secure_store.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/session_audio_manifest.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/api_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>

namespace {

constexpr int kTramos = 90;
// That is 70 × 32,000 = 2,240,000 bytes, or 1,120,000 samples of 16 bits.
constexpr qint64 kTramoPcmBytes = 70LL * 32'000; // a 60-second window with 5 s of overlap each side

class MemorySecureStore final : public SecureStore
{
public:
    core::Task<std::optional<QString>> read(QString key) override
    {
        // A key that was not written gives nullopt, which keeps it distinct from a key stored with
        // an empty value.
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

class Bearer final : public core::HttpInterceptor
{
public:
    explicit Bearer(QString token) : _token(std::move(token)) {}
    core::Task<core::HttpRequestStep> onRequest(core::HttpRequest request) override
    {
        request.headers.set("Authorization", "Bearer " + _token.toUtf8());
        co_return core::HttpRequestStep::next(std::move(request));
    }

private:
    QString _token;
};

// Awaits the task and leaves its result where a plain function can poll for it. The caller must
// keep both pointers valid until done is set, which happens only after the result is in place. The
// optional lets T have no default constructor.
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

// Turns a coroutine into a blocking call: the task starts here, and the event loop is turned until
// it reports done, since its network replies and timers arrive through that loop. The locals
// outlive the coroutine's use of them because the function cannot return earlier.
template<typename T>
T finish(QCoro::Task<T> task)
{
    bool done = false;
    std::optional<T> out;
    into(std::move(task), &out, &done);
    // The 5 ms caps how long one pass may handle events; it is not a sleep. With nothing pending
    // the call returns at once, so the loop polls and adds little delay to a timed section.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return std::move(*out);
}

void finish(QCoro::Task<> task)
{
    bool done = false;
    intoVoid(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Makes noise from a seeded generator, so the same seed gives the same bytes on every run.
// pcmBytes should be even: the buffer starts uninitialised and is filled in whole 16-bit samples.
QByteArray speechLikeWav(qint64 pcmBytes, unsigned seed)
{
    QByteArray pcm(pcmBytes, Qt::Uninitialized);
    std::minstd_rand random(seed);
    auto *samples = reinterpret_cast<qint16 *>(pcm.data());
    // The remainder lies between 0 and 10,999, so samples run from -5,500 to 5,499. It is cast to
    // int before the subtraction because the generator's type is unsigned and would wrap below
    // zero.
    for (qint64 i = 0; i < pcmBytes / 2; ++i)
        samples[i] = qint16(int(random() % 11000) - 5500);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(pcm.constData()),
                                              std::size_t(pcm.size()));
    const std::vector<std::uint8_t> wav = WavAudio::wrapPcm16(bytes);
    return QByteArray(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
}

double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The stand-in, the sessions client and a store of its own, on real time.
struct Rig {
    core::SystemClock clock;
    core::QtScheduler scheduler;
    DevServer server;
    std::unique_ptr<platform::NetworkTransport> wire;
    std::unique_ptr<ApiService> api;
    std::unique_ptr<SesionesApiService> sesiones;
    QTemporaryDir dir;
    MemorySecureStore keys;
    // Declared after the clock, folder and key store it works with, so it is destroyed before
    // them.
    std::unique_ptr<SessionAudioStore> store;
    QString token;

    Rig()
    {
        server.listen();
        server.setRequestLogLimit(0);
        wire = std::make_unique<platform::NetworkTransport>(scheduler);
        api = std::make_unique<ApiService>(server.baseUrl(), *wire, scheduler, clock);
        const std::optional<DevUser> user = server.store().userById(QString::fromLatin1(devdemo::therapistId));
        const QStringList scopes{QStringLiteral("openid"), QStringLiteral("roles"), QStringLiteral("Mivano")};
        token = server.tokens()
                    .issue(*user, QStringLiteral("Mivano_App"), scopes, server.baseUrl().toString(), server.nowUtcMs())
                    .accessToken;
        // The same token is kept in the rig because the raw PUTs do not pass through this client
        // and must set the header themselves.
        api->client().addInterceptor(std::make_unique<Bearer>(token));
        sesiones = std::make_unique<SesionesApiService>(*api);
        SessionAudioStore::Options options;
        options.rootPath = dir.filePath(QStringLiteral("session_uploads"));
        // The callback captures the rig's address, so a rig must stay where it was constructed.
        options.secureStore = [this] { return &keys; };
        options.clock = &clock;
        store = std::make_unique<SessionAudioStore>(options);
    }

    // Each call gives a fresh queue with no memory of earlier ones. It borrows the rig's client,
    // store, scheduler and clock through raw pointers, so it must be destroyed before the rig.
    std::unique_ptr<TramoUploadQueueService> queue()
    {
        TramoUploadQueueService::Collaborators c;
        c.api = sesiones.get();
        c.store = store.get();
        c.scheduler = &scheduler;
        c.clock = &clock;
        return std::make_unique<TramoUploadQueueService>(std::move(c));
    }

    QString newSesion()
    {
        return finish(sesiones->create(std::nullopt, QStringLiteral("p-1"), QStringLiteral("Paciente"), false, false))
            .id();
    }
};

// The recordings are built on the first call and kept for the life of the process, a little over
// 200 MB in all. Callers touch them before starting a clock, so generating them is not measured.
const QList<QByteArray> &tramoWavs()
{
    static const QList<QByteArray> wavs = [] {
        QList<QByteArray> all;
        for (int i = 0; i < kTramos; ++i)
            all.append(speechLikeWav(kTramoPcmBytes, unsigned(i + 1)));
        return all;
    }();
    return wavs;
}

qint64 totalBytes()
{
    qint64 total = 0;
    for (const QByteArray &wav : tramoWavs())
        total += wav.size();
    return total;
}

// The multipart body the sessions client sends for one tramo.
QByteArray multipartBody(const QByteArray &boundary, const QByteArray &wav, int indice)
{
    QByteArray body;
    auto field = [&](const char *name, const QByteArray &value) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"tramo-" +
        QByteArray::number(indice) + ".wav\"\r\nContent-Type: audio/wav\r\n\r\n" + wav + "\r\n";
    // Windows start every 60 s but last 70 s, so neighbours share 10 s: tramo 1 covers 60,000 to
    // 130,000 ms and tramo 2 starts at 120,000.
    field("audioInicioMs", QByteArray::number(indice * 60'000));
    field("audioFinMs", QByteArray::number(indice * 60'000 + 70'000));
    field("tieneVoz", "true");
    field("sha256", SesionesApiService::sha256Hex(wav));
    field("tramoSegundos", "60");
    body += "--" + boundary + "--\r\n";
    return body;
}

// PUTs the prepared bodies one after the other.
double rawSeconds(Rig &rig)
{
    // The raw run has a session of its own, so its tramos do not count towards those checked after
    // a drain.
    const QString id = rig.newSesion();
    const QByteArray boundary = "halvora-bench-boundary";
    QList<QByteArray> bodies;
    // Building the bodies, including their hashes, happens before the clock starts, so the raw
    // figure is transfer and server time only.
    for (int i = 0; i < kTramos; ++i)
        bodies.append(multipartBody(boundary, tramoWavs()[i], i));
    QNetworkAccessManager manager;
    int failures = 0;
    const double seconds = secondsOf([&] {
        for (int i = 0; i < kTramos; ++i) {
            QNetworkRequest request(rig.server.baseUrl().resolved(
                QUrl(QStringLiteral("api/app/sesiones/%1/tramo/%2").arg(id).arg(i))));
            request.setRawHeader("Authorization", "Bearer " + rig.token.toUtf8());
            request.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + boundary);
            QNetworkReply *reply = manager.put(request, bodies[i]);
            // The next PUT waits for this reply, so exactly one request is under way at a time.
            while (!reply->isFinished())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // A request that got no HTTP answer has no status attribute, which reads as 0 and is
            // counted as a failure too.
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
                ++failures;
            reply->deleteLater();
        }
    });
    // A negative time tells the caller that the run is unusable, since refused uploads could
    // finish sooner and make the baseline look too fast.
    return failures ? -1 : seconds;
}

void BM_DrainFinished90MinuteRecording(benchmark::State &state)
{
    Rig rig;
    const double raw = rawSeconds(rig);
    if (raw < 0) {
        state.SkipWithError("the raw run was refused");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = rig.newSesion();
        finish(rig.store->beginSession(id, std::nullopt, QStringLiteral("Paciente"), std::nullopt, false, false, false,
                                       QDateTime::currentDateTimeUtc()));
        // All 90 tramos are on disk before the queue exists, so nothing can be sent ahead of the
        // measured part.
        for (int i = 0; i < kTramos; ++i)
            finish(rig.store->writeChunk(id, i, i * 60'000, i * 60'000 + 70'000, true, tramoWavs()[i]));
        std::unique_ptr<TramoUploadQueueService> queue = rig.queue();
        state.ResumeTiming();
        const double seconds = secondsOf([&] {
            finish(queue->markSessionFinalized(id, kTramos, kTramos * 60));
            finish(queue->drainUntilSuccess(id));
            // The session's folder disappearing is taken as the end of the work, so the local
            // clean-up is part of the measured time.
            while (QFileInfo::exists(rig.dir.filePath(QStringLiteral("session_uploads/") + id)))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        });
        // The benchmark uses manual time, so this value is what gets reported; the preparation
        // above does not enter it.
        state.SetIterationTime(seconds);
        const DevSesion *stored = rig.server.sessions().find(id);
        // The server's own record is checked, not the queue's word: all 90 tramos and a finalised
        // time must be there.
        if (!stored || stored->tramos.size() != kTramos || !stored->finalizadaMs)
            state.SkipWithError("the recording did not arrive whole");
        state.counters["MB/s"] = double(totalBytes()) / seconds / 1e6;
        state.counters["raw_MB/s"] = double(totalBytes()) / raw / 1e6;
        state.counters["share_of_raw"] = raw / seconds;
        // With 4 s for the drain and 3 s raw, the share is 0.75 and the queue adds 1000 / 90,
        // about 11 ms per tramo. The figure is negative if the drain beats the raw run.
        state.counters["queue_ms_per_tramo"] = (seconds - raw) * 1000 / kTramos;
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
}
BENCHMARK(BM_DrainFinished90MinuteRecording)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// 200 session folders with 90-chunk manifests and their tramo files.
struct ManyStored {
    Rig rig;
    QStringList ids;

    ManyStored()
    {
        const QByteArray wav = speechLikeWav(32'000, 7); // small files: the scan reads none
        for (int s = 0; s < 200; ++s) {
            const QString id = QStringLiteral("bench-%1").arg(s, 4, 10, QLatin1Char('0'));
            ids.append(id);
            // Sessions begin one hour apart going back in time, so the last one is a little over
            // eight days old.
            finish(rig.store->beginSession(id, std::nullopt, QStringLiteral("Paciente %1").arg(s), std::nullopt, false,
                                           false, false, QDateTime::currentDateTimeUtc().addSecs(-s * 3600)));
            for (int i = 0; i < kTramos; ++i)
                finish(rig.store->writeChunk(id, i, i * 60'000, i * 60'000 + 70'000, true, wav));
            // The store is marked directly, with no queue in existence, so preparing the 18,000
            // tramos starts no upload.
            finish(rig.store->markFinalized(id, kTramos, kTramos * 60));
        }
        // Nothing leaves: every upload is held unanswered.
        rig.server.faults().hold("/api/app/sesiones/*", 1'000'000);
    }
};

ManyStored &manyStored()
{
    // Built once, because writing the folders is slow, and held by a pointer that is not deleted,
    // so no destructor runs after main's QCoreApplication is gone.
    static ManyStored *stored = new ManyStored;
    return *stored;
}

// What a person waits for, against what it must stay under.
constexpr double kRecoveryTargetMs = 200;
constexpr double kSummaryTargetMs = 1;

// Each figure's mean and slowest run, printed after the table against its target.
struct Verdicts {
    // This holds the slowest run; the mean comes from dividing the total below by the number of
    // runs.
    double recoveryMs = 0;
    double recoveryTotalMs = 0;
    int runs = 0;
    // The highest of the per-run means, each taken over 50 calls.
    double summaryMs = 0;
    double parseMs = 0;
    int sendsOut = 0;
} verdicts;

void BM_RecoverTwoHundredSessions(benchmark::State &state)
{
    ManyStored &stored = manyStored();
    // Measured once, before the first recovery, and it includes reading the manifests from disk as
    // well as parsing them.
    const double parseOnly = secondsOf([&] {
        for (const QString &id : stored.ids) {
            QFile file(stored.rig.dir.filePath(QStringLiteral("session_uploads/%1/manifest.json").arg(id)));
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(SessionAudioManifest::fromJson(file.readAll()));
        }
    });
    verdicts.parseMs = parseOnly * 1000;
    for (auto _ : state) {
        std::unique_ptr<TramoUploadQueueService> queue = stored.rig.queue();
        const double seconds = secondsOf([&] { finish(queue->recoverPendingSessions()); });
        state.SetIterationTime(seconds);
        // The held uploads cannot complete, so every iteration should find the same 200 sessions
        // pending.
        if (queue->pendingUploadsCount() != 200)
            state.SkipWithError("not every queue was rebuilt");
        // The summary screens ask for on every change: the mean of many calls.
        constexpr int kCalls = 50;
        const double summary = secondsOf([&] {
            for (int i = 0; i < kCalls; ++i)
                benchmark::DoNotOptimize(queue->pendingSessions());
        }) / kCalls;
        state.counters["ratio_to_parsing"] = seconds / parseOnly;
        state.counters["parse_only_ms"] = parseOnly * 1000;
        state.counters["of_target"] = seconds * 1000 / kRecoveryTargetMs;
        state.counters["pendingSessions_ms"] = summary * 1000;
        state.counters["pendingSessions_of_target"] = summary * 1000 / kSummaryTargetMs;
        verdicts.recoveryMs = std::max(verdicts.recoveryMs, seconds * 1000);
        verdicts.recoveryTotalMs += seconds * 1000;
        ++verdicts.runs;
        verdicts.summaryMs = std::max(verdicts.summaryMs, summary * 1000);
        state.PauseTiming();
        // The uploads the recovery started, held by the stand-in.
        const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < settle)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Read only after the 300 ms wait, because the requests need turns of the event loop to
        // reach the server.
        verdicts.sendsOut = std::max(verdicts.sendsOut, stored.rig.server.heldCount());
        state.counters["sends_out"] = stored.rig.server.heldCount();
        // The queue goes first, so that dropping its requests next does not leave it there to send
        // them again.
        queue.reset();
        // The network layer sends a request once more by itself when its
        // kept-alive connection closes: drop until nothing comes back.
        for (int quiet = 0; quiet < 3;) {
            quiet = stored.rig.server.heldCount() == 0 ? quiet + 1 : 0;
            stored.rig.server.dropHeld();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (std::chrono::steady_clock::now() < until)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RecoverTwoHundredSessions)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Zero means the recovery benchmark did not run, for example because a filter left it out;
    // there is then nothing to report, and the mean would divide by zero runs.
    if (verdicts.recoveryMs > 0) {
        // A mean of 150 ms against 200 prints 0.75x and "met"; a figure exactly on its target
        // counts as missed.
        auto line = [](const char *what, double ms, double target) {
            std::printf("%-46s %8.2f ms  target < %g ms  %.2fx of target  %s\n", what, ms, target, ms / target,
                        ms < target ? "met" : "MISSED");
        };
        std::printf("\nAgainst the targets:\n");
        line("recovery of 200 folders of 90 tramos, mean", verdicts.recoveryTotalMs / verdicts.runs,
             kRecoveryTargetMs);
        line("recovery of 200 folders of 90 tramos, slowest", verdicts.recoveryMs, kRecoveryTargetMs);
        line("pendingSessions() over 200 queues", verdicts.summaryMs, kSummaryTargetMs);
        std::printf("%-46s %8.2f ms  (the mean recovery is %.1fx of it)\n", "parsing the 200 manifests alone", verdicts.parseMs,
                    verdicts.recoveryTotalMs / verdicts.runs / verdicts.parseMs);
        // The highest number of held requests is printed beside the queue's own limit for
        // comparison, without a verdict.
        std::printf("%-46s %8d     limit %d\n", "uploads under way right after the recovery", verdicts.sendsOut,
                    TramoUploadQueueService::kSendLimit);
    }
    return 0;
}
