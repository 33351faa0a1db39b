#include "services/recording/tramo_upload_queue_service.h"

#include "audio/session_pcm_format.h"
#include "audio/tramo_plan.h"
#include "audio/wav_audio.h"
#include "core/http_failure.h"
#include "core/json.h"
#include "models/recording/subir_tramo_result.h"
#include "platform/durable_file.h"
#include "platform/wake_lock.h"
#include "services/notes/sesiones_api_service.h"
#include "services/recording/sealed_audio_file.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

// Recovery of pending sessions: after a restart, or when a screen that shows
// pending work opens, every unfinished recording on the disk is rebuilt into
// its queue, missing tramos are cut again from its raw audio, and what cannot
// go yet is listed with its reason.

namespace {

constexpr qint64 kPcmBytesPerMs = 32; // 16 kHz mono, 16-bit
constexpr qint64 kPcmBytesPerSecond = 32'000;

// A tramo cut again from a stored recording could not be written: the disk
// is full or does not allow writing. The session waits, whole, for room.
class DiskRefusedError : public FileError
{
public:
    explicit DiskRefusedError(const FileError &cause)
        : FileError(FileError::Kind::other, cause.path(), detailOf(cause))
    {}

private:
    // The system's words, without the path the error text ends with.
    static QString detailOf(const FileError &cause)
    {
        QString detail = QString::fromUtf8(cause.what());
        const QString tail = QStringLiteral(": ") + cause.path();
        if (detail.endsWith(tail))
            detail.chop(tail.size());
        return detail;
    }
};

// What every listed recording says of itself: its session, the patient, when
// it began and how long it ran (whole seconds of audio when not recorded).
template<typename Listed>
Listed listedFrom(const SessionAudioManifest &manifest)
{
    Listed listed;
    listed.sesionId = manifest.sesionId;
    listed.pacienteNombre = manifest.pacienteNombre && !manifest.pacienteNombre->trimmed().isEmpty()
        ? *manifest.pacienteNombre
        : QStringLiteral("Sesión");
    if (manifest.startedAtMs)
        listed.startedAt = core::Instant::fromMillis(*manifest.startedAtMs);
    if (manifest.duracionGrabadaSeg)
        listed.duracionGrabadaSeg = manifest.duracionGrabadaSeg;
    else if (manifest.recordedBytes >= kPcmBytesPerSecond)
        listed.duracionGrabadaSeg = int(manifest.recordedBytes / kPcmBytesPerSecond);
    return listed;
}

models::BlockedRecording blockedFrom(const SessionAudioManifest &manifest)
{
    return listedFrom<models::BlockedRecording>(manifest);
}

models::RecordingAwaitingKey awaitingKeyFrom(const SessionAudioManifest &manifest)
{
    return listedFrom<models::RecordingAwaitingKey>(manifest);
}

models::UnreadableRecording unreadableFrom(const SessionAudioManifest &manifest, bool otherKey, bool noKeyring)
{
    models::UnreadableRecording lost = listedFrom<models::UnreadableRecording>(manifest);
    lost.otherKey = otherKey;
    lost.noKeyring = noKeyring;
    return lost;
}

} // namespace

// ---- Recovery -------------------------------------------------------------------------------

core::Task<> TramoUploadQueueService::recoverPendingSessions()
{
    const auto alive = _alive.guard();
    // 1-2.
    if (_recovering || !_store)
        co_return;
    _recovering = true;
    std::exception_ptr failure;
    try {
        // Folders the server already confirmed (the program stopped before
        // deleting them) hold audio nobody needs any more: delete them.
        // Every manifest is read once, for both.
        const QList<SessionAudioManifest> all = co_await _store->listSessions();
        if (!alive)
            co_return;
        co_await _deleteConfirmedFolders(all);
        if (!alive)
            co_return;
        // 3. The queues are rebuilt first, without sending: the sends start
        // afterwards, a few at a time across every session. Each folder on
        // its own: one whose audio cannot be opened is set apart for the
        // therapist, and any other failure waits until the rest are rebuilt.
        QList<models::UnreadableRecording> unreadable;
        QList<models::BlockedRecording> blocked;
        QList<models::RecordingAwaitingKey> awaitingKey;
        // Asked once for every folder: the keyring answers once a run.
        const SessionAudioKeyring::Standing standing = co_await _store->keyStanding();
        if (!alive)
            co_return;
        const bool noKeyring = standing == SessionAudioKeyring::Standing::noKeyring;
        for (const SessionAudioManifest &manifest : all) {
            if (!_store->isPending(manifest) || !_mayRecover(manifest))
                continue;
            Queue queue = _queueOf(manifest.sesionId);
            if (queue && ((queue->live && !queue->finalized) || queue->serverFinalized || queue->serverGone))
                continue;
            std::optional<models::UnreadableRecording> lost;
            bool diskRefused = false;
            try {
                // Sealed with the keyring's key, which this run could not
                // read: left whole for a start that can.
                const bool waits = co_await _store->waitsForStoredKey(manifest.sesionId);
                if (!alive)
                    co_return;
                if (waits) {
                    if (Queue partial = _queueOf(manifest.sesionId); partial && !partial->live && partial->inFlight == 0)
                        _removeQueue(manifest.sesionId);
                    awaitingKey.append(awaitingKeyFrom(manifest));
                    continue;
                }
                const bool opened = co_await _recoverOne(manifest);
                if (!alive)
                    co_return;
                if (!opened)
                    lost = unreadableFrom(manifest, true, noKeyring);
            } catch (const SealedAudioError &error) {
                lost = unreadableFrom(manifest, error.isOtherKey(), noKeyring);
            } catch (const DiskRefusedError &error) {
                // Listed with what to do; the next recovery tries again.
                qCWarning(lcUploadQueue).noquote()
                    << QStringLiteral("A stored session waits for room on the disk: ") + QString::fromUtf8(error.what());
                diskRefused = true;
            } catch (...) {
                qCWarning(lcUploadQueue).noquote()
                    << QStringLiteral("Recovering a stored session failed: ") +
                        core::errorText(std::current_exception());
                if (!failure)
                    failure = std::current_exception();
            }
            if (!alive)
                co_return;
            if (lost) {
                qCWarning(lcUploadQueue).noquote()
                    << (lost->otherKey ? QStringLiteral("A stored session was sealed with a key this computer no longer has")
                                       : QStringLiteral("A stored session's audio is damaged"));
                // A queue half rebuilt for it would send audio that cannot be read.
                if (Queue partial = _queueOf(manifest.sesionId); partial && !partial->live && partial->inFlight == 0)
                    _removeQueue(manifest.sesionId);
                unreadable.append(*lost);
            }
            if (diskRefused) {
                // Half rebuilt, it would be listed a second time and never finish.
                if (Queue partial = _queueOf(manifest.sesionId); partial && !partial->live && partial->inFlight == 0)
                    _removeQueue(manifest.sesionId);
                // A disk that took nothing may not have noted that its audio
                // all went and the recording was finished: then nothing waits.
                const _ServerStanding standing = co_await _askServerStanding(manifest.sesionId);
                if (!alive)
                    co_return;
                if (standing == _ServerStanding::finished) {
                    co_await _settleFinishedElsewhere(manifest);
                    if (!alive)
                        co_return;
                    continue;
                }
                models::BlockedRecording waiting = blockedFrom(manifest);
                // The manifest may not have learnt how much audio reached the disk.
                try {
                    const qint64 bytes = co_await _store->recordingLength(manifest.sesionId);
                    if (bytes >= kPcmBytesPerSecond)
                        waiting.duracionGrabadaSeg = int(bytes / kPcmBytesPerSecond);
                } catch (...) {
                }
                if (!alive)
                    co_return;
                blocked.append(waiting);
            }
        }
        _unreadable = unreadable;
        _blocked = blocked;
        if (!awaitingKey.isEmpty())
            qCWarning(lcUploadQueue).noquote()
                << QStringLiteral("%1 stored session(s) wait for the keyring, which this run could not read")
                       .arg(awaitingKey.size());
        _awaitingKey = awaitingKey;
        // 4. A session whose audio is all on the server owes only its finish.
        const QStringList order = _order;
        for (const QString &sesionId : order) {
            Queue queue = _queueOf(sesionId);
            if (!queue || queue->serverFinalized || queue->serverGone || (queue->live && !queue->finalized))
                continue;
            if (_sessionDrained(*queue))
                core::spawn(_maybeFinalize(queue), "TramoUploadQueueService._maybeFinalize");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // 5. Whatever was rebuilt starts sending, even after a failure.
    _recovering = false;
    _bump();
    _fillSlots();
    if (failure)
        std::rethrow_exception(failure);
}

core::Task<bool> TramoUploadQueueService::_recoverOne(SessionAudioManifest manifest)
{
    const auto alive = _alive.guard();
    const bool opens = co_await _store->opensWithThisKey(manifest.sesionId);
    if (!alive || !opens)
        co_return false;
    co_await _hydrateFromManifest(manifest);
    if (!alive)
        co_return false;
    if (Queue queue = _queueOf(manifest.sesionId))
        queue->recovered = true;
    co_return true;
}

core::Task<> TramoUploadQueueService::discardUnreadable(QString sesionId)
{
    const auto alive = _alive.guard();
    const auto listed = std::find_if(_unreadable.begin(), _unreadable.end(),
                                     [&](const models::UnreadableRecording &r) { return r.sesionId == sesionId; });
    // Only audio that can never be opened again is deleted without the server.
    if (listed == _unreadable.end() || !_store || _queueOf(sesionId))
        co_return;
    co_await _store->deleteSession(sesionId);
    if (!alive)
        co_return;
    _unreadable.removeIf([&](const models::UnreadableRecording &r) { return r.sesionId == sesionId; });
    _bump();
}

core::Task<> TramoUploadQueueService::discardGoneRecording(QString sesionId)
{
    const auto alive = _alive.guard();
    const Queue queue = _queueOf(sesionId);
    // Only what the server has said it no longer has, and never under the
    // recording still being made or a send still out.
    if (!queue || !queue->serverGone || !_isOwn(*queue) || (queue->live && !queue->finalized) || queue->inFlight > 0)
        co_return;
    if (_store) {
        co_await _store->deleteSession(sesionId);
        if (!alive)
            co_return;
    }
    if (_queueOf(sesionId) == queue)
        _removeQueue(sesionId);
    _bump();
}

core::Task<> TramoUploadQueueService::_deleteConfirmedFolders(QList<SessionAudioManifest> all)
{
    const auto alive = _alive.guard();
    for (const SessionAudioManifest &manifest : all) {
        Queue queue = _queueOf(manifest.sesionId);
        // Also a folder whose disk could not be told of the finish this run.
        const bool confirmedHere = queue && queue->serverFinalized;
        if (!manifest.serverFinalized && !confirmedHere)
            continue;
        if (queue && queue->finalizing)
            continue; // its own finish deletes it in a moment
        bool deleted = false;
        try {
            co_await _store->deleteSession(manifest.sesionId);
            deleted = true;
        } catch (...) {
            qCDebug(lcUploadQueue) << "Deleting a confirmed session folder failed";
        }
        if (!alive)
            co_return;
        if (deleted && confirmedHere && _queueOf(manifest.sesionId) == queue)
            _removeQueue(manifest.sesionId);
    }
}

core::Task<TramoUploadQueueService::_ServerStanding> TramoUploadQueueService::_askServerStanding(QString sesionId)
{
    try {
        const models::SesionDto sesion = co_await _api.get(sesionId);
        // Ended by a finish, which gave it its totals; a recording the server
        // closed by itself still owes them, and is finished as any other.
        if (sesion.grabacionFinalizadaEn() && sesion.totalTramos())
            co_return _ServerStanding::finished;
        co_return _ServerStanding::open;
    } catch (...) {
        if (_isSessionNotFound(std::current_exception()))
            co_return _ServerStanding::gone;
        qCDebug(lcUploadQueue) << "Asking the server about a stored session failed:"
                               << core::errorText(std::current_exception());
    }
    co_return _ServerStanding::unknown;
}

core::Task<> TramoUploadQueueService::_settleFinishedElsewhere(SessionAudioManifest manifest)
{
    const auto alive = _alive.guard();
    qCWarning(lcUploadQueue).noquote()
        << QStringLiteral("A stored session was already finished on the server; it is not finished again");
    Queue queue = _takeQueue(manifest.sesionId, manifest.pacienteId, manifest.pacienteNombre, false);
    co_await _adoptOwner(queue, manifest.ownerUserId);
    if (!alive)
        co_return;
    queue->finalized = true;
    queue->serverFinalized = true;
    try {
        co_await _store->markServerFinalized(manifest.sesionId);
    } catch (...) {
    }
    if (!alive)
        co_return;
    bool deleted = false;
    try {
        co_await _store->deleteSession(manifest.sesionId);
        deleted = true;
    } catch (...) {
        // The finished queue stays: later recoveries delete the folder.
        qCDebug(lcUploadQueue) << "Deleting a session folder the server already finished failed";
    }
    if (!alive)
        co_return;
    if (deleted && _queueOf(manifest.sesionId) == queue)
        _removeQueue(manifest.sesionId);
}

core::Task<bool> TramoUploadQueueService::_learnWhatServerHolds(Queue queue)
{
    const auto alive = _alive.guard();
    const QString sesionId = queue->sesionId;
    const _ServerStanding standing = co_await _askServerStanding(sesionId);
    if (!alive)
        co_return false;
    if (standing == _ServerStanding::unknown)
        co_return false;
    if (standing == _ServerStanding::gone) {
        _markServerGone(queue);
        co_return true;
    }
    if (standing == _ServerStanding::finished) {
        queue->serverAsked = true;
        queue->finishedBefore = true;
        co_return true;
    }
    std::optional<models::TranscripcionDto> held;
    try {
        const models::TranscripcionDto answer = co_await _api.transcripcion(sesionId);
        held = answer;
    } catch (...) {
        // Asked again before the next finish; this one goes with the disk's totals.
        qCDebug(lcUploadQueue) << "Asking the server for a recovered session's tramos failed:"
                               << core::errorText(std::current_exception());
    }
    if (!alive)
        co_return false;
    if (!held)
        co_return true;
    queue->serverAsked = true;
    int serverTramos = 0;
    int serverEndSeg = 0;
    for (const models::TramoDto &tramo : held->tramos()) {
        serverTramos = std::max(serverTramos, tramo.indice() + 1);
        serverEndSeg = std::max(serverEndSeg, tramo.finSeg());
    }
    // Minutes kept in memory while the disk took nothing reached the server
    // all the same: the session is as long as what the server holds.
    if (serverTramos > queue->totalTramos.value_or(0))
        queue->totalTramos = serverTramos;
    const int keptSeg = std::max(queue->duracionGrabadaSeg.value_or(0), serverEndSeg);
    queue->duracionGrabadaSeg = keptSeg;
    // What was recorded after that lived in memory only and went with it.
    const std::optional<qint64> heardMs = _store ? _store->heardUntil(sesionId) : std::nullopt;
    const int lostSeg = heardMs ? int(*heardMs / 1000) - keptSeg : 0;
    if (lostSeg < 1)
        co_return true;
    _lostAudio.removeIf([&](const models::LostAudioNotice &n) { return n.sesionId == sesionId; });
    models::LostAudioNotice notice;
    notice.sesionId = sesionId;
    notice.pacienteNombre = queue->pacienteNombre && !queue->pacienteNombre->trimmed().isEmpty()
        ? *queue->pacienteNombre
        : QStringLiteral("Sesión");
    notice.startedAt = queue->startedAt;
    notice.keptSeg = keptSeg;
    notice.lostSeg = lostSeg;
    _lostAudio.append(notice);
    qCWarning(lcUploadQueue).noquote()
        << QStringLiteral("A recovered session lost %1 s of audio kept in memory only").arg(lostSeg);
    co_return true;
}

void TramoUploadQueueService::dismissLostAudio(const QString &sesionId)
{
    if (_lostAudio.removeIf([&](const models::LostAudioNotice &n) { return n.sesionId == sesionId; }) > 0)
        _bump();
}

core::Task<> TramoUploadQueueService::onAppResumed()
{
    wakeUploads();
    co_await recoverPendingSessions();
}

core::Task<> TramoUploadQueueService::_hydrateFromManifest(SessionAudioManifest manifest)
{
    const auto alive = _alive.guard();
    // 1. The recording in progress keeps its own queue, and so does a queue
    // whose finish call is running or was answered (its folder could not be
    // told): rebuilding it would finish it twice.
    if (Queue current = _queueOf(manifest.sesionId);
        current && ((current->live && !current->finalized) || current->finalizing || current->serverFinalized ||
                    current->serverGone))
        co_return;
    // 2.
    Queue queue = _takeQueue(manifest.sesionId, manifest.pacienteId, manifest.pacienteNombre, false);
    co_await _adoptOwner(queue, manifest.ownerUserId);
    if (!alive)
        co_return;
    if (!queue->pacienteId)
        queue->pacienteId = manifest.pacienteId;
    if (!queue->pacienteNombre)
        queue->pacienteNombre = manifest.pacienteNombre;
    // 3.
    queue->finalized = manifest.finalized;
    queue->serverFinalized = manifest.serverFinalized;
    queue->totalTramos = manifest.totalTramos;
    queue->duracionGrabadaSeg = manifest.duracionGrabadaSeg;
    if (manifest.startedAtMs)
        queue->startedAt = core::Instant::fromMillis(*manifest.startedAtMs);
    // 4. Sends of this process still running keep their slots and tramos:
    // resetting them would send the same audio twice at once.
    const bool sending = queue->inFlight > 0;
    if (!sending)
        queue->inFlight = 0;
    queue->finalizing = false;
    // 5. The folder's tramo files, listed once ("tramo-<indice>.wav").
    QString folder;
    QSet<QString> tramoFiles;
    if (_store) {
        folder = co_await _store->sessionDir(manifest.sesionId);
        if (!alive)
            co_return;
        // Walked unsorted and matched by hand: a recovery lists every stored
        // folder, and sorting and wildcard-matching each folder's ninety
        // names cost more than reading their manifests.
        QDirIterator entries(folder, QDir::Files);
        while (entries.hasNext()) {
            const QString name = entries.nextFileInfo().fileName();
            if (name.startsWith(QLatin1String("tramo-")) && name.endsWith(QLatin1String(".wav")))
                tramoFiles.insert(name);
        }
    }
    for (const SessionAudioChunk &chunk : manifest.chunks) {
        auto held = queue->items.find(chunk.indice);
        if (chunk.state == TramoQueueState::enviado) {
            auto delivered = std::make_shared<TramoUpload>();
            delivered->indice = chunk.indice;
            delivered->audioInicioMs = chunk.audioInicioMs;
            delivered->audioFinMs = chunk.audioFinMs;
            delivered->tieneVoz = chunk.tieneVoz;
            delivered->tramoSegundos = chunk.tramoSegundos;
            delivered->state = TramoQueueState::enviado;
            delivered->attempts = chunk.attempts;
            delivered->enqueuedAtMs = _steadyMs();
            queue->items[chunk.indice] = delivered;
            continue;
        }
        if (!_store)
            continue;
        const QString name = QStringLiteral("tramo-") + QString::number(chunk.indice) + QStringLiteral(".wav");
        const QString path = folder + QLatin1Char('/') + name;
        if (tramoFiles.contains(name)) {
            if (held == queue->items.end()) {
                auto pending = std::make_shared<TramoUpload>();
                pending->indice = chunk.indice;
                pending->path = path;
                pending->audioInicioMs = chunk.audioInicioMs;
                pending->audioFinMs = chunk.audioFinMs;
                pending->tieneVoz = chunk.tieneVoz;
                pending->tramoSegundos = chunk.tramoSegundos;
                pending->attempts = chunk.attempts;
                pending->enqueuedAtMs = _steadyMs();
                queue->items.emplace(chunk.indice, pending);
            } else if (held->second->state != TramoQueueState::enviado &&
                       !(sending && held->second->state == TramoQueueState::subiendo)) {
                held->second->state = TramoQueueState::pendiente;
                held->second->path = path;
                held->second->attempts = chunk.attempts;
            }
        } else if (held != queue->items.end() && !(sending && held->second->state == TramoQueueState::subiendo)) {
            queue->items.erase(held);
        }
    }
    // 6. The process that was uploading these is gone.
    if (!sending) {
        for (const auto &[indice, tramo] : queue->items)
            if (tramo->state == TramoQueueState::subiendo)
                tramo->state = TramoQueueState::pendiente;
    }
    // 7.
    co_await _backfillMissingFromPcm(queue);
}

core::Task<> TramoUploadQueueService::_backfillMissingFromPcm(Queue queue)
{
    const auto alive = _alive.guard();
    // 1.
    if ((queue->live && !queue->finalized) || !_store)
        co_return;
    const QString sesionId = queue->sesionId;
    const qint64 bytes = co_await _store->recordingLength(sesionId);
    if (!alive)
        co_return;
    if (bytes <= 0)
        co_return;
    // 2.
    const qint64 lengthMs = bytes * 1000 / kPcmBytesPerSecond;
    // 3.
    const int known = queue->totalTramos ? *queue->totalTramos : _highestIndexPlusOne(*queue);
    // 4.
    std::vector<int> wanted;
    for (int i = 0; i < known; ++i)
        wanted.push_back(i);
    if ((!queue->finalized || !queue->totalTramos) && bytes >= SessionAudioStore::kRecoverableRecordingBytes) {
        for (int i : TramoPlan::remainingIndices(known, lengthMs))
            wanted.push_back(i);
    }
    // 5. One window in memory at a time.
    bool cut = false;
    for (int indice : wanted) {
        if (queue->items.count(indice))
            continue;
        const TramoWindow window = TramoPlan::window(indice, TramoPlan::kNominalMs, lengthMs);
        const qint64 from = std::clamp<qint64>(window.audioInicioMs * kPcmBytesPerMs, 0, bytes);
        const qint64 to = std::clamp<qint64>(window.audioFinMs * kPcmBytesPerMs, 0, bytes);
        if (to <= from)
            continue;
        const QByteArray pcm = co_await _store->readRecording(sesionId, from, to);
        if (!alive)
            co_return;
        const std::span<const std::uint8_t> samples(reinterpret_cast<const std::uint8_t *>(pcm.constData()),
                                                    std::size_t(pcm.size()));
        const std::vector<std::uint8_t> wav = WavAudio::wrapPcm16(samples);
        const bool tieneVoz = WavAudio::rms(samples) >= WavAudio::kVoiceThreshold;
        const QByteArray wavBytes(reinterpret_cast<const char *>(wav.data()), qsizetype(wav.size()));
        bool written = false;
        std::optional<FileError> refused;
        try {
            co_await _store->writeChunk(sesionId, indice, window.audioInicioMs, window.audioFinMs, tieneVoz, wavBytes,
                                        60);
            written = true;
        } catch (const FileError &error) {
            if (error.isPathNotFound())
                throw;
            refused = error;
        }
        if (!alive)
            co_return;
        if (!written)
            throw DiskRefusedError(*refused);
        const QString path = co_await _store->chunkFile(sesionId, indice);
        if (!alive)
            co_return;
        if (queue->items.count(indice))
            continue;
        auto tramo = std::make_shared<TramoUpload>();
        tramo->indice = indice;
        tramo->path = path;
        tramo->audioInicioMs = window.audioInicioMs;
        tramo->audioFinMs = window.audioFinMs;
        tramo->tieneVoz = tieneVoz;
        tramo->tramoSegundos = 60;
        tramo->enqueuedAtMs = _steadyMs();
        queue->items.emplace(indice, tramo);
        cut = true;
    }
    // 6. An interrupted recording ends where its raw audio ends.
    if (!queue->finalized) {
        if (!cut && queue->items.empty())
            co_return;
        if (bytes >= SessionAudioStore::kRecoverableRecordingBytes) {
            queue->totalTramos = _highestIndexPlusOne(*queue);
            queue->duracionGrabadaSeg = int(lengthMs / 1000);
            queue->finalized = true;
            // The queue holds the totals; a disk that cannot note them keeps
            // nothing from being sent and finished.
            try {
                co_await _store->markFinalized(sesionId, *queue->totalTramos, *queue->duracionGrabadaSeg, false);
            } catch (const FileError &error) {
                qCDebug(lcUploadQueue) << "Noting the end of a recovered recording failed:" << error.what();
            }
        }
    }
}

void TramoUploadQueueService::_resetSessionUploadState(_SessionQueue &queue)
{
    const int previous = queue.generation;
    ++queue.generation;
    queue.inFlight = 0;
    queue.finalizing = false;
    queue.finishFailures = 0;
    _finishRetries.erase(queue.sesionId);
    // Sends waiting out a pause are abandoned; a tramo on the wire is not
    // sent a second time: its send goes on, and its answer counts.
    std::map<int, int> carried;
    for (const auto &[indice, tramo] : queue.items) {
        if (tramo->state == TramoQueueState::subiendo) {
            const auto earlier = queue.carriedSends.find(indice);
            carried[indice] = earlier != queue.carriedSends.end() ? earlier->second : previous;
            ++queue.inFlight;
            continue;
        }
        if (tramo->state != TramoQueueState::enviado) {
            tramo->state = TramoQueueState::pendiente;
            tramo->attempts = 0;
        }
    }
    queue.carriedSends = carried;
}

core::Task<> TramoUploadQueueService::retrySession(QString sesionId)
{
    const auto alive = _alive.guard();
    // 1.
    Queue queue = _queueOf(sesionId);
    if (queue && (!_isOwn(*queue) || queue->serverGone))
        co_return;
    if (!queue) {
        // A recording set apart for want of room on the disk is rebuilt anew.
        const bool blocked = std::any_of(_blocked.begin(), _blocked.end(),
                                         [&](const models::BlockedRecording &b) { return b.sesionId == sesionId; });
        if (blocked)
            co_await recoverPendingSessions();
        co_return;
    }
    // 2.
    _resetSessionUploadState(*queue);
    // 3.
    co_await _backfillMissingFromPcm(queue);
    if (!alive)
        co_return;
    // 4.
    _isOffline = false;
    queue->refused = false;
    _bump();
    wakeUploads();
    // 5.
    const std::optional<QString> target = sesionId;
    co_await drainUntilSuccess(target);
}
