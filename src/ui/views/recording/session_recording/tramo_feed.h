#pragma once

#include "app_export.h"
#include "audio/tramo_plan.h"
#include "audio/wav_file_ops_io.h"
#include "core/async.h"
#include "models/recording/modo_sesion.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class SessionAudioStore;
class TramoUploadQueueService;

// Turns a recording's growing audio into tramos: cuts every window whose end
// has been recorded (or played), takes its PCM from the live buffer or the
// WAV file, writes it into the session folder and hands it to the upload
// queue, strictly in index order. Live PCM is kept only for the window being
// built, so memory stays near 70 s of audio however long the session runs.
// A tramo the folder will not take (a full or read-only disk) is queued with
// its WAV in memory instead: it is never dropped.
class APP_EXPORT TramoFeed
{
public:
    static constexpr qint64 kBytesPerMs = 32;

    struct Source {
        models::ModoSesion modo = models::ModoSesion::microfono;
        bool procesarInmediato = false;
        std::optional<QString> wavPath;
    };
    // What the recording screen hears of each step.
    struct Hooks {
        std::function<void(int indice)> queued;               // the tramo is written and queued
        std::function<void()> stepDone;                       // a window of the chain went through
        std::function<void(std::exception_ptr)> stepFailed;   // a window of the chain failed; the next goes on
        // The session folder would not take a tramo: it was queued from memory.
        std::function<void(std::exception_ptr)> storeFailed;
    };

    TramoFeed(Source source, SessionAudioStore *store, TramoUploadQueueService *queue, Hooks hooks);

    // The server session whose folder receives the tramos; none: tramos travel in memory.
    void setSession(const QString &sesionId) { _sesionId = sesionId; }
    // The parsed file of a file session.
    void setFile(const WavInfo &info) { _wavInfo = info; }

    int nextIndex() const { return _nextIndex; }
    void setNextIndex(int index) { _nextIndex = index; }
    qint64 liveBufferBytes() const { return _liveBuffer.size(); }
    qint64 tramoMs() const { return TramoPlan::nominalMsFor(_source.procesarInmediato); }

    // Live PCM (16 kHz mono 16-bit) as it arrives.
    void appendLive(const QByteArray &piece) { _liveBuffer.append(piece); }
    // Cuts every window closed by the audio time `elapsedMs` (a playing file
    // also gives its end) onto the chain.
    void cutClosedWindows(qint64 elapsedMs, std::optional<qint64> fileEndMs);
    // Cuts the windows still owed when the recording ends at `endMs` onto the
    // chain. Live audio takes no more pieces afterwards: the windows that
    // reach the end take every byte left, down to the last sample.
    void cutRemainder(qint64 endMs);
    // The chain of windows being written and queued; await its result to know
    // every window cut so far is in the queue.
    std::shared_ptr<core::SharedTask<void>> chain() const { return _chain; }

    // Writes and queues one window directly (a file processed at once).
    core::Task<> enqueueWindow(TramoWindow window, qint64 lengthBoundMs);

    // Nothing started afterwards touches the folder or the queue.
    void dispose() { _alive.kill(); }

private:
    void appendToChain(TramoWindow window, qint64 lengthBoundMs);
    core::Task<> runChainStep(std::shared_ptr<core::SharedTask<void>> previous, TramoWindow window,
                              qint64 lengthBoundMs);
    QByteArray takeLivePcm(const TramoWindow &window);

    Source _source;
    SessionAudioStore *_store;
    TramoUploadQueueService *_queue;
    Hooks _hooks;
    std::optional<QString> _sesionId;
    std::optional<WavInfo> _wavInfo;
    QByteArray _liveBuffer;
    qint64 _liveBufferStartMs = 0;
    // Where the recording ended, once it did.
    std::optional<qint64> _endMs;
    int _nextIndex = 0;
    std::shared_ptr<core::SharedTask<void>> _chain;
    core::AliveToken _alive;
};
