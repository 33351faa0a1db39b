/*
 * Cuts recorded or played audio into windows and runs them through one chain of tasks, each step
 * waiting for the one before, so tramos are written and queued in index order. A step takes its
 * samples from the live buffer or the WAV file, wraps them as a WAV, tries the session folder and
 * then queues the upload, by path or with the bytes in memory. A failed step is reported through a
 * hook and the next one still runs. After each wait the alive guard is checked before any member
 * is touched, because the feed may have been disposed meanwhile.
 */
#include "ui/views/recording/session_recording/tramo_feed.h"

#include "audio/wav_audio.h"
#include "platform/native_path.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "ui/views/recording/session_recording/recording_errors.h"

#include <algorithm>
#include <filesystem>
#include <span>

namespace {

// An already finished task to begin the chain with: the first window then has a predecessor to
// await like any other, and chain() is not null even before a cut.
core::Task<> settled()
{
    co_return;
}

} // namespace

TramoFeed::TramoFeed(Source source, SessionAudioStore *store, TramoUploadQueueService *queue, Hooks hooks)
    : _source(std::move(source)), _store(store), _queue(queue), _hooks(std::move(hooks)),
      _chain(std::make_shared<core::SharedTask<void>>(settled()))
{
}

void TramoFeed::cutClosedWindows(qint64 elapsedMs, std::optional<qint64> fileEndMs)
{
    if (_source.procesarInmediato)
        return;
    const TramoPlan::LivePass pass = TramoPlan::liveCut(_nextIndex, elapsedMs, fileEndMs);
    for (const TramoWindow &window : pass.windows)
        appendToChain(window, pass.lengthBoundMs);
    _nextIndex = pass.nextIndex;
}

void TramoFeed::cutRemainder(qint64 endMs)
{
    // Set before cutting, because steps still waiting on the chain read it too: a window cut
    // earlier that reaches this end then also takes the buffer's last bytes.
    _endMs = endMs;
    const std::vector<TramoWindow> rest = TramoPlan::remainder(_nextIndex, endMs, tramoMs());
    for (const TramoWindow &window : rest) {
        appendToChain(window, endMs);
        _nextIndex = std::max(_nextIndex, window.indice + 1);
    }
}

void TramoFeed::appendToChain(TramoWindow window, qint64 lengthBoundMs)
{
    std::shared_ptr<core::SharedTask<void>> previous = _chain;
    _chain = std::make_shared<core::SharedTask<void>>(runChainStep(previous, window, lengthBoundMs));
}

core::Task<> TramoFeed::runChainStep(std::shared_ptr<core::SharedTask<void>> previous, TramoWindow window,
                                     qint64 lengthBoundMs)
{
    const auto guard = _alive.guard();
    try {
        co_await previous->result();
    } catch (...) {
        // A failed step does not block the next one.
    }
    // Lets go of the finished step, so this one does not keep it alive while it writes.
    previous.reset();
    if (!guard)
        co_return;
    try {
        co_await enqueueWindow(window, lengthBoundMs);
        if (!guard)
            co_return;
        if (_hooks.stepDone)
            _hooks.stepDone();
    } catch (...) {
        if (!guard)
            co_return;
        if (_hooks.stepFailed)
            _hooks.stepFailed(std::current_exception());
    }
}

// Must run once per window and in index order: after copying, it drops everything ahead of the
// next window's start, so an earlier window asked for later would find its audio gone. Offsets
// count from the buffer's start: with _liveBufferStartMs at 1,000 and a window from 1,500 ms,
// `from` is 500 * 32 = 16,000 bytes. Where the buffer does not cover the window, clamping gives a
// shorter or empty result.
QByteArray TramoFeed::takeLivePcm(const TramoWindow &window)
{
    QByteArray pcm;
    const qint64 from =
        std::clamp<qint64>((window.audioInicioMs - _liveBufferStartMs) * kBytesPerMs, 0, _liveBuffer.size());
    // A millisecond holds 32 bytes: the fraction of one after the end's last
    // whole millisecond still goes with the last window.
    const bool reachesEnd = _endMs && window.audioFinMs >= *_endMs;
    const qint64 to = reachesEnd ? _liveBuffer.size()
                                 : std::clamp<qint64>((window.audioFinMs - _liveBufferStartMs) * kBytesPerMs, 0,
                                                      _liveBuffer.size());
    if (to > from)
        pcm = _liveBuffer.mid(from, to - from);
    // Keep only what the next window still needs (its leading overlap on).
    const qint64 nextStart =
        qint64(window.indice) * TramoPlan::kNominalMs + TramoPlan::kNominalMs - TramoPlan::kOverlapMs;
    const qint64 drop = std::clamp<qint64>((nextStart - _liveBufferStartMs) * kBytesPerMs, 0, _liveBuffer.size());
    if (drop > 0) {
        _liveBuffer.remove(0, drop);
        _liveBufferStartMs = nextStart;
    }
    return pcm;
}

// Live samples leave the buffer before the first wait, so from then on only this coroutine holds
// them. That is why a folder failure is remembered and not thrown on: the tramo still has to be
// queued.
core::Task<> TramoFeed::enqueueWindow(TramoWindow window, qint64 lengthBoundMs)
{
    const auto guard = _alive.guard();
    QByteArray pcm;
    int channels = 1;
    int sampleRate = 16'000;
    if (_source.modo != models::ModoSesion::archivo) {
        pcm = takeLivePcm(window);
    } else {
        if (!_wavInfo || !_source.wavPath)
            throw RecordingStateError("No hay un archivo WAV.");
        // Reading stops at whichever comes first: a window ending at 70,000 ms with a bound of
        // 64,000 is read up to 64,000.
        const qint64 end = std::min<qint64>(window.audioFinMs, lengthBoundMs);
        const std::vector<std::uint8_t> bytes = readPcmRange(
            nativePath(*_source.wavPath), *_wavInfo, window.audioInicioMs, end);
        pcm = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
        channels = int(_wavInfo->channels);
        sampleRate = int(_wavInfo->sampleRate);
    }
    // A view into pcm, not a copy, so pcm must stay unchanged while it is used. The voice check
    // gets these bare samples, without the WAV header.
    const std::span<const std::uint8_t> samples(reinterpret_cast<const std::uint8_t *>(pcm.constData()),
                                                std::size_t(pcm.size()));
    const std::vector<std::uint8_t> wavBytes = WavAudio::wrapPcm16(samples, channels, sampleRate);
    const QByteArray wav(reinterpret_cast<const char *>(wavBytes.data()), qsizetype(wavBytes.size()));
    const bool tieneVoz = WavAudio::tieneVoz(samples);
    const int tramoSegundos = TramoPlan::tramoSegundosFor(_source.procesarInmediato);

    TramoUpload upload;
    upload.indice = window.indice;
    upload.audioInicioMs = window.audioInicioMs;
    upload.audioFinMs = window.audioFinMs;
    upload.tieneVoz = tieneVoz;
    upload.tramoSegundos = tramoSegundos;
    std::exception_ptr storeFailure;
    if (_sesionId) {
        const QString id = *_sesionId;
        try {
            co_await _store->writeChunk(id, window.indice, window.audioInicioMs, window.audioFinMs, tieneVoz, wav,
                                        tramoSegundos);
            if (!guard)
                co_return;
            const QString path = co_await _store->chunkFile(id, window.indice);
            if (!guard)
                co_return;
            upload.path = path;
        } catch (...) {
            // The path is set only after both store calls succeed, so a failure in either leaves
            // it empty and the WAV travels in memory.
            storeFailure = std::current_exception();
        }
        // A store call that throws skips the checks inside the try, so the guard is looked at
        // again here.
        if (!guard)
            co_return;
    }
    if (!upload.path)
        upload.audio = wav;
    // Into the session's own queue: a tramo cut as the account's session
    // ends still belongs to that account.
    if (_sesionId)
        _queue->enqueueFor(*_sesionId, upload);
    else
        _queue->enqueue(upload);
    // Told only after queueing, so a listener that hears of the failure can count on the tramo
    // being in the queue; `queued` still follows for the same index.
    if (storeFailure && _hooks.storeFailed)
        _hooks.storeFailed(storeFailure);
    if (_hooks.queued)
        _hooks.queued(window.indice);
}
