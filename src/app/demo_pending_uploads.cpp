/*
 * Fills the session audio store with demo recordings and then opens the list of pending uploads,
 * if an environment variable asks for it. The start function waits for the first arrival at
 * /today-view and only then spawns the seeding, with the navigation after it. For each recording
 * the start time is settled first; then the store gets the session, its chunks and the final mark,
 * in that order.
 */
#include "app/demo_pending_uploads.h"

#include "audio/tramo_plan.h"
#include "audio/wav_audio.h"
#include "core/app_time.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/session_audio_store.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

Q_LOGGING_CATEGORY(lcDemoUploads, "halvora.demo.uploads")

namespace {

struct DemoRecording {
    const char *sesionId;
    const char *pacienteId;
    const char *pacienteNombre;
    qint64 hoursAgo;
    int seconds;
};

// The same ids, patients and lengths as the stand-in's demo sessions
// (devserver/dev_sessions.cpp, DevSessions::seedDemoRecordings).
const DemoRecording kRecordings[] = {
    {"5e551017-de00-4000-8000-00000000d001", "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1012", "Paula Techera", 2, 170},
    {"5e551017-de00-4000-8000-00000000d002", "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1011", "Bruno Castro", 26, 95},
    {"5e551017-de00-4000-8000-00000000d003", "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1009", "Nicolás Fagúndez", 50, 130},
};

// A quiet tone standing in for a voice: small files, and the transcriber of
// the stand-in treats it as speech.
QByteArray demoPcm(qint64 ms)
{
    // 16 samples per millisecond make 16 kHz, at two bytes each: 3000 ms give 48000 samples and
    // 96000 bytes.
    const qsizetype samples = qsizetype(ms * 16);
    QByteArray pcm(samples * 2, '\0');
    auto *data = reinterpret_cast<qint16 *>(pcm.data());
    // A 180 Hz sine peaking at 3000 of the 32767 a sample can hold, about a tenth of full scale.
    for (qsizetype i = 0; i < samples; ++i)
        data[i] = qint16(3000 * std::sin(double(i) * 2 * std::numbers::pi * 180 / 16000));
    return pcm;
}

// When the stand-in says the recording began (it lays its demo sessions out
// in the practice's free hours), else that many hours ago.
core::Task<QDateTime> startOf(DemoRecording recording)
{
    const QDateTime hoursAgo =
        QDateTime::fromMSecsSinceEpoch(core::appClock().nowUtcMs(), Qt::UTC).addSecs(-3600 * recording.hoursAgo);
    if (!core::locator().isRegistered<SesionesApiService>())
        co_return hoursAgo;
    SesionesApiService *api = &core::locator().get<SesionesApiService>();
    const QString sesionId = QString::fromLatin1(recording.sesionId);
    std::optional<QDateTime> began;
    // A failed request is logged and goes no further: began stays empty, and the recording gets
    // the time counted back from now.
    try {
        const models::SesionDto sesion = co_await api->get(sesionId);
        began = sesion.grabacionIniciadaEn();
    } catch (...) {
        qCInfo(lcDemoUploads).noquote() << QStringLiteral("Demo: the stand-in has no start for ") + sesionId + QStringLiteral(": ")
                                                + core::errorText(std::current_exception());
    }
    const QDateTime result = began && began->isValid() ? *began : hoursAgo;
    co_return result;
}

core::Task<> seedOne(SessionAudioStore *store, DemoRecording recording)
{
    const QString sesionId = QString::fromLatin1(recording.sesionId);
    const std::optional<SessionAudioManifest> existing = co_await store->readManifest(sesionId);
    // Any manifest, whatever its state, counts as seeded, so a later start neither repeats nor
    // overwrites the recording.
    if (existing)
        co_return;
    const QDateTime startedAt = co_await startOf(recording);
    co_await store->beginSession(sesionId, QString::fromLatin1(recording.pacienteId),
                                 QString::fromUtf8(recording.pacienteNombre), std::nullopt, false, false, false,
                                 startedAt);
    const qint64 lengthMs = qint64(recording.seconds) * 1000;
    const std::vector<TramoWindow> windows = TramoPlan::remainder(0, lengthMs);
    // Each chunk is stored with the full bounds of its window though it holds at most 3 s of
    // sound, so the files stay small while the bounds still cover the whole recording.
    for (const TramoWindow &window : windows) {
        // Only the first seconds of each window: enough to be a real WAV.
        const QByteArray pcm = demoPcm(std::min<qint64>(3000, window.audioFinMs - window.audioInicioMs));
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(pcm.constData()),
                                                  std::size_t(pcm.size()));
        const std::vector<std::uint8_t> wav = WavAudio::wrapPcm16(bytes);
        const QByteArray wavBytes(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
        co_await store->writeChunk(sesionId, window.indice, window.audioInicioMs, window.audioFinMs, true, wavBytes);
    }
    const int total = int(windows.size());
    // The length given is the recording's nominal one, such as 170 s, not that of the sound
    // written.
    co_await store->markFinalized(sesionId, total, recording.seconds);
}

// Signed in, so the stand-in answers when each recording began; then the list.
core::Task<> seedAndOpenPendingUploads(core::NavigationService *navigation)
{
    co_await seedDemoPendingUploads();
    const QString path = QStringLiteral("/pending-uploads-view");
    co_await navigation->navigateTo(path);
}

} // namespace

bool demoPendingUploadsEnabled()
{
    // Only a value that reads as the number 1 turns the demo on; unset or non-numeric text reads
    // as 0.
    return qEnvironmentVariableIntValue("HALVORA_DEMO_PENDING_UPLOADS") == 1;
}

core::Task<> seedDemoPendingUploads()
{
    SessionAudioStore *store = &core::locator().get<SessionAudioStore>();
    // One after the other: an error from the store ends the loop, and the remaining recordings are
    // not seeded.
    for (const DemoRecording &recording : kRecordings)
        co_await seedOne(store, recording);
}

void startDemoPendingUploads()
{
    if (!demoPendingUploadsEnabled())
        return;
    qCInfo(lcDemoUploads) << "Demo: seeding the pending uploads of the stand-in's demo sessions at the first screen";
    auto &navigation = core::locator().get<core::NavigationService>();
    // On the heap because the slot needs the handle that connect() returns only after the lambda
    // has been made, and because it must outlive this function.
    auto *connection = new QMetaObject::Connection;
    *connection = QObject::connect(
        &navigation, &core::NavigationService::routeEvent, &navigation,
        [connection, &navigation](core::RouteEventKind, const QString &route, bool isPopup, const QString &) {
            if (isPopup || route != QLatin1String("/today-view"))
                return;
            // Disconnecting before anything else makes this a single run: later visits to
            // /today-view seed nothing and never touch the deleted handle.
            QObject::disconnect(*connection);
            delete connection;
            // A slot cannot await, so the work is spawned and goes on after the route event has
            // been handled.
            core::spawn(seedAndOpenPendingUploads(&navigation), "seedAndOpenPendingUploads");
        });
}
