#pragma once

// The upload queue against an in-process stand-in back-end over loopback, on
// virtual time, with a session store of its own (a temporary folder, its key
// in memory). For the queue's tests, the crash tests and the upload screens.

#include "audio/tramo_plan.h"
#include "audio/wav_audio.h"
#include "dev_server.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_secure_store.h"
#include "fakes/fake_wake_lock.h"
#include "platform/durable_file.h"
#include "platform/network_transport.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/api_service.h"
#include "services/shell/connectivity_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"

#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <span>
#include <functional>
#include <memory>

namespace testing_support {

// `seconds` of PCM (16 kHz mono, 16-bit): a tone when `voice`, else silence.
inline QByteArray pcmOf(double seconds, bool voice = true)
{
    const qsizetype samples = qsizetype(seconds * 16000);
    QByteArray pcm(samples * 2, '\0');
    if (voice) {
        auto *data = reinterpret_cast<qint16 *>(pcm.data());
        for (qsizetype i = 0; i < samples; ++i)
            data[i] = qint16(8000 * std::sin(double(i) * 2 * std::numbers::pi * 220 / 16000));
    }
    return pcm;
}

inline QByteArray wavOf(const QByteArray &pcm)
{
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(pcm.constData()),
                                              std::size_t(pcm.size()));
    const std::vector<std::uint8_t> wav = WavAudio::wrapPcm16(bytes);
    return QByteArray(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
}

// A loopback address nobody listens on: a probe is refused at once.
inline QUrl closedAddress()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

// A probe of the API server that counts itself while it runs.
inline core::Task<bool> countedProbe(QUrl address, FakeScheduler *scheduler, int *underWay)
{
    ++*underWay;
    struct Done {
        int *count;
        ~Done() { --*count; }
    } done{underWay};
    co_return co_await probeInternet(address, *scheduler);
}

inline core::Task<> recordWatch(QStringList *watched, QString sesionId)
{
    watched->append(sesionId);
    co_return;
}

// The wire, counting the requests under way: QNetworkAccessManager talks HTTP
// on a thread of its own, so a quiet event loop does not mean a quiet wire.
class CountingTransport final : public core::Transport
{
public:
    explicit CountingTransport(core::Transport &inner) : _inner(inner) {}
    core::Task<core::TransportReply> send(core::TransportRequest request) override
    {
        ++underWay;
        struct Done {
            int *count;
            ~Done() { --*count; }
        } done{&underWay};
        co_return co_await _inner.send(std::move(request));
    }
    int underWay = 0;

private:
    core::Transport &_inner;
};

struct UploadRig {
    static constexpr qint64 kQuietMs = 12;
    static constexpr qint64 kWireWaitMs = 5000;

    // What the requests carry: the demo therapist's token on every one, or
    // only what a session added to the client later sets.
    enum class Bearer { demoTherapist, session };

    explicit UploadRig(QString root = {}, Bearer bearer = Bearer::demoTherapist)
        : rootPath(root.isEmpty() ? dir.filePath(QStringLiteral("session_uploads")) : root)
    {
        if (server.listen() == 0)
            throw std::runtime_error("the stand-in back-end could not listen");
        server.setClock([this] { return clock.nowUtcMs(); });
        api = std::make_unique<ApiService>(server.baseUrl(), counted, clock, clock);
        if (bearer == Bearer::demoTherapist)
            api->client().addInterceptor(std::make_unique<BearerInterceptor>(devAccessToken(server)));
        sesiones = std::make_unique<SesionesApiService>(*api);
        reopen();
    }

    ~UploadRig()
    {
        freeTheDisk();
        queue.reset();
        store.reset();
        sesiones.reset();
        api.reset();
        // A request or probe still under way resumes from the event loop and
        // counts itself down in this rig: close the wire and let them end
        // while the rig still exists, not in whatever takes its place later.
        wire.reset();
        QElapsedTimer settling;
        settling.start();
        while ((counted.underWay > 0 || probesUnderWay > 0) && settling.elapsed() < kWireWaitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents();
        }
    }

    // A new store and queue over the same folder and key, as after a restart.
    void reopen()
    {
        queue.reset();
        SessionAudioStore::Options options;
        options.rootPath = rootPath;
        options.secureStore = [this] { return &keys; };
        options.clock = &clock;
        options.account = account;
        store = std::make_unique<SessionAudioStore>(options);
        TramoUploadQueueService::Collaborators c;
        c.api = sesiones.get();
        c.store = store.get();
        c.scheduler = &clock;
        c.clock = &clock;
        c.wakeLock = &wakeLock;
        const QUrl address = probeAddress.isValid() ? probeAddress : server.baseUrl();
        FakeScheduler *scheduler = &clock;
        int *probes = &probesUnderWay;
        c.probe = [address, scheduler, probes] { return countedProbe(address, scheduler, probes); };
        QStringList *list = &watched;
        if (watchNote)
            c.watchNote = watchNote;
        else
            c.watchNote = [list](QString sesionId, std::optional<QString>, std::optional<QString>) {
                return recordWatch(list, sesionId);
            };
        queue = std::make_unique<TramoUploadQueueService>(std::move(c));
    }

    QString newSesion(const QString &nombre = QStringLiteral("Ana María López"))
    {
        return runSync(sesiones->create(std::nullopt, QStringLiteral("p-ana"), nombre, false, false)).id();
    }

    // Opens the session's folder as a recording does.
    void begin(const QString &sesionId, qint64 startedAtMs = 1'767'261'600'000 /* 2026-01-01 10:00 UTC */)
    {
        runSync(store->beginSession(sesionId, QStringLiteral("p-ana"), QStringLiteral("Ana María López"), std::nullopt,
                                    false, false, false, QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::UTC)));
    }

    // Writes tramo `indice` of a 60-second plan (`seconds` of audio) to the
    // store and gives the upload the recording would enqueue.
    TramoUpload writeTramo(const QString &sesionId, int indice, double seconds = 1.0, bool voice = true)
    {
        const QByteArray wav = wavOf(pcmOf(seconds, voice));
        const qint64 start = std::max<qint64>(0, indice * 60'000 - 5'000);
        const qint64 end = start + qint64(seconds * 1000);
        runSync(store->writeChunk(sesionId, indice, start, end, voice, wav));
        TramoUpload upload;
        upload.indice = indice;
        upload.path = runSync(store->chunkFile(sesionId, indice));
        upload.audioInicioMs = start;
        upload.audioFinMs = end;
        upload.tieneVoz = voice;
        return upload;
    }

    // The disk under this rig's store takes no more writes (as a full disk),
    // until freeTheDisk.
    void fillTheDisk()
    {
        const QString root = rootPath;
        DurableFile::writeFaultHook() = [root](const QString &path) {
            return path.startsWith(root) ? QStringLiteral("No space left on device") : QString();
        };
    }
    void freeTheDisk() { DurableFile::writeFaultHook() = {}; }

    // A recording whose disk filled 65 s in: it went on in memory, its two
    // minutes reached the server from there (tramo 0 up to 65 s, tramo 1 up
    // to 125 s), and Halvora was killed at 150 s. Afterwards the rig is a new
    // run on the same folder, with the disk still full.
    QString memoryRecordingCutByACrash(const QString &nombre = QStringLiteral("Agustina Ferreira"),
                                       qint64 startedAtMs = 1'767'261'600'000)
    {
        const QString id = newSesion(nombre);
        runSync(store->beginSession(id, QStringLiteral("p-agustina"), nombre, std::nullopt, false, false, false,
                                    QDateTime::fromMSecsSinceEpoch(startedAtMs, Qt::UTC)));
        const QByteArray raw = pcmOf(150.0);
        runSync(store->appendPcm(id, raw.left(65 * 32'000)));
        fillTheDisk();
        queue->bind(id, QStringLiteral("p-agustina"), nombre);
        for (int i : {0, 1}) {
            const TramoWindow window = TramoPlan::window(i, 60'000, (i + 1) * 60'000 + 5'000);
            TramoUpload upload;
            upload.indice = i;
            upload.audio =
                wavOf(raw.mid(window.audioInicioMs * 32, (window.audioFinMs - window.audioInicioMs) * 32));
            upload.audioInicioMs = window.audioInicioMs;
            upload.audioFinMs = window.audioFinMs;
            queue->enqueue(upload);
        }
        drive([&] { return queue->missingCount() == 0; });
        for (qint64 heard = 66'000; heard <= 150'000; heard += 1'000)
            store->noteHeardUntil(id, heard);
        server.clearRequests();
        reopen();
        return id;
    }

    // Lets the event loop run (real loopback traffic) until it falls quiet,
    // then moves virtual time to the next timer, until `done` holds; false
    // when `maxVirtualMs` pass first. Time moves only while nothing happens on
    // the wire, so the stand-in's log holds the exact virtual times.
    bool drive(const std::function<bool()> &done, qint64 maxVirtualMs = 60'000)
    {
        const qint64 until = clock.now() + maxVirtualMs;
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        QElapsedTimer wire;
        wire.start();
        // Every event this thread delivers, posted calls included (the
        // dispatcher's own answer counts only timers and sockets).
        struct Deliveries final : QObject {
            qint64 count = 0;
            bool eventFilter(QObject *, QEvent *) override
            {
                ++count;
                return false;
            }
        } deliveries;
        QCoreApplication::instance()->installEventFilter(&deliveries);
        while (true) {
            QElapsedTimer quiet;
            quiet.start();
            // Quiet is a pass that delivered nothing, at least kQuietMs after
            // the last one that did: on a busy machine this thread can be put
            // aside for longer than that with a call still posted to it.
            bool delivered = true;
            while (delivered || quiet.elapsed() < kQuietMs) {
                const qint64 before = deliveries.count;
                const bool dispatched = dispatcher->processEvents(QEventLoop::AllEvents);
                if (done())
                    return true;
                QCoreApplication::sendPostedEvents();
                delivered = dispatched || deliveries.count != before;
                if (delivered)
                    quiet.restart();
            }
            if (done())
                return true;
            // A request on the wire (not one the stand-in holds) is waited for in real time.
            // Held requests whose client gave up do not count: the client's next
            // try may still be on its way to the stand-in, and moving the clock on
            // then would end it by its connect limit before the stand-in saw it.
            if ((counted.underWay > server.heldWaitingCount() || probesUnderWay > 0) && wire.elapsed() < kWireWaitMs) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                continue;
            }
            wire.restart();
            const qint64 next = clock.nextDue();
            if (clock.now() >= until || next < 0)
                return done();
            clock.advance(std::max<qint64>(0, std::min(next, until) - clock.now()));
        }
    }

    // Runs the task while virtual time moves on.
    template<typename T>
    bool finish(QCoro::Task<T> task, qint64 maxVirtualMs = 60'000)
    {
        auto outcome = start(std::move(task));
        const bool done = drive([&] { return outcome->done; }, maxVirtualMs);
        if (outcome->error)
            std::rethrow_exception(outcome->error);
        return done;
    }

    QString tramoPath(const QString &sesionId, int indice) const
    {
        return QStringLiteral("/api/app/sesiones/%1/tramo/%2").arg(sesionId).arg(indice);
    }
    QList<DevRequest> putsOf(const QString &sesionId, int indice) const
    {
        return server.requestsTo(tramoPath(sesionId, indice).toUtf8());
    }
    QList<DevRequest> finishesOf(const QString &sesionId) const
    {
        return server.requestsTo(QStringLiteral("/api/app/sesiones/%1/finalizar-grabacion").arg(sesionId).toUtf8());
    }
    bool folderExists(const QString &sesionId) const { return QFileInfo::exists(rootPath + QLatin1Char('/') + sesionId); }

    QTemporaryDir dir;
    QString rootPath;
    // Where the queue's probe knocks; none: the stand-in itself.
    QUrl probeAddress;
    // The account a new recording's folder names as its owner (from the
    // next reopen on); none: folders name nobody, as older versions wrote them.
    std::function<std::optional<QString>()> account;
    FakeScheduler clock;
    DevServer server;
    std::unique_ptr<platform::NetworkTransport> wire = std::make_unique<platform::NetworkTransport>(clock);
    CountingTransport counted{*wire};
    std::unique_ptr<ApiService> api;
    std::unique_ptr<SesionesApiService> sesiones;
    FakeSecureStore keys;
    FakeWakeLock wakeLock;
    QStringList watched;
    // Where the queue hands finished sessions (from the next reopen on);
    // none: they are listed in `watched`.
    std::function<core::Task<>(QString, std::optional<QString>, std::optional<QString>)> watchNote;
    int probesUnderWay = 0;
    std::unique_ptr<SessionAudioStore> store;
    std::unique_ptr<TramoUploadQueueService> queue;
};

} // namespace testing_support
