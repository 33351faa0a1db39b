#pragma once

#include "app_export.h"
#include "audio/broadcast_stream.h"
#include "audio/capture_health.h"
#include "audio/tramo_plan.h"
#include "audio/wav_file_ops_io.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/scheduler.h"
#include "models/recording/modo_sesion.h"
#include "models/recording/upload_trouble.h"
#include "models/shared/reservation_dto.h"
#include "models/shared/sesion_dto.h"
#include "models/shared/turno_dto.h"
#include "services/recording/file_sesion_emulator_service.h"
#include "ui/views/recording/session_recording/level_meter.h"
#include "ui/views/recording/session_recording/live_minute.h"
#include "ui/views/recording/session_recording/live_transcript.h"
#include "ui/views/recording/session_recording/recording_status_texts.h"
#include "ui/views/recording/session_recording/session_recording_services.h"
#include "ui/views/recording/session_recording/tramo_feed.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TramoUploadQueueService;
struct TramoUpload;

// The recording screen's state, shared by its compact, desktop and mini
// layouts: starts the server session, the local folder and the upload queue,
// feeds them from the microphone or a WAV file, cuts the audio into tramos in
// index order, follows their transcription, and ends the recording (finish,
// discard, the 90-minute limit, a close found on the server; those live in
// session_recording_ending.cpp). What it says is RecordingStatusTexts', what
// it asks RecordingQuestions'.
class APP_EXPORT SessionRecordingViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr int kLevelCount = LevelMeter::kLevelCount;
    static constexpr double kMinLevel = LevelMeter::kMinLevel;
    static constexpr qint64 kBytesPerMs = TramoFeed::kBytesPerMs;
    static constexpr qint64 kDiscardLimitMs = 300'000;
    static constexpr qint64 kWatchMs = 1000;
    static constexpr qint64 kSlowRepaintMs = 5000;
    // How long closing the window waits for minutes held only in memory to
    // reach the server, and how often it looks.
    static constexpr qint64 kCloseWaitMs = 20'000;
    static constexpr qint64 kCloseWaitStepMs = 250;
    // Less live audio than this cannot be transcribed (the server counts a
    // recording's length in whole seconds): finishing asks as it does with none.
    static constexpr qint64 kMinTranscribableMs = 1000;

    struct Args {
        models::ModoSesion modo = models::ModoSesion::microfono;
        std::optional<QString> pacienteId;
        std::optional<QString> pacienteNombre;
        bool procesarInmediato = false;
        std::optional<models::ReservationDto> reservation;
        std::optional<QString> wavPath;
    };

    using Services = SessionRecordingServices;

    SessionRecordingViewModel(Args args, Services services, QObject *parent = nullptr);
    ~SessionRecordingViewModel() override;

    // ---- State
    const Args &args() const { return _args; }
    models::ModoSesion modo() const { return _args.modo; }
    bool esArchivo() const { return _args.modo == models::ModoSesion::archivo; }
    bool procesarInmediato() const { return _args.procesarInmediato; }
    const std::optional<QString> &sesionId() const { return _sesionId; }
    const std::optional<int> &numeroSesion() const { return _numeroSesion; }
    const std::optional<QString> &error() const { return _error; }
    bool isCapturing() const { return _isCapturing; }
    bool isPaused() const { return _isPaused; }
    bool isFinishing() const { return _isFinishing; }
    bool autoClosed() const { return _autoClosed; }
    bool micWentLive() const { return _micWentLive; }
    qint64 elapsedMs() const { return _elapsedMs; }
    qint64 recordedBytes() const { return _recordedBytes; }
    const QList<double> &levels() const { return _meter.levels(); }
    double speed() const { return _speed; }
    // When capture began, on the steady clock (what the 90-minute end counts from).
    const std::optional<qint64> &startedAtMs() const { return _startedAtMs; }
    const std::optional<WavInfo> &wavInfo() const { return _wavInfo; }
    const QList<LiveMinute> &liveMinutes() const { return _transcript.rows(); }
    const std::optional<QString> &noteStyleLabel() const { return _noteStyleLabel; }
    const std::optional<QString> &lastSessionSummary() const { return _lastSessionSummary; }
    int nextTramoIndex() const { return _feed->nextIndex(); }
    qint64 liveBufferBytes() const { return _feed->liveBufferBytes(); }
    bool resumeCheckRunning() const { return _checkingClose; }

    // ---- Operations
    core::Task<> start();
    core::Task<> togglePause();
    core::Task<> retryCapture();
    core::Task<> minimize();
    core::Task<> setSpeed(double speed);
    void toggleCaptureSystemAudio();
    void setCaptureSystemAudio(bool value);
    core::Task<> loadPatientContext();
    core::Task<> enterMiniWindow();
    core::Task<> exitMiniWindow();
    core::Task<> startWindowDrag();
    core::Task<> finishSession();
    // The resume check (run on every return of the application to the foreground).
    core::Task<> checkClosedOnServer();
    // The question asked when the main window is about to close: true lets it close.
    core::Task<bool> confirmClose();
    // Asked by every road out of the page (Esc, Alt+Left, a section, a link,
    // the sign-out): the question of "Minimizar". "Seguir" keeps the page and
    // the recording; "Detener" ends the recording as "Minimizar" does (finish
    // past 5 minutes, discard otherwise) and lets the road go on. True at once
    // when there is no recording to end.
    core::Task<bool> confirmLeaving();
    // The recording has ended (finished, discarded, closed on the server):
    // nothing is left to ask before the page goes.
    bool recordingEnded() const { return _ended; }
    void dispose() override;

    // ---- Derived members
    CaptureHealth health() const;
    bool canPause() const;
    bool canTogglePause() const;
    bool canFinish() const;
    bool captureFailed() const;
    bool micWarming() const;
    bool showCaptureSkeleton() const;
    bool supportsSystemAudioCapture() const { return !esArchivo(); }
    bool captureSystemAudio() const;
    QString captureModeLabel() const;
    QString patientName() const;
    QString modality() const { return RecordingStatusTexts::modality(esArchivo(), _args.reservation); }
    QString desktopEyebrow() const;
    QString recordingLabel() const;
    QString liveStatusLabel() const;
    QString elapsedLabel() const { return formatClock(_elapsedMs); }
    // Enough audio to transcribe: a file, or at least a second from the microphone.
    bool hasTranscribableAudio() const;
    QString fileLabel() const;
    std::optional<double> audioProgress() const;
    bool isMiniWindow() const;
    // Whether the window service can turn the window into the mini window.
    bool canControlWindow() const;
    std::optional<qint64> fileDurationMs() const;

    // ---- Transcript members
    int transcribedCount() const;
    QString minutesSentLabel() const;
    QString miniStatusDetail() const;
    std::optional<LiveMinute> transcribingMinute() const;
    double transcribingMinuteProgress() const;
    std::optional<QString> transcribingBubbleLabel() const;
    std::optional<int> transcribingBubbleMinute() const;
    // The bubble stands on the minute the microphone would be hearing, but
    // nothing comes from it (paused, or the microphone starts, reconnects or
    // sends nothing): it says so instead of "Escuchando", and stands still.
    bool transcribingBubbleStill() const;
    // The bubble's text, or none without a bubble. It says "Escuchando" only
    // of the minute the microphone is hearing now; a minute already cut (the
    // capture has stopped, as while finishing) is only being transcribed.
    // While the minutes cannot reach the server (no connection, refused,
    // given up) nothing is transcribed, and it says what the minute waits for.
    using BubbleWording = RecordingStatusTexts::Wording;
    std::optional<QString> transcribingBubbleText(BubbleWording wording) const;
    QList<models::TurnoDto> liveTurnos() const;
    bool showSlowConnectionBanner() const;
    // Said under the privacy line on a computer without a keyring: audio still
    // on disk when the program ends cannot be opened by the next start.
    std::optional<QString> audioKeyNotice() const;
    static QString audioKeyNoticeText()
    {
        return QStringLiteral("Esta compu no tiene un llavero del sistema: si Halvora se cierra antes de subir todo "
                              "el audio, lo que falte no se va a poder recuperar.");
    }
    // How the minutes so far stand (the mark in front of `minutesSentLabel`).
    LiveTranscript::Progress minutesProgress() const { return _transcript.progress(); }

    // ---- Troubles
    // What keeps this recording's audio from the server (a connection that is
    // gone, a server that refuses, minutes given up for now).
    UploadTrouble uploadTrouble() const;
    // The notice the page shows for it; empty without trouble.
    QString uploadTroubleNotice() const;
    // The notice offers "Reintentar" (the server refused, or minutes were given up).
    bool canRetryUploads() const;
    // Sends every given-up minute of this recording again, now.
    void retryUploads();
    // The session folder would not take the audio (a full or read-only disk):
    // the recording goes on in memory and its tramos are sent from there.
    bool storeFailing() const { return _storeFailed; }
    QString storeNotice() const;
    // Audio that reached the disk before the store failed.
    qint64 diskRecordedMs() const { return _diskBytes / kBytesPerMs; }
    // What the therapist is told after finishing a recording kept in memory.
    static QString keptAudioText(qint64 recordedMs, qint64 onDiskMs, bool allSent)
    {
        return RecordingStatusTexts::keptAudio(recordedMs, onDiskMs, allSent);
    }
    // Increases with every change of the transcript rows (screens rebuild the
    // transcript only when it moved).
    quint64 transcriptRevision() const { return _transcript.revision(); }

    // ---- Pure helpers
    static QString formatClock(qint64 ms) { return RecordingStatusTexts::formatClock(ms); }
    static double visualLevel(double x) { return LevelMeter::visualLevel(x); }
    static QString rangeLabel(int indice, qint64 tramoMs) { return LiveTranscript::rangeLabel(indice, tramoMs); }


    // Feeding points (the subscriptions call them; tests may too).
    void onPcm(const QByteArray &piece);
    void onFilePosition(qint64 positionMs);

signals:
    // Layouts that change with the window mode listen to this.
    void windowModeChanged();

private:
    void setCapturing(bool value);
    void setError(std::optional<QString> error);
    TramoFeed::Hooks feedHooks();
    LiveTranscript::Position transcriptPosition() const;
    RecordingStatusTexts::Status status() const;
    RecordingStatusTexts::Deafness deafness() const;
    core::Task<> immediateRun();
    core::Task<> guardedImmediateRun();
    void onQueueChanged();
    void syncSlowTimer();
    core::Task<> learnAudioKeyLifetime();
    void onHealth(CaptureHealth health);
    void onSessionEnding();
    core::Task<> captureFailedPrompt();
    core::Task<> keepPcm(QString sesionId, QByteArray piece);
    void onStoreFailed(const std::exception_ptr &failure);
    core::Task<> showKeptAudioNotice(qint64 recordedMs);
    core::Task<> shutDownSource(bool waitForCapture);
    // Where the page goes once the recording ends: the recording's own way
    // (the note, the pending uploads, back), or nowhere, because a road out
    // of the page asked and goes on by itself.
    enum class Then { followRecording, letTheRoadGo };
    enum class Stop { finish, discard };
    // The "Minimizar" question; none when the therapist keeps recording.
    // What it returns is what the answer's button said, about the recording
    // as it stood when asked.
    core::Task<std::optional<Stop>> askToStop();
    // A question about this recording (the capture runs behind it): it
    // closes, answered as dismissed, when the recording ends by any road.
    core::DialogRequest aboutThisRecording(core::DialogRequest request);
    void closeRecordingQuestions();
    // Where live audio ends: what was heard, never past the 90 minutes.
    qint64 liveEndMs() const;
    core::Task<> keepAllAudio(qint64 endMs);
    struct Ending {
        std::optional<QString> sesionId;
        qint64 endMs = 0;
        bool autoClosed = false;
        std::optional<QString> pacienteId;
        std::optional<QString> pacienteNombre;
    };
    static core::Task<> handOnTail(std::shared_ptr<TramoFeed> feed, QPointer<TramoUploadQueueService> queue,
                                   Ending ending);
    // Starts (once) the step that cuts the rest and hands every tramo and the
    // totals to the queue; it needs nothing of this page to go on.
    std::shared_ptr<core::SharedTask<void>> handOnAllAudio(qint64 endMs);
    // The page goes, or the program quits, while the recording is live (the
    // session ends, the window closes): the recording ends here, through the
    // same step. None when there is nothing of it to keep that way.
    std::shared_ptr<core::SharedTask<void>> endAsThePageGoes();
    core::Task<> stop(Stop how, Then then);
    core::Task<> discard(Then then = Then::followRecording);
    core::Task<> finishRecording(Then then);
    void startLimitWatch();
    void onWatchTick();
    core::Task<> autoEnd();
    core::Task<> showAutoCloseNotice(std::optional<models::SesionDto> sesion);
    std::optional<QString> patientIdForStore() const;
    // The server's record of this recording. A create that got no answer may
    // have been made: the sessions made since it was sent are looked at, and
    // the one that is this recording's (same appointment, patient and kind,
    // its recording not begun) is taken, so no second record is made. Not
    // found, the failure stands, told as not known.
    core::Task<models::SesionDto> createSession(std::optional<QString> reservationId,
                                                std::optional<QString> pacienteId, QString nombre, bool esPrueba);
    qint64 tramoMs() const { return TramoPlan::nominalMsFor(_args.procesarInmediato); }
    // The wall clock, for instants stored or shown (never for a duration).
    qint64 nowMs() const;
    // The steady clock, for every duration the recording measures.
    qint64 steadyMs() const;

    Args _args;
    Services _s;
    FileSesionEmulatorService *_emulator = nullptr;

    std::optional<QString> _sesionId;
    std::optional<int> _numeroSesion;
    std::optional<QString> _error;
    bool _isCapturing = false;
    bool _audioKeyForThisRunOnly = false;
    bool _isPaused = false;
    bool _isFinishing = false;
    bool _autoClosed = false;
    bool _micWentLive = false;
    bool _storeFailed = false;
    // The window waits to close until the audio in memory is sent.
    bool _closingSendsMemory = false;
    qint64 _diskBytes = 0;
    qint64 _elapsedMs = 0;
    qint64 _recordedBytes = 0;
    LevelMeter _meter;
    double _speed = 1.0;
    std::optional<qint64> _startedAtMs;
    std::optional<WavInfo> _wavInfo;
    LiveTranscript _transcript;
    std::optional<QString> _noteStyleLabel;
    std::optional<QString> _lastSessionSummary;

    // Shared with the step that hands the recording's audio on at its end,
    // which outlives the page when the page goes first.
    std::shared_ptr<TramoFeed> _feed;
    // That step, once an end started it: every end awaits the same one.
    std::shared_ptr<core::SharedTask<void>> _keeping;
    PcmStream::Subscription _pcmSubscription;
    FileSesionEmulatorService::PositionStream::Subscription _positionSubscription;
    bool _promptOpen = false;
    // What the open questions about this recording end with (see
    // aboutThisRecording); deleted when the recording ends.
    QObject *_questionScope = nullptr;
    bool _contextLoaded = false;
    bool _checkingClose = false;
    bool _disposedHere = false;
    bool _startBegun = false;
    bool _ended = false;
    std::function<void()> _removeLeaveGuard;
    std::shared_ptr<core::SharedTask<void>> _immediate;
    core::TimerHandle _watchTimer;
    core::TimerHandle _slowTimer;
    QMetaObject::Connection _queueConnection;
    QMetaObject::Connection _healthConnection;
    QMetaObject::Connection _windowConnection;
    QMetaObject::Connection _lifecycleConnection;
    std::function<void()> _removeCloseHandler;
    std::optional<int> _sessionEndingListener;
};
