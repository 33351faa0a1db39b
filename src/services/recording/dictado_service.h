#pragma once

#include "app_export.h"
#include "audio/broadcast_stream.h"
#include "audio/pcm_stream_guard.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/completion.h"
#include "core/scheduler.h"
#include "services/recording/dictado_errors.h"
#include "services/recording/dictado_hub_event.h"
#include "services/recording/dictado_hub_service.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Recorder;

// Push-to-talk dictation into a note: while the therapist dictates, the
// microphone's audio (24 kHz mono, 16-bit) streams to the dictation hub in
// 100 ms pieces and partial transcripts come back on `parciales`; stopping
// waits for the server's final, corrected text. One dictation at a time.
class APP_EXPORT DictadoService : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSampleRate = 24000;
    static constexpr int kPieceBytes = 4800;
    static constexpr qint64 kLimiteMs = 600'000;
    static constexpr qint64 kEsperaFinalMs = 90'000;

    using TextStream = BroadcastStream<QString>;

    DictadoService(std::unique_ptr<Recorder> recorder, DictadoHubService &hub, core::Scheduler &scheduler,
                   const core::Clock &clock, PcmStreamGuard::RecordError recordError = {},
                   QObject *parent = nullptr);
    ~DictadoService() override;

    // Starts a dictation (nothing while one runs). A failure to reach the hub
    // throws DictadoSinConexionError and nothing runs.
    core::Task<> iniciar();
    // Stops the microphone and answers the server's final text, trimmed
    // (empty when the server heard nothing). Throws the dictation's first
    // error, MicrofonoSinAudioError when no audio was captured, and
    // DictadoSinRespuestaError when the server did not answer in time, and
    // DictadoSinConexionError when the connection was lost and the dictation
    // could not be sent whole or corrected.
    // The hub is disconnected and the service idle afterwards, always.
    core::Task<QString> detener();
    // Drops the dictation; a detener waiting for its text answers empty.
    core::Task<> cancelar();

    core::Task<bool> tienePermiso();
    const std::shared_ptr<TextStream> &parciales() const { return _parciales; }

    bool activo() const { return _activo; }
    bool esperandoTexto() const { return _espera.has_value(); }
    // The connection dropped during this dictation and is not back yet: the
    // audio is kept and sent whole once it is.
    bool sinConexion() const { return _sinConexion; }

    // Set by the editor before it starts: the 600 s limit was reached; the
    // microphone gave up without delivering any audio.
    std::function<void()> onLimite;
    std::function<void()> onMicrofonoFallido;
    // The connection dropped or came back (see sinConexion).
    std::function<void()> onConexion;
    // Sending stopped for good (the connection did not come back, or the
    // server refused the audio): nothing more will be transcribed.
    std::function<void()> onEnvioFallido;

private:
    struct Final {
        QString texto;
        std::exception_ptr error;
        bool agotado = false;
    };

    void onChunk(const QByteArray &chunk);
    void onGuardFailed();
    void onHubEvent(const DictadoHubEvent &event);
    void onConexionPerdida();
    void onConexionCerrada();
    core::Task<> reanudar();
    void envioFallido(std::exception_ptr error, const QString &context);
    void avisar(const std::function<void()> &callback);
    void terminarEsperaSinConexion();
    core::Task<> flush(bool forced);
    core::Task<> flushQuietly();
    core::Task<> detenerMicrofono();
    core::Task<> cerrarHub();
    void storeError(std::exception_ptr error, const QString &context);

    std::unique_ptr<Recorder> _recorder;
    DictadoHubService &_hub;
    core::Scheduler &_scheduler;
    std::unique_ptr<PcmStreamGuard> _guard;
    QByteArray _unsent;
    QByteArray _whole;
    std::shared_ptr<TextStream> _parciales = TextStream::create();
    DictadoHubService::EventStream::Subscription _hubEvents;
    core::TimerHandle _limite;
    std::optional<core::Completion<Final>> _espera;
    bool _activo = false;
    bool _envioFallido = false;
    bool _sinConexion = false;
    std::exception_ptr _error;
    core::AliveToken _alive;
};
