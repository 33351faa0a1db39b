#include "ui/views/recording/session_recording/session_recording_view_model.h"

#include "audio/wav_audio.h"
#include "core/app_lifecycle.h"
#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "models/shared/paciente_lista_dto.h"
#include "platform/durable_file.h"
#include "routing/navigator_state_extension.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/audio_capture_service.h"
#include "services/recording/live_activity_service.h"
#include "services/recording/sealed_audio_file.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/api_service.h"
#include "services/session/privacy_lock_service.h"
#include "services/shell/desktop_window_service.h"
#include "ui/common/sesion_recording_limits.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/recording/uploading_chunks/uploading_chunks_dialog_data.h"

#include <QDateTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>

using models::ModoSesion;

namespace {

// A failure of our own whose text is meant for the therapist.
class RecordingStateError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

core::Task<> settled()
{
    co_return;
}

core::Task<> awaitPage(core::Task<QVariant> page)
{
    co_await page;
}

// Replaces this screen without waiting for the next one to close.
void leaveFor(core::Task<QVariant> page, const char *where)
{
    core::spawn(awaitPage(std::move(page)), where);
}

QString estadoText(models::EstadoTramo estado)
{
    switch (estado) {
    case models::EstadoTramo::procesando:
        return QStringLiteral("procesando");
    case models::EstadoTramo::transcripto:
        return QStringLiteral("transcripto");
    case models::EstadoTramo::silencio:
        return QStringLiteral("silencio");
    case models::EstadoTramo::fallido:
        return QStringLiteral("fallido");
    default:
        return QStringLiteral("pendiente");
    }
}

QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text->trimmed();
    return std::nullopt;
}

} // namespace

SessionRecordingViewModel::Services SessionRecordingViewModel::Services::fromLocator()
{
    core::ServiceLocator &locator = core::locator();
    Services services;
    services.navigation = &locator.get<core::NavigationService>();
    services.dialogs = &locator.get<core::DialogService>();
    services.sesiones = &locator.get<SesionesApiService>();
    services.pacientes = &locator.get<PacientesApiService>();
    services.queue = &locator.get<TramoUploadQueueService>();
    services.store = &locator.get<SessionAudioStore>();
    services.capture = &locator.get<AudioCaptureService>();
    services.privacyLock =
        locator.isRegistered<PrivacyLockService>() ? &locator.get<PrivacyLockService>() : nullptr;
    services.liveActivity =
        locator.isRegistered<LiveActivityService>() ? &locator.get<LiveActivityService>() : nullptr;
    services.window = locator.isRegistered<DesktopWindowService>() ? &locator.get<DesktopWindowService>() : nullptr;
    services.lifecycle = locator.isRegistered<core::AppLifecycle>() ? &locator.get<core::AppLifecycle>() : nullptr;
    services.scheduler = &locator.get<core::Scheduler>();
    services.clock = &locator.get<core::Clock>();
    services.emulator = [] { return &core::locator().get<FileSesionEmulatorService>(); };
    return services;
}

SessionRecordingViewModel::SessionRecordingViewModel(Args args, Services services, QObject *parent)
    : core::BaseViewModel(parent), _args(std::move(args)), _s(std::move(services))
{
    for (int i = 0; i < kLevelCount; ++i)
        _levels.append(kMinLevel);
    _chain = std::make_shared<core::SharedTask<void>>(settled());

    _queueConnection =
        connect(_s.queue, &TramoUploadQueueService::changed, this, &SessionRecordingViewModel::onQueueChanged);
    if (!esArchivo())
        _healthConnection = connect(_s.capture, &AudioCaptureService::healthChanged, this,
                                    &SessionRecordingViewModel::onHealth);
    if (_s.window)
        _windowConnection = connect(_s.window, &DesktopWindowService::changed, this, [this] {
            emit windowModeChanged();
            notifyListeners();
        });
}

SessionRecordingViewModel::~SessionRecordingViewModel()
{
    if (!_disposedHere)
        dispose();
}

qint64 SessionRecordingViewModel::nowMs() const
{
    return _s.clock->nowUtcMicros() / 1000;
}

// ---- Pure helpers --------------------------------------------------------------------------

QString SessionRecordingViewModel::formatClock(qint64 ms)
{
    const qint64 totalSeconds = std::max<qint64>(ms, 0) / 1000;
    const qint64 hours = totalSeconds / 3600;
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    const QString tail = twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
    return hours > 0 ? QString::number(hours) + QLatin1Char(':') + tail : tail;
}

double SessionRecordingViewModel::visualLevel(double x)
{
    const double v = std::clamp(x * 6.0, 0.0, 1.0);
    const double w = v >= 1.0 ? 1.0 : std::pow(v, 0.55);
    return std::clamp(w, kMinLevel, 1.0);
}

QString SessionRecordingViewModel::rangeLabel(int indice, qint64 tramoMs)
{
    const auto part = [](qint64 ms) {
        const qint64 seconds = ms / 1000;
        return twoDigits(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
    };
    return part(qint64(indice) * tramoMs) + QLatin1Char('-') + part(qint64(indice + 1) * tramoMs);
}

bool SessionRecordingViewModel::mentionsManifest(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FileError &file) {
        return file.path().contains(QLatin1String("manifest.json")) ||
               QString::fromUtf8(file.what()).contains(QLatin1String("manifest.json"));
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what()).contains(QLatin1String("manifest.json"));
    } catch (...) {
        return false;
    }
}

QString SessionRecordingViewModel::errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &) {
        return ApiService::messageFrom(error);
    } catch (const RecordingStateError &own) {
        return QString::fromUtf8(own.what());
    } catch (const WavFormatException &wav) {
        return QString::fromStdString(wav.message());
    } catch (const std::filesystem::filesystem_error &) {
        return QStringLiteral("No se pudo leer el archivo de audio.");
    } catch (const SealedAudioError &) {
        return QStringLiteral("No se pudo leer el audio guardado de la sesión.");
    } catch (const FileError &file) {
        if (mentionsManifest(error))
            return QStringLiteral("No se pudo guardar el estado de la grabación (manifest.json).");
        return QStringLiteral("No se pudo guardar el audio de la sesión en este equipo.");
    } catch (const InvalidSessionIdError &) {
        return QStringLiteral("El servidor devolvió una sesión que no se puede guardar.");
    } catch (...) {
        return QStringLiteral("Ocurrió un error inesperado con la grabación.");
    }
}

// ---- Derived members -----------------------------------------------------------------------

CaptureHealth SessionRecordingViewModel::health() const
{
    return _s.capture->health();
}

bool SessionRecordingViewModel::canPause() const
{
    return esArchivo() || _isPaused || health() == CaptureHealth::live;
}

bool SessionRecordingViewModel::canTogglePause() const
{
    return (_sesionId || _error) && canPause() && !_args.procesarInmediato;
}

bool SessionRecordingViewModel::canFinish() const
{
    return (_sesionId || _error) && !_isFinishing;
}

bool SessionRecordingViewModel::captureFailed() const
{
    return !esArchivo() && health() == CaptureHealth::failed;
}

bool SessionRecordingViewModel::micWarming() const
{
    return !esArchivo() && (health() == CaptureHealth::starting || health() == CaptureHealth::recovering);
}

bool SessionRecordingViewModel::showCaptureSkeleton() const
{
    if (!esArchivo())
        return !_error && (!_sesionId || !_micWentLive);
    return !_sesionId && !_error;
}

bool SessionRecordingViewModel::captureSystemAudio() const
{
    return _s.capture->captureSystemAudio();
}

QString SessionRecordingViewModel::captureModeLabel() const
{
    return captureSystemAudio() ? QStringLiteral("Micrófono + audio de videollamada")
                                : QStringLiteral("Solo micrófono");
}

QString SessionRecordingViewModel::patientName() const
{
    if (_args.reservation && _args.reservation->ownerName() && !_args.reservation->ownerName()->isEmpty())
        return *_args.reservation->ownerName();
    if (_args.pacienteNombre && !_args.pacienteNombre->isEmpty())
        return *_args.pacienteNombre;
    return QStringLiteral("Paciente de prueba");
}

QString SessionRecordingViewModel::desktopEyebrow() const
{
    QStringList parts;
    if (_numeroSesion)
        parts << QStringLiteral("Sesión ") + QString::number(*_numeroSesion);
    else if (_args.reservation)
        parts << QStringLiteral("Turno confirmado");
    else if (_args.pacienteId && !_args.pacienteId->isEmpty())
        parts << QStringLiteral("Sesión manual");
    else
        parts << QStringLiteral("Sesión de prueba");
    if (_noteStyleLabel)
        parts << *_noteStyleLabel;
    parts << modality();
    return parts.join(QStringLiteral(" · "));
}

QString SessionRecordingViewModel::recordingLabel() const
{
    // The full layout's words: the same rows, but a plain recording reads "TRANSCRIBIENDO".
    if (!esArchivo() && !_args.procesarInmediato && !_isPaused && health() != CaptureHealth::starting &&
        health() != CaptureHealth::recovering && health() != CaptureHealth::failed)
        return QStringLiteral("TRANSCRIBIENDO");
    return liveStatusLabel().toUpper();
}

QString SessionRecordingViewModel::liveStatusLabel() const
{
    if (!esArchivo()) {
        switch (health()) {
        case CaptureHealth::starting:
            return QStringLiteral("Iniciando micrófono");
        case CaptureHealth::recovering:
            return QStringLiteral("Reconectando micrófono");
        case CaptureHealth::failed:
            return QStringLiteral("Sin audio");
        default:
            break;
        }
    }
    if (_isPaused)
        return QStringLiteral("En pausa");
    if (_args.procesarInmediato)
        return QStringLiteral("Procesando");
    if (esArchivo())
        return QStringLiteral("Reproduciendo");
    return QStringLiteral("Grabando");
}

QString SessionRecordingViewModel::fileLabel() const
{
    const QString path = _args.wavPath.value_or(QString());
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const QString name = path.mid(cut + 1);
    return name.isEmpty() ? QStringLiteral("audio.wav") : name;
}

std::optional<qint64> SessionRecordingViewModel::fileDurationMs() const
{
    if (_wavInfo && _wavInfo->durationMs() > 0)
        return _wavInfo->durationMs();
    return std::nullopt;
}

std::optional<double> SessionRecordingViewModel::audioProgress() const
{
    const std::optional<qint64> duration = fileDurationMs();
    if (!duration)
        return std::nullopt;
    return std::clamp(double(_elapsedMs) / double(*duration), 0.0, 1.0);
}

bool SessionRecordingViewModel::isMiniWindow() const
{
    return _s.window && _s.window->miniMode();
}

bool SessionRecordingViewModel::canControlWindow() const
{
    return _s.window && _s.window->enabled();
}

// ---- Transcript members --------------------------------------------------------------------

int SessionRecordingViewModel::transcribedCount() const
{
    return int(std::count_if(_liveMinutes.cbegin(), _liveMinutes.cend(),
                             [](const LiveMinute &row) { return row.isDone(); }));
}

QString SessionRecordingViewModel::minutesSentLabel() const
{
    return QString::number(transcribedCount()) + QStringLiteral(" de ") + QString::number(_liveMinutes.size()) +
           QStringLiteral(" minutos enviados y transcritos");
}

QString SessionRecordingViewModel::miniStatusDetail() const
{
    if (_isPaused)
        return QStringLiteral("El micrófono no está grabando");
    return QStringLiteral("Audio cifrado · ") + QString::number(transcribedCount()) + QStringLiteral(" de ") +
           QString::number(_liveMinutes.size()) + QStringLiteral(" min enviados");
}

std::optional<LiveMinute> SessionRecordingViewModel::transcribingMinute() const
{
    for (const LiveMinute &row : _liveMinutes)
        if (!row.isDone())
            return row;
    return std::nullopt;
}

namespace {
std::optional<int> bubbleIndexOf(const SessionRecordingViewModel &model)
{
    const std::optional<LiveMinute> first = model.transcribingMinute();
    const std::optional<int> firstIndex = first ? std::optional<int>(first->indice) : std::nullopt;
    if (model.procesarInmediato())
        return firstIndex;
    if (model.isCapturing()) {
        qint64 minute = model.elapsedMs() / 60'000;
        if (const std::optional<qint64> duration = model.fileDurationMs())
            minute = std::min(minute, (*duration - 1) / 60'000);
        for (const LiveMinute &row : model.liveMinutes())
            if (row.indice == minute && row.isDone())
                return firstIndex;
        return int(minute);
    }
    return firstIndex;
}
} // namespace

double SessionRecordingViewModel::transcribingMinuteProgress() const
{
    const std::optional<int> bubble = bubbleIndexOf(*this);
    if (!bubble)
        return 0;
    if (!_isCapturing)
        return 1;
    return std::clamp(double(_elapsedMs - qint64(*bubble) * 60'000) / 60'000.0, 0.0, 1.0);
}

std::optional<QString> SessionRecordingViewModel::transcribingBubbleLabel() const
{
    if (!_args.procesarInmediato)
        return std::nullopt;
    const std::optional<int> bubble = bubbleIndexOf(*this);
    if (!bubble)
        return std::nullopt;
    for (const LiveMinute &row : _liveMinutes)
        if (row.indice == *bubble)
            return row.rango;
    return rangeLabel(*bubble, TramoPlan::kImmediateNominalMs);
}

std::optional<int> SessionRecordingViewModel::transcribingBubbleMinute() const
{
    const std::optional<int> bubble = bubbleIndexOf(*this);
    if (!bubble || showCaptureSkeleton())
        return std::nullopt;
    return *bubble + 1;
}

QList<models::TurnoDto> SessionRecordingViewModel::liveTurnos() const
{
    QList<models::TurnoDto> turnos;
    int orden = 0;
    for (const LiveMinute &row : _liveMinutes) {
        const qint64 shift = _args.procesarInmediato ? 0 : qint64(row.indice) * 60'000;
        if (!row.turnos.isEmpty()) {
            for (const models::TurnoDto &turno : row.turnos) {
                models::TurnoDto::Fields fields = turno.fields();
                fields.orden = orden++;
                fields.inicioMs += shift;
                fields.finMs += shift;
                turnos.append(models::TurnoDto(fields));
            }
        } else if (row.texto && !row.texto->trimmed().isEmpty()) {
            models::TurnoDto::Fields fields;
            fields.orden = orden++;
            fields.rolCorregido = false;
            fields.hablante = QStringLiteral("minuto-") + QString::number(row.indice);
            fields.inicioMs = qint64(row.indice) * tramoMs();
            fields.finMs = fields.inicioMs;
            fields.texto = row.texto->trimmed();
            turnos.append(models::TurnoDto(fields));
        }
    }
    return turnos;
}

bool SessionRecordingViewModel::showSlowConnectionBanner() const
{
    return _s.queue->isUploadLagging();
}

// ---- Start ---------------------------------------------------------------------------------

std::optional<QString> SessionRecordingViewModel::patientIdForStore() const
{
    if (_args.pacienteId && !_args.pacienteId->isEmpty())
        return _args.pacienteId;
    if (_args.reservation && _args.reservation->pacienteId() && !_args.reservation->pacienteId()->isEmpty())
        return _args.reservation->pacienteId();
    return std::nullopt;
}

void SessionRecordingViewModel::setCapturing(bool value)
{
    _isCapturing = value;
    if (_s.privacyLock)
        _s.privacyLock->setCaptureActive(value);
}

void SessionRecordingViewModel::setError(std::optional<QString> error)
{
    _error = std::move(error);
}

core::Task<> SessionRecordingViewModel::start()
{
    const auto guard = aliveGuard();
    try {
        if (esArchivo()) {
            if (!_args.wavPath || _args.wavPath->isEmpty()) {
                setError(QStringLiteral("No hay un archivo WAV."));
                notifyListeners();
                co_return;
            }
            _wavInfo = parseFile(std::filesystem::path(_args.wavPath->toStdU16String()));
        } else {
            const bool granted = co_await _s.capture->ensurePermission();
            if (!guard)
                co_return;
            if (!granted) {
                setError(QStringLiteral("Se necesita permiso de micrófono para grabar."));
                notifyListeners();
                co_return;
            }
        }

        const std::optional<QString> reservationId =
            _args.reservation ? std::optional<QString>(_args.reservation->id()) : std::nullopt;
        const std::optional<QString> serverPacienteId =
            _args.pacienteId && !_args.pacienteId->isEmpty() ? _args.pacienteId : std::nullopt;
        const bool esPrueba = !_args.reservation && !serverPacienteId;
        const QString nombre = patientName();
        const models::SesionDto sesion =
            co_await _s.sesiones->create(reservationId, serverPacienteId, nombre, esPrueba, esArchivo());
        if (!guard)
            co_return;
        _sesionId = sesion.id();
        _numeroSesion = sesion.numeroSesion();
        notifyListeners();

        const QString id = *_sesionId;
        co_await _s.sesiones->iniciar(id);
        if (!guard)
            co_return;

        const std::optional<QString> storePacienteId = patientIdForStore();
        const QDateTime startedAt = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC);
        co_await _s.store->beginSession(id, storePacienteId, nombre, reservationId, esPrueba, esArchivo(),
                                        _args.procesarInmediato, startedAt);
        if (!guard)
            co_return;

        _s.queue->bind(id, storePacienteId, nombre, esArchivo() && _args.procesarInmediato);

        if (esArchivo() && _args.procesarInmediato) {
            notifyListeners();
            _immediate = std::make_shared<core::SharedTask<void>>(guardedImmediateRun());
        } else if (esArchivo()) {
            _emulator = _s.emulator ? _s.emulator() : nullptr;
            if (!_emulator)
                throw RecordingStateError("No se pudo reproducir el archivo.");
            const QString path = *_args.wavPath;
            co_await _emulator->load(path);
            if (!guard)
                co_return;
            _positionSubscription = _emulator->position()->listen(
                [this](const FileSesionEmulatorService::Position &position) {
                    onFilePosition(position.count() / 1000);
                });
            setCapturing(true);
            co_await _emulator->play();
            if (!guard)
                co_return;
        } else {
            _pcmSubscription = _s.capture->pcm()->listen([this](const QByteArray &piece) { onPcm(piece); });
            disconnect(_healthConnection);
            _healthConnection = connect(_s.capture, &AudioCaptureService::healthChanged, this,
                                        &SessionRecordingViewModel::onHealth);
            setCapturing(true);
            co_await _s.capture->start();
            if (!guard)
                co_return;
        }

        if (!_startedAtMs)
            _startedAtMs = nowMs();
        if (!esArchivo())
            startWallClockWatch();
        notifyListeners();
    } catch (...) {
        if (!guard)
            co_return;
        if (_isCapturing)
            setCapturing(false);
        setError(errorText(std::current_exception()));
        notifyListeners();
    }
}

// ---- Audio in ------------------------------------------------------------------------------

void SessionRecordingViewModel::onPcm(const QByteArray &piece)
{
    if (_isPaused || isDisposed())
        return;
    _liveBuffer.append(piece);
    _recordedBytes += piece.size();
    if (_sesionId) {
        const QString id = *_sesionId;
        const QByteArray bytes = piece;
        core::spawn(_s.store->appendPcm(id, bytes), "SessionRecordingViewModel.appendPcm");
    }
    _elapsedMs = _recordedBytes * 1000 / 32'000;
    feedLevel(piece);
    cutClosedWindows(_elapsedMs, std::nullopt);
    notifyListeners();
}

void SessionRecordingViewModel::onFilePosition(qint64 positionMs)
{
    if (isDisposed())
        return;
    _elapsedMs = positionMs;
    cutClosedWindows(positionMs, fileDurationMs());
    notifyListeners();
}

void SessionRecordingViewModel::feedLevel(const QByteArray &piece)
{
    if (piece.size() < 2)
        return;
    const qsizetype samples = piece.size() / 2;
    const auto *data = reinterpret_cast<const uchar *>(piece.constData());
    for (qsizetype i = 0; i < samples; ++i) {
        const double value = double(qFromLittleEndian<qint16>(data + 2 * i)) / 32768.0;
        _levelSum += value * value;
    }
    _levelCount += samples;
    if (_levelCount >= kLevelWindowSamples) {
        const double rms = std::sqrt(_levelSum / double(_levelCount));
        _levelSum = 0;
        _levelCount = 0;
        pushLevel(visualLevel(rms));
    }
}

void SessionRecordingViewModel::pushLevel(double value)
{
    _levels.removeFirst();
    _levels.append(std::clamp(value, kMinLevel, 1.0));
}

// ---- Cutting and enqueueing ----------------------------------------------------------------

void SessionRecordingViewModel::cutClosedWindows(qint64 elapsedMs, std::optional<qint64> fileEndMs)
{
    if (_args.procesarInmediato)
        return;
    const TramoPlan::LivePass pass = TramoPlan::liveCut(_nextIndex, elapsedMs, fileEndMs);
    for (const TramoWindow &window : pass.windows)
        appendToChain(window, pass.lengthBoundMs);
    _nextIndex = pass.nextIndex;
}

void SessionRecordingViewModel::appendToChain(TramoWindow window, qint64 lengthBoundMs)
{
    std::shared_ptr<core::SharedTask<void>> previous = _chain;
    _chain = std::make_shared<core::SharedTask<void>>(runChainStep(previous, window, lengthBoundMs));
}

core::Task<> SessionRecordingViewModel::runChainStep(std::shared_ptr<core::SharedTask<void>> previous,
                                                     TramoWindow window, qint64 lengthBoundMs)
{
    const auto guard = aliveGuard();
    try {
        co_await previous->result();
    } catch (...) {
        // A failed step does not block the next one.
    }
    previous.reset();
    if (!guard || isDisposed())
        co_return;
    try {
        co_await enqueueWindow(window, lengthBoundMs);
        if (!guard)
            co_return;
        if (_error && _error->contains(QLatin1String("manifest.json"))) {
            setError(std::nullopt);
            notifyListeners();
        }
    } catch (...) {
        if (!guard)
            co_return;
        if (!mentionsManifest(std::current_exception())) {
            setError(errorText(std::current_exception()));
            notifyListeners();
        }
    }
}

core::Task<> SessionRecordingViewModel::enqueueWindow(TramoWindow window, qint64 lengthBoundMs)
{
    const auto guard = aliveGuard();
    QByteArray pcm;
    int channels = 1;
    int sampleRate = 16'000;
    if (!esArchivo()) {
        const qint64 from = std::clamp<qint64>((window.audioInicioMs - _liveBufferStartMs) * kBytesPerMs, 0,
                                               _liveBuffer.size());
        const qint64 to = std::clamp<qint64>((window.audioFinMs - _liveBufferStartMs) * kBytesPerMs, 0,
                                             _liveBuffer.size());
        if (to > from)
            pcm = _liveBuffer.mid(from, to - from);
        const qint64 nextStart = qint64(window.indice) * TramoPlan::kNominalMs + TramoPlan::kNominalMs -
                                 TramoPlan::kOverlapMs;
        const qint64 drop = std::clamp<qint64>((nextStart - _liveBufferStartMs) * kBytesPerMs, 0,
                                               _liveBuffer.size());
        if (drop > 0) {
            _liveBuffer.remove(0, drop);
            _liveBufferStartMs = nextStart;
        }
    } else {
        if (!_wavInfo)
            throw RecordingStateError("No hay un archivo WAV.");
        const qint64 end = std::min<qint64>(window.audioFinMs, lengthBoundMs);
        const std::vector<std::uint8_t> bytes = readPcmRange(
            std::filesystem::path(_args.wavPath->toStdU16String()), *_wavInfo, window.audioInicioMs, end);
        pcm = QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
        channels = int(_wavInfo->channels);
        sampleRate = int(_wavInfo->sampleRate);
    }
    const std::span<const std::uint8_t> samples(reinterpret_cast<const std::uint8_t *>(pcm.constData()),
                                                std::size_t(pcm.size()));
    const std::vector<std::uint8_t> wavBytes = WavAudio::wrapPcm16(samples, channels, sampleRate);
    const QByteArray wav(reinterpret_cast<const char *>(wavBytes.data()), qsizetype(wavBytes.size()));
    const bool tieneVoz = WavAudio::tieneVoz(samples);
    const int tramoSegundos = TramoPlan::tramoSegundosFor(_args.procesarInmediato);

    TramoUpload upload;
    upload.indice = window.indice;
    upload.audioInicioMs = window.audioInicioMs;
    upload.audioFinMs = window.audioFinMs;
    upload.tieneVoz = tieneVoz;
    upload.tramoSegundos = tramoSegundos;
    if (_sesionId) {
        const QString id = *_sesionId;
        co_await _s.store->writeChunk(id, window.indice, window.audioInicioMs, window.audioFinMs, tieneVoz, wav,
                                      tramoSegundos);
        if (!guard)
            co_return;
        const QString path = co_await _s.store->chunkFile(id, window.indice);
        if (!guard)
            co_return;
        upload.path = path;
    } else {
        upload.audio = wav;
    }
    _s.queue->enqueue(upload);

    LiveMinute row;
    row.indice = window.indice;
    row.rango = rangeLabel(window.indice, tramoMs());
    row.estado = QStringLiteral("procesando");
    bool replaced = false;
    for (LiveMinute &existing : _liveMinutes) {
        if (existing.indice == window.indice) {
            row.rango = existing.rango;
            existing = row;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        _liveMinutes.append(row);
    bumpTranscript();
    notifyListeners();
}

core::Task<> SessionRecordingViewModel::immediateRun()
{
    const auto guard = aliveGuard();
    if (!_wavInfo)
        throw RecordingStateError("No hay un archivo WAV.");
    const qint64 duration = _wavInfo->durationMs();
    const std::vector<int> planned =
        TramoPlan::remainingIndices(0, duration, TramoPlan::kImmediateNominalMs);
    for (int indice : planned) {
        LiveMinute row;
        row.indice = indice;
        row.rango = rangeLabel(indice, TramoPlan::kImmediateNominalMs);
        row.estado = QStringLiteral("pendiente");
        _liveMinutes.append(row);
    }
    bumpTranscript();
    notifyListeners();
    for (int indice : planned) {
        co_await _s.queue->waitForCapacity();
        if (!guard || isDisposed())
            co_return;
        const TramoWindow window = TramoPlan::window(indice, TramoPlan::kImmediateNominalMs, duration);
        co_await enqueueWindow(window, duration);
        if (!guard || isDisposed())
            co_return;
        _nextIndex = indice + 1;
        _elapsedMs = window.audioFinMs;
        notifyListeners();
    }
}

core::Task<> SessionRecordingViewModel::guardedImmediateRun()
{
    const auto guard = aliveGuard();
    try {
        co_await immediateRun();
    } catch (...) {
        if (!guard)
            co_return;
        if (!mentionsManifest(std::current_exception())) {
            setError(errorText(std::current_exception()));
            notifyListeners();
        }
    }
}

void SessionRecordingViewModel::bumpTranscript()
{
    ++_transcriptRevision;
}

// ---- Queue, health --------------------------------------------------------------------------

void SessionRecordingViewModel::onQueueChanged()
{
    if (isDisposed())
        return;
    bool changedRows = false;
    const QList<TramoUpload> items = _s.queue->items();
    for (const TramoUpload &item : items) {
        if (!item.tramo)
            continue;
        for (LiveMinute &row : _liveMinutes) {
            if (row.indice != item.indice)
                continue;
            const QString estado = estadoText(item.tramo->estado());
            const std::optional<QString> texto = item.tramo->texto();
            if (row.estado == estado && row.texto == texto && row.turnos.size() == item.tramo->turnos().size())
                break;
            LiveMinute updated;
            updated.indice = row.indice;
            updated.rango = row.rango;
            updated.estado = estado;
            updated.texto = texto;
            updated.turnos = item.tramo->turnos();
            row = updated;
            changedRows = true;
            break;
        }
    }
    if (changedRows)
        bumpTranscript();
    syncSlowTimer();
    notifyListeners();
}

void SessionRecordingViewModel::syncSlowTimer()
{
    bool waiting = false;
    if (!_isFinishing) {
        const QList<TramoUpload> items = _s.queue->items();
        waiting = std::any_of(items.cbegin(), items.cend(), [](const TramoUpload &item) {
            return item.state == TramoQueueState::pendiente || item.state == TramoQueueState::subiendo;
        });
    }
    if (!waiting) {
        _slowTimer.cancel();
        return;
    }
    if (!_slowTimer.isActive())
        _slowTimer = _s.scheduler->every(kSlowRepaintMs, [this] {
            if (_isFinishing) {
                _slowTimer.cancel();
                return;
            }
            notifyListeners();
        });
}

void SessionRecordingViewModel::onHealth(CaptureHealth health)
{
    if (isDisposed())
        return;
    if (health == CaptureHealth::live)
        _micWentLive = true;
    notifyListeners();
    if (health == CaptureHealth::failed && !esArchivo() && !_promptOpen)
        core::spawn(captureFailedPrompt(), "SessionRecordingViewModel.captureFailedPrompt");
}

core::Task<> SessionRecordingViewModel::captureFailedPrompt()
{
    if (_promptOpen)
        co_return;
    const auto guard = aliveGuard();
    _promptOpen = true;
    if (isMiniWindow()) {
        co_await exitMiniWindow();
        if (!guard)
            co_return;
    }
    core::DialogRequest request;
    request.title = QStringLiteral("El micrófono no está enviando audio");
    request.description = QStringLiteral("Cerrá otras apps que usen el micrófono y reintentá.");
    request.mainButtonTitle = QStringLiteral("Reintentar");
    request.secondaryButtonTitle = QStringLiteral("Minimizar");
    request.barrierDismissible = false;
    const std::optional<core::DialogResponse> response = co_await _s.dialogs->showDialog(request);
    if (!guard)
        co_return;
    if (response && response->confirmed) {
        co_await retryCapture();
        if (guard)
            _promptOpen = false;
        co_return;
    }
    if (response && !response->confirmed) {
        co_await minimize();
        if (!guard)
            co_return;
        _promptOpen = false;
        if (!isDisposed() && captureFailed() && !_isFinishing)
            co_await captureFailedPrompt();
        co_return;
    }
    _promptOpen = false;
}

// ---- User actions --------------------------------------------------------------------------

core::Task<> SessionRecordingViewModel::togglePause()
{
    const auto guard = aliveGuard();
    _isPaused = !_isPaused;
    notifyListeners();
    if (esArchivo()) {
        if (_emulator) {
            if (_isPaused)
                co_await _emulator->pause();
            else
                co_await _emulator->play();
        }
    } else if (_isPaused) {
        co_await _s.capture->pause();
    } else {
        co_await _s.capture->resume();
    }
    if (!guard)
        co_return;
    if (_s.liveActivity)
        _s.liveActivity->update(_isPaused, _elapsedMs);
    notifyListeners();
}

core::Task<> SessionRecordingViewModel::retryCapture()
{
    const auto guard = aliveGuard();
    setError(std::nullopt);
    notifyListeners();
    co_await _s.capture->retry();
    if (guard)
        notifyListeners();
}

void SessionRecordingViewModel::setCaptureSystemAudio(bool value)
{
    if (!supportsSystemAudioCapture() || value == _s.capture->captureSystemAudio())
        return;
    _s.capture->setCaptureSystemAudio(value);
    notifyListeners();
}

void SessionRecordingViewModel::toggleCaptureSystemAudio()
{
    setCaptureSystemAudio(!captureSystemAudio());
}

core::Task<> SessionRecordingViewModel::setSpeed(double speed)
{
    _speed = speed;
    notifyListeners();
    if (_emulator)
        co_await _emulator->setSpeed(speed);
}

core::Task<> SessionRecordingViewModel::minimize()
{
    if (_isFinishing)
        co_return;
    const auto guard = aliveGuard();
    // A short recording with audio would be thrown away: say so before it happens.
    const bool discards = _elapsedMs <= kDiscardLimitMs;
    core::DialogRequest request;
    request.title = QStringLiteral("Minimizar");
    if (discards && _elapsedMs > 0) {
        request.description = discardText();
        request.mainButtonTitle = QStringLiteral("Descartar");
    } else {
        request.description = QStringLiteral("Se detiene la grabación.");
        request.mainButtonTitle = QStringLiteral("Detener");
    }
    request.secondaryButtonTitle = QStringLiteral("Seguir");
    request.customData.insert(QStringLiteral("mainButtonDanger"), true);
    request.barrierDismissible = true;
    const std::optional<core::DialogResponse> response = co_await _s.dialogs->showDialog(request);
    if (!guard || isDisposed() || !response || !response->confirmed || _isFinishing)
        co_return;
    if (_elapsedMs > kDiscardLimitMs)
        co_await finishSession();
    else
        co_await discard();
}

core::Task<> SessionRecordingViewModel::loadPatientContext()
{
    if (_contextLoaded)
        co_return;
    _contextLoaded = true;
    const std::optional<QString> id = patientIdForStore();
    if (!id || !_s.pacientes)
        co_return;
    const auto guard = aliveGuard();
    try {
        const QString pacienteId = *id;
        const models::PacienteListaDto paciente = co_await _s.pacientes->get(pacienteId);
        if (!guard || isDisposed())
            co_return;
        if (const std::optional<QString> plantilla = nonEmpty(paciente.plantillaNombre())) {
            _noteStyleLabel = plantilla;
        } else {
            static const QStringList styles{QStringLiteral("SOAP"), QStringLiteral("DAP"), QStringLiteral("BIRP"),
                                            QStringLiteral("GIRP")};
            const int style = int(paciente.estiloNota());
            _noteStyleLabel = style >= 0 && style < styles.size() ? styles.at(style) : styles.first();
        }
        _lastSessionSummary = nonEmpty(paciente.resumenUltimaSesion());
        if (!_lastSessionSummary) {
            for (const auto &reciente : paciente.sesionesRecientes()) {
                if (const std::optional<QString> resumen = nonEmpty(reciente.resumen())) {
                    _lastSessionSummary = resumen;
                    break;
                }
            }
        }
        notifyListeners();
    } catch (...) {
        // The header simply lacks the two texts.
    }
}

core::Task<> SessionRecordingViewModel::enterMiniWindow()
{
    if (_s.window)
        co_await _s.window->enterMiniMode();
}

core::Task<> SessionRecordingViewModel::exitMiniWindow()
{
    if (_s.window && _s.window->miniMode())
        co_await _s.window->exitMiniMode();
}

core::Task<> SessionRecordingViewModel::startWindowDrag()
{
    if (_s.window)
        co_await _s.window->startDragging();
}

// ---- Ending --------------------------------------------------------------------------------

core::Task<> SessionRecordingViewModel::shutDownSource(bool waitForCapture)
{
    const auto guard = aliveGuard();
    _watchTimer.cancel();
    if (_s.liveActivity)
        _s.liveActivity->end();
    setCapturing(false);
    _pcmSubscription.cancel();
    _positionSubscription.cancel();
    if (esArchivo() && !_args.procesarInmediato) {
        if (_emulator)
            co_await _emulator->stop();
    } else if (!esArchivo()) {
        if (waitForCapture)
            co_await _s.capture->stop();
        else
            core::spawn(_s.capture->stop(), "SessionRecordingViewModel.stopCapture");
    }
    Q_UNUSED(guard);
}

core::Task<> SessionRecordingViewModel::discard()
{
    const auto guard = aliveGuard();
    co_await shutDownSource(true);
    if (!guard)
        co_return;
    if (_sesionId) {
        const QString id = *_sesionId;
        try {
            co_await _s.sesiones->del(id);
        } catch (...) {
        }
        try {
            co_await _s.store->deleteSession(id);
        } catch (...) {
        }
        if (!guard)
            co_return;
    }
    _s.navigation->back();
}

core::Task<> SessionRecordingViewModel::finishSession()
{
    if (_isFinishing)
        co_return;
    const auto guard = aliveGuard();
    if (isMiniWindow()) {
        co_await exitMiniWindow();
        if (!guard)
            co_return;
    }
    if (!esArchivo() && _recordedBytes == 0) {
        core::DialogRequest request;
        request.title = QStringLiteral("No se grabó audio en esta sesión");
        request.description =
            QStringLiteral("No hay audio para transcribir. Podés descartar la sesión o seguir intentando.");
        request.mainButtonTitle = QStringLiteral("Descartar");
        request.secondaryButtonTitle = QStringLiteral("Seguir intentando");
        request.customData.insert(QStringLiteral("mainButtonDanger"), true);
        request.barrierDismissible = true;
        const std::optional<core::DialogResponse> response = co_await _s.dialogs->showDialog(request);
        if (!guard || isDisposed())
            co_return;
        if (response && response->confirmed)
            co_await discard();
        co_return;
    }

    _isFinishing = true;
    if (_error && _error->contains(QLatin1String("manifest.json")))
        setError(std::nullopt);
    _slowTimer.cancel();
    notifyListeners();

    try {
        _watchTimer.cancel();
        if (_immediate) {
            const std::shared_ptr<core::SharedTask<void>> immediate = _immediate;
            co_await immediate->result();
            if (!guard)
                co_return;
        }
        qint64 endMs = 0;
        if (esArchivo())
            endMs = _wavInfo ? _wavInfo->durationMs() : _elapsedMs;
        else
            endMs = std::clamp<qint64>(_elapsedMs / 1000, 0, SesionRecordingLimits::kMaxMs / 1000) * 1000;

        const std::vector<TramoWindow> rest = TramoPlan::remainder(_nextIndex, endMs, tramoMs());
        for (const TramoWindow &window : rest) {
            appendToChain(window, endMs);
            _nextIndex = std::max(_nextIndex, window.indice + 1);
        }
        const std::shared_ptr<core::SharedTask<void>> chain = _chain;
        co_await chain->result();
        if (!guard)
            co_return;
        setError(std::nullopt);

        if (_sesionId) {
            const QString id = *_sesionId;
            const int total = _nextIndex;
            const int seconds = int(endMs / 1000);
            const std::optional<QString> pacienteId = patientIdForStore();
            const std::optional<QString> nombre = patientName();
            co_await _s.queue->markSessionFinalized(id, total, seconds, _autoClosed, pacienteId, nombre);
            if (!guard)
                co_return;
        }

        co_await shutDownSource(false);
        if (!guard)
            co_return;

        const int missing = _s.queue->missingCount();
        bool background = false;
        if (missing >= 1) {
            core::DialogRequest request;
            request.title = QStringLiteral("Procesando audio");
            request.description = QStringLiteral(
                "El audio ya está guardado en tu teléfono. Podés seguir en segundo plano mientras se procesa.");
            request.data = QVariant::fromValue(UploadingChunksDialogData{missing});
            request.barrierDismissible = false;
            const std::optional<core::DialogResponse> response =
                co_await _s.dialogs->showCustomDialog(int(DialogType::uploadingChunks), request);
            if (!guard)
                co_return;
            background = response && !response->confirmed;
        }
        const std::optional<QString> drainId = _sesionId;
        if (missing >= 1 && !background) {
            co_await _s.queue->drainUntilSuccess(drainId);
            if (!guard)
                co_return;
        } else {
            core::spawn(_s.queue->drainUntilSuccess(drainId), "SessionRecordingViewModel.drain");
        }

        if (_sesionId) {
            const QString id = *_sesionId;
            if (_autoClosed) {
                co_await showAutoCloseNotice(std::nullopt);
                if (!guard)
                    co_return;
                try {
                    co_await _s.sesiones->marcarAvisoCierreVisto(id);
                } catch (...) {
                }
                if (!guard)
                    co_return;
            }
            NavigatorStateExtension navigation(*_s.navigation);
            if (background || !_s.queue->pendingSessions().isEmpty())
                leaveFor(navigation.replaceWithPendingUploadsView(), "SessionRecordingViewModel.toPendingUploads");
            else
                leaveFor(navigation.replaceWithSessionNoteView(id), "SessionRecordingViewModel.toNote");
        }
        if (!guard)
            co_return;
        _isFinishing = false;
        notifyListeners();
    } catch (...) {
        if (!guard)
            co_return;
        if (!mentionsManifest(std::current_exception()))
            setError(errorText(std::current_exception()));
        _isFinishing = false;
        notifyListeners();
    }
}

core::Task<> SessionRecordingViewModel::showAutoCloseNotice(std::optional<models::SesionDto> sesion)
{
    const auto guard = aliveGuard();
    if (isMiniWindow()) {
        co_await exitMiniWindow();
        if (!guard)
            co_return;
    }
    QString name = patientName();
    if (sesion && sesion->pacienteNombre() && !sesion->pacienteNombre()->trimmed().isEmpty())
        name = *sesion->pacienteNombre();
    core::DialogRequest request;
    request.title = QStringLiteral("Sesión cerrada automáticamente");
    request.description = QStringLiteral("La sesión con ") + name + QStringLiteral(" se cerró a los ") +
                          QString::number(SesionRecordingLimits::kMaxMinutes) +
                          QStringLiteral(" minutos porque no se finalizó a tiempo. Esto evita seguir consumiendo "
                                         "créditos.");
    request.mainButtonTitle = QStringLiteral("Entendido");
    co_await _s.dialogs->showDialog(request);
}

// ---- Wall clock, resume, close ---------------------------------------------------------------

void SessionRecordingViewModel::startWallClockWatch()
{
    _watchTimer = _s.scheduler->every(kWatchMs, [this] { onWatchTick(); });
    if (_s.lifecycle) {
        disconnect(_lifecycleConnection);
        _lifecycleConnection =
            connect(_s.lifecycle, &core::AppLifecycle::stateChanged, this, [this](core::AppLifecycleState state) {
                if (state == core::AppLifecycleState::Resumed)
                    core::spawn(checkClosedOnServer(), "SessionRecordingViewModel.resumeCheck");
            });
        if (_removeCloseHandler)
            _removeCloseHandler();
        _removeCloseHandler = _s.lifecycle->addCloseRequestHandler([this]() { return confirmClose(); });
    }
}

void SessionRecordingViewModel::onWatchTick()
{
    if (!_startedAtMs || _isFinishing || _autoClosed || isDisposed())
        return;
    if (!SesionRecordingLimits::shouldAutoEnd(esArchivo(), nowMs(), *_startedAtMs))
        return;
    _autoClosed = true;
    _watchTimer.cancel();
    core::spawn(autoEnd(), "SessionRecordingViewModel.autoEnd");
}

core::Task<> SessionRecordingViewModel::autoEnd()
{
    if (_recordedBytes != 0)
        co_await finishSession();
    else
        co_await discard();
}

core::Task<> SessionRecordingViewModel::checkClosedOnServer()
{
    if (esArchivo() || _isFinishing || _checkingClose || !_sesionId || isDisposed())
        co_return;
    const auto guard = aliveGuard();
    // Set before the fetch, so a second return to the window meanwhile checks nothing.
    _checkingClose = true;
    try {
        if (_isCapturing && !_isPaused && _s.liveActivity)
            _s.liveActivity->update(false, _elapsedMs);
        const QString id = *_sesionId;
        const models::SesionDto sesion = co_await _s.sesiones->get(id);
        if (!guard)
            co_return;
        if (sesion.grabacionFinalizadaEn() && !_isFinishing) {
            _autoClosed = sesion.cerradaAutomaticamente();
            _watchTimer.cancel();
            co_await shutDownSource(true);
            if (!guard)
                co_return;
            if (_autoClosed) {
                co_await showAutoCloseNotice(sesion);
                if (!guard)
                    co_return;
                try {
                    co_await _s.sesiones->marcarAvisoCierreVisto(id);
                } catch (...) {
                }
                if (!guard)
                    co_return;
            }
            NavigatorStateExtension navigation(*_s.navigation);
            leaveFor(navigation.replaceWithSessionNoteView(id), "SessionRecordingViewModel.toNote");
        }
    } catch (...) {
        // The resume check never shows an error.
    }
    if (guard)
        _checkingClose = false;
}

core::Task<bool> SessionRecordingViewModel::confirmClose()
{
    if (!_isCapturing && _s.queue->pendingSessions().isEmpty())
        co_return true;
    core::DialogRequest request;
    request.title = QStringLiteral("¿Cerrar Halvora?");
    request.description = QStringLiteral(
        "Hay una grabación o minutos pendientes de subir. Si cerrás ahora podés perder audio.");
    request.mainButtonTitle = QStringLiteral("Cerrar");
    request.secondaryButtonTitle = QStringLiteral("Seguir");
    request.barrierDismissible = true;
    const std::optional<core::DialogResponse> response = co_await _s.dialogs->showDialog(request);
    const bool close = response && response->confirmed;
    co_return close;
}

void SessionRecordingViewModel::dispose()
{
    if (_disposedHere)
        return;
    _disposedHere = true;
    _watchTimer.cancel();
    _slowTimer.cancel();
    disconnect(_lifecycleConnection);
    if (_removeCloseHandler) {
        _removeCloseHandler();
        _removeCloseHandler = {};
    }
    disconnect(_queueConnection);
    if (_s.liveActivity) {
        _s.liveActivity->clearActionHandler(this);
        _s.liveActivity->end();
    }
    _pcmSubscription.cancel();
    _positionSubscription.cancel();
    if (!esArchivo())
        core::spawn(_s.capture->stop(), "SessionRecordingViewModel.dispose.stop");
    else if (_emulator && !_args.procesarInmediato)
        core::spawn(_emulator->stop(), "SessionRecordingViewModel.dispose.stopFile");
    disconnect(_healthConnection);
    if (_isCapturing)
        setCapturing(false);
    disconnect(_windowConnection);
    if (_s.window && _s.window->miniMode())
        core::spawn(_s.window->exitMiniMode(), "SessionRecordingViewModel.dispose.exitMini");
    core::BaseViewModel::dispose();
}
