#include "services/recording/dictado_service.h"

#include "platform/hub_error.h"
#include "platform/recorder.h"

#include <QLoggingCategory>

#include <utility>

Q_LOGGING_CATEGORY(lcDictado, "halvora.dictado")

namespace {

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A send that failed because the connection went away, not because the
// server refused the audio: the audio is kept and goes again once it is back.
bool conexionCaida(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const platform::HubError &e) {
        return e.kind() == platform::HubError::Kind::Closed;
    } catch (...) {
        return false;
    }
}

} // namespace

DictadoService::DictadoService(std::unique_ptr<Recorder> recorder, DictadoHubService &hub,
                               core::Scheduler &scheduler, const core::Clock &clock,
                               PcmStreamGuard::RecordError recordError, QObject *parent)
    : QObject(parent), _recorder(std::move(recorder)), _hub(hub), _scheduler(scheduler)
{
    PcmStreamGuard::Inputs inputs;
    inputs.openSource = [this] {
        RecordConfig config;
        config.sampleRate = kSampleRate;
        config.channels = 1;
        return _recorder->startStream(config);
    };
    inputs.closeSource = [this] { return _recorder->stop(); };
    inputs.onChunk = [this](const QByteArray &chunk) { onChunk(chunk); };
    inputs.recorderStates = _recorder->states();
    inputs.maxAttempts = 1;
    inputs.source = MicStallSource::dictado;
    inputs.onFailed = [this] { onGuardFailed(); };
    inputs.recordError = recordError ? std::move(recordError) : [](const QString &, const QString &) {};
    _guard = std::make_unique<PcmStreamGuard>(std::move(inputs), scheduler, clock);
    connect(&_hub, &DictadoHubService::conexionPerdida, this, &DictadoService::onConexionPerdida);
    connect(&_hub, &DictadoHubService::reconectada, this,
            [this] { core::spawn(reanudar(), "DictadoService.reanudar"); });
    connect(&_hub, &DictadoHubService::conexionCerrada, this, &DictadoService::onConexionCerrada);
}

DictadoService::~DictadoService()
{
    _alive.kill();
    _limite.cancel();
    _hubEvents.cancel();
    _guard.reset();
    _parciales->close();
}

core::Task<bool> DictadoService::tienePermiso()
{
    co_return _recorder->hasPermission();
}

void DictadoService::storeError(std::exception_ptr error, const QString &context)
{
    qCDebug(lcDictado).noquote() << context + QStringLiteral(": ") + describe(error);
    if (!_error)
        _error = error;
}

core::Task<> DictadoService::iniciar()
{
    if (_activo)
        co_return;
    const core::AliveToken::Guard alive = _alive.guard();
    _unsent.clear();
    _whole.clear();
    _espera.reset();
    _error = nullptr;
    _envioFallido = false;
    _sinConexion = false;

    _hubEvents = _hub.events()->listen([this](const DictadoHubEvent &event) { onHubEvent(event); });
    std::exception_ptr failure;
    try {
        co_await _hub.iniciar();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        _hubEvents.cancel();
        qCDebug(lcDictado).noquote() << QStringLiteral("Dictado iniciar falló: ") + describe(failure);
        throw DictadoSinConexionError();
    }

    _activo = true;
    _limite = _scheduler.once(kLimiteMs, [this] {
        if (onLimite)
            onLimite();
    });
    co_await _guard->start();
}

void DictadoService::onChunk(const QByteArray &chunk)
{
    if (chunk.isEmpty() || !_activo || _envioFallido)
        return;
    _unsent += chunk;
    _whole += chunk;
    // Without a connection the audio waits in the whole buffer, which goes
    // out again in full once the connection is back.
    if (!_sinConexion)
        core::spawn(flushQuietly(), "DictadoService.flush");
}

core::Task<> DictadoService::flushQuietly()
{
    try {
        co_await flush(false);
    } catch (...) {
        // Already stored; sending stops for this dictation.
    }
}

core::Task<> DictadoService::flush(bool forced)
{
    const core::AliveToken::Guard alive = _alive.guard();
    while (!_sinConexion && !_unsent.isEmpty() && (forced || _unsent.size() >= kPieceBytes)) {
        // Taken out before the send waits, so overlapping flushes never send a
        // byte twice and pieces leave in the order their sends started.
        const QByteArray piece = _unsent.left(kPieceBytes);
        _unsent.remove(0, piece.size());
        std::exception_ptr failure;
        try {
            co_await _hub.enviarAudio(piece);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
        if (failure && (conexionCaida(failure) || !_hub.isConnected())) {
            // The hub says what follows: back (the dictation starts again on
            // the new connection) or gone for good.
            qCDebug(lcDictado).noquote() << QStringLiteral("Dictado sin conexión: ") + describe(failure);
            co_return;
        }
        if (failure) {
            envioFallido(failure, QStringLiteral("Dictado enviarAudio falló"));
            std::rethrow_exception(failure);
        }
    }
}

void DictadoService::envioFallido(std::exception_ptr error, const QString &context)
{
    const bool primero = !_envioFallido;
    _envioFallido = true;
    storeError(error, context);
    // The editor ends the dictation at once rather than listen on in vain.
    if (primero && _activo)
        avisar(onEnvioFallido);
}

void DictadoService::avisar(const std::function<void()> &callback)
{
    // Later, from the event loop: the editor may stop the dictation in
    // answer, which must not run inside a send or a hub signal.
    QMetaObject::invokeMethod(this, [this, callback] {
        if (callback)
            callback();
    }, Qt::QueuedConnection);
}

void DictadoService::terminarEsperaSinConexion()
{
    if (!_espera)
        return;
    core::Completion<Final> espera = *_espera;
    _espera.reset();
    espera.complete(Final{QString(), std::make_exception_ptr(DictadoSinConexionError()), false});
}

void DictadoService::onConexionPerdida()
{
    // After "Detener" the server's dictation went with the connection: its
    // corrected text cannot come any more.
    terminarEsperaSinConexion();
    if (!_activo || _envioFallido || _sinConexion)
        return;
    _sinConexion = true;
    avisar(onConexion);
}

void DictadoService::onConexionCerrada()
{
    terminarEsperaSinConexion();
    if (!_activo || _envioFallido)
        return;
    envioFallido(std::make_exception_ptr(DictadoSinConexionError()), QStringLiteral("Dictado sin conexión"));
}

core::Task<> DictadoService::reanudar()
{
    if (!_activo || _envioFallido || !_sinConexion)
        co_return;
    const core::AliveToken::Guard alive = _alive.guard();
    // The server keeps one dictation per connection: the new one starts
    // empty, so the dictation starts again there and all of it goes again.
    std::exception_ptr failure;
    try {
        co_await _hub.iniciar();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || !_activo || _envioFallido)
        co_return;
    if (failure) {
        if (conexionCaida(failure) || !_hub.isConnected())
            co_return; // lost again: the next reconnection tries once more
        envioFallido(failure, QStringLiteral("Dictado reiniciar falló"));
        co_return;
    }
    _unsent = _whole;
    _sinConexion = false;
    avisar(onConexion);
    co_await flushQuietly();
}

void DictadoService::onGuardFailed()
{
    if (!_activo || !_whole.isEmpty())
        return;
    storeError(std::make_exception_ptr(MicrofonoSinAudioError()), QStringLiteral("El micrófono no envió audio"));
    if (onMicrofonoFallido)
        onMicrofonoFallido();
}

void DictadoService::onHubEvent(const DictadoHubEvent &event)
{
    switch (event.kind) {
    case DictadoHubEvent::Kind::parcial:
        _parciales->add(event.texto);
        break;
    case DictadoHubEvent::Kind::listo:
        if (_espera) {
            core::Completion<Final> espera = *_espera;
            _espera.reset();
            espera.complete(Final{event.texto, nullptr, false});
        }
        break;
    case DictadoHubEvent::Kind::error: {
        const std::exception_ptr error = std::make_exception_ptr(DictadoStateError(event.texto.toStdString()));
        if (_espera) {
            core::Completion<Final> espera = *_espera;
            _espera.reset();
            espera.complete(Final{QString(), error, false});
        } else {
            storeError(error, QStringLiteral("DictadoError mientras se dictaba"));
        }
        break;
    }
    }
}

core::Task<> DictadoService::detenerMicrofono()
{
    _limite.cancel();
    if (!_activo)
        co_return;
    _activo = false;
    const core::AliveToken::Guard alive = _alive.guard();
    co_await _guard->stop();
    if (!alive)
        co_return;
    try {
        co_await _recorder->stop();
    } catch (const std::exception &error) {
        qCDebug(lcDictado).noquote() << QStringLiteral("Dictado stop: ") + QString::fromUtf8(error.what());
    }
}

core::Task<> DictadoService::cerrarHub()
{
    _hubEvents.cancel();
    co_await _hub.desconectar();
}

core::Task<QString> DictadoService::detener()
{
    const core::AliveToken::Guard alive = _alive.guard();
    co_await detenerMicrofono();
    if (!alive)
        co_return QString();

    std::exception_ptr flushFailure;
    try {
        co_await flush(true);
    } catch (...) {
        flushFailure = std::current_exception();
    }
    if (!alive)
        co_return QString();
    if (flushFailure)
        storeError(flushFailure, QStringLiteral("Dictado flush final falló"));
    if (_sinConexion && !_error)
        _error = std::make_exception_ptr(DictadoSinConexionError());

    if (_error) {
        const std::exception_ptr error = std::exchange(_error, nullptr);
        co_await cerrarHub();
        std::rethrow_exception(error);
    }

    const QByteArray audio = std::exchange(_whole, QByteArray());
    if (audio.isEmpty()) {
        co_await cerrarHub();
        throw MicrofonoSinAudioError();
    }

    core::Completion<Final> espera;
    _espera = espera;
    std::exception_ptr detenerFailure;
    try {
        co_await _hub.detener();
    } catch (...) {
        detenerFailure = std::current_exception();
    }
    if (!alive)
        co_return QString();
    if (detenerFailure) {
        _espera.reset();
        const bool caida = conexionCaida(detenerFailure) || !_hub.isConnected();
        std::optional<Final> ya;
        if (espera.isCompleted())
            ya = co_await espera.result();
        if (!alive)
            co_return QString();
        co_await cerrarHub();
        // Cancelled while "Detener" was on its way: the dictation was dropped
        // on purpose, which ends empty rather than as a failure.
        if (ya && !ya->error)
            co_return QString();
        if (ya || caida)
            throw DictadoSinConexionError();
        std::rethrow_exception(detenerFailure);
    }

    // No final text in time: the words are lost, which is a failure, not silence.
    core::TimerHandle agotado = _scheduler.once(kEsperaFinalMs, [espera]() mutable {
        espera.complete(Final{QString(), std::make_exception_ptr(DictadoSinRespuestaError()), true});
    });
    const Final final = co_await espera.result();
    agotado.cancel();
    if (!alive)
        co_return QString();
    _espera.reset();
    co_await cerrarHub();
    if (final.error)
        std::rethrow_exception(final.error);
    const QString texto = final.texto.trimmed();
    co_return texto;
}

core::Task<> DictadoService::cancelar()
{
    co_await detenerMicrofono();
    _unsent.clear();
    _whole.clear();
    _error = nullptr;
    _envioFallido = false;
    _sinConexion = false;
    if (_espera) {
        core::Completion<Final> espera = *_espera;
        _espera.reset();
        espera.complete(Final{});
    }
    co_await cerrarHub();
}
