#include "ui/views/notes/session_note/session_note_view_model.h"

#include "ui/views/notes/session_note/session_note_rules.h"

#include "core/clock.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/transcripcion_dto.h"
#include "models/session/user_profile_dto.h"
#include "routing/navigator_state_extension.h"
#include "routing/route_arguments.h"
#include "services/notes/nota_generacion_watcher_service.h"
#include "services/notes/nota_hub_event.h"
#include "services/notes/nota_imagenes_service.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/secciones_sin_guardar_store.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "text/cita_marking.h"
#include "text/note_markdown.h"
#include "text/reasoning_text.h"
#include "text/reference_grammar.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/dialogs/transcript_dialog_data.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
SessionNoteViewModel::Services SessionNoteViewModel::Services::fromLocator()
{
    Services s;
    s.sesiones = session_note::fromLocatorOrNull<SesionesApiService>();
    s.hub = session_note::fromLocatorOrNull<NotasHubService>();
    s.watcher = session_note::fromLocatorOrNull<NotaGeneracionWatcherService>();
    s.queue = session_note::fromLocatorOrNull<TramoUploadQueueService>();
    s.pacientes = session_note::fromLocatorOrNull<PacientesApiService>();
    s.auth = session_note::fromLocatorOrNull<AuthService>();
    s.plantillas = session_note::fromLocatorOrNull<PlantillasNotaApiService>();
    s.marcos = session_note::fromLocatorOrNull<MarcosTerapeuticosApiService>();
    s.imagenes = session_note::fromLocatorOrNull<NotaImagenesService>();
    s.sinGuardar = session_note::fromLocatorOrNull<SeccionesSinGuardarStore>();
    s.scheduler = session_note::fromLocatorOrNull<core::Scheduler>();
    s.clock = session_note::fromLocatorOrNull<core::Clock>();
    s.navigation = session_note::fromLocatorOrNull<core::NavigationService>();
    s.dialogs = session_note::fromLocatorOrNull<core::DialogService>();
    s.desktopDialogs = session_note::fromLocatorOrNull<DesktopDialogService>();
    s.currentRoute = session_note::fromLocatorOrNull<CurrentRouteService>();
    s.editing = NotaGeneralEditing::fromLocator();
    return s;
}

SessionNoteViewModel::SessionNoteViewModel(std::optional<QString> sesionId, QObject *parent)
    : SessionNoteViewModel(std::move(sesionId), Services::fromLocator(), parent)
{
}

SessionNoteViewModel::SessionNoteViewModel(std::optional<QString> sesionId, Services services, QObject *parent)
    : core::BaseViewModel(parent), _sesionId(session_note::nonBlank(sesionId)), _s(services)
{
    if (!_s.scheduler)
        _s.scheduler = &core::defaultScheduler();
    _editing = new NotaGeneralEditing(*this, _s.editing, this);
    if (!_sesionId) {
        _transcribing = false;
        return;
    }
    if (_s.queue)
        core::spawn(_s.queue->recoverPendingSessions(), "SessionNoteViewModel.recoverPendingSessions");
    if (_s.currentRoute) {
        QPointer<SessionNoteViewModel> self(this);
        // Each call makes its own coroutine; the guard only holds a pointer.
        _removeLeaveGuard = _s.currentRoute->addLeaveGuard(this, [self]() -> core::Task<bool> {
            return self ? self->puedeSalir() : session_note::leaveAllowed();
        });
    }
    if (_s.auth) {
        QPointer<SessionNoteViewModel> self(this);
        // Told while the ending session's tokens are still held: the text
        // typed here is kept for that account before the page goes.
        _sessionEndingListener = _s.auth->addSessionEndingListener(
            [self](AuthService::SessionEnd, const QString &cuenta) {
                if (self)
                    self->_conservarAlTerminarSesion(cuenta);
            });
    }
}

SessionNoteViewModel::~SessionNoteViewModel()
{
    dispose();
}

qint64 SessionNoteViewModel::nowMs() const
{
    if (_s.clock)
        return _s.clock->nowUtcMicros() / 1000;
    return QDateTime::currentMSecsSinceEpoch();
}

void SessionNoteViewModel::notaSnackbar(const QString &message)
{
    if (core::locator().isRegistered<core::SnackbarService>())
        core::locator().get<core::SnackbarService>().showSnackbar(message);
}

// ---- Start-up ----------------------------------------------------------------------------

void SessionNoteViewModel::watchTranscription()
{
    if (!_sesionId || _disposed)
        return;
    core::spawn(_loadSesion(), "SessionNoteViewModel._loadSesion");
    core::spawn(_loadTerapeuta(), "SessionNoteViewModel._loadTerapeuta");
    core::spawn(_cargarTextosGuardados(), "SessionNoteViewModel._cargarTextosGuardados");
    _transcriptionTimer = _s.scheduler->every(transcriptionPollMs, [this] {
        core::spawn(_refresh(), "SessionNoteViewModel._refresh");
    });
    core::spawn(_refresh(), "SessionNoteViewModel._refresh");
}

core::Task<> SessionNoteViewModel::loadPlantillas()
{
    if (!_s.plantillas || !_s.marcos || _disposed)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        models::PlantillasNotaResumenDto plantillas = co_await _s.plantillas->list();
        if (!alive)
            co_return;
        _plantillas = plantillas;
        models::MarcosTerapeuticosResumenDto marcos = co_await _s.marcos->list();
        if (!alive)
            co_return;
        _marcos = marcos;
        notifyListeners();
    } catch (...) {
    }
}

core::Task<> SessionNoteViewModel::_loadSesion()
{
    if (!_s.sesiones)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_sesionId;
    try {
        const models::SesionDto sesion = co_await _s.sesiones->get(id);
        if (!alive)
            co_return;
        _pacienteId = sesion.pacienteId();
        _pacienteNombre = sesion.pacienteNombre();
        _numeroSesion = sesion.numeroSesion();
        _duracionGrabadaSeg = sesion.duracionGrabadaSeg();
        if (!_totalTramos)
            _totalTramos = sesion.totalTramos();
        _titulo = session_note::nonBlank(sesion.titulo()).value_or(QStringLiteral("Nota de la sesión"));
        _resumenSesion = _summary(sesion);
        notifyListeners();
    } catch (...) {
        co_return;
    }
    co_await _loadPlantillaPaciente();
}

QString SessionNoteViewModel::_summary(const models::SesionDto &sesion) const
{
    QStringList parts;
    if (sesion.pacienteNombre() && !sesion.pacienteNombre()->isEmpty())
        parts.append(*sesion.pacienteNombre());
    const std::optional<QDateTime> inicio =
        sesion.grabacionIniciadaEn() ? sesion.grabacionIniciadaEn() : sesion.grabacionFinalizadaEn();
    if (inicio && inicio->isValid())
        parts.append(session_note::fechaHora(*inicio));
    if (sesion.duracionGrabadaSeg())
        parts.append(QString::number(qRound(*sesion.duracionGrabadaSeg() / 60.0)) + QStringLiteral(" min"));
    return parts.join(QStringLiteral(" · "));
}

core::Task<> SessionNoteViewModel::_loadPlantillaPaciente()
{
    if (!_pacienteId || !_s.pacientes)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_pacienteId;
    try {
        const models::PacienteListaDto paciente = co_await _s.pacientes->get(id);
        if (!alive)
            co_return;
        _estiloPaciente = int(paciente.estiloNota());
        _plantillaPacienteId = paciente.plantillaNotaId();
        _marcoPacienteId = paciente.marcoTerapeuticoId();
        _enfoquePaciente = paciente.enfoqueTerapeutico() ? int(*paciente.enfoqueTerapeutico()) : 0;
        notifyListeners();
    } catch (...) {
    }
}

core::Task<> SessionNoteViewModel::_loadTerapeuta()
{
    if (!_s.auth)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        const models::UserProfileDto profile = co_await _s.auth->myProfile();
        if (!alive || _disposed)
            co_return;
        _terapeutaNombre = session_note::nonBlank(profile.name());
        notifyListeners();
    } catch (...) {
    }
}

// ---- Transcription and note loads ----------------------------------------------------------

core::Task<> SessionNoteViewModel::_refresh()
{
    if (!_sesionId || !_s.sesiones || _disposed)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_sesionId;
    models::EstadoTranscripcionDto status;
    try {
        status = co_await _s.sesiones->estado(id);
    } catch (...) {
        co_return;
    }
    if (!alive)
        co_return;
    _totalTramos = status.totalTramos();
    _transcribingLabel = QStringLiteral("Consolidando... ") + QString::number(status.tramosListos()) + QLatin1Char('/')
                         + (_totalTramos ? QString::number(*_totalTramos) : QStringLiteral("…"))
                         + QStringLiteral(" tramos");
    const int estado = int(status.estado());
    if (estado == 3 || estado == 4) {
        _transcribing = false;
        _transcriptionTimer.cancel();
        co_await _bindNota();
        if (!alive)
            co_return;
    }
    notifyListeners();
}

core::Task<> SessionNoteViewModel::_bindNota()
{
    if (_notaBound)
        co_return;
    _notaBound = true;
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _loadNota();
    if (!alive)
        co_return;
    if (!_nota || !_nota->contenido() || !session_note::isFinal(_nota->estado())) {
        co_await _startRealtime();
        if (!alive)
            co_return;
        co_await _loadNota();
        if (!alive)
            co_return;
    }
    notifyListeners();
}

core::Task<> SessionNoteViewModel::_loadNota()
{
    if (!_sesionId || !_s.sesiones || _disposed)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const int epoch = _loadEpoch;
    const int eventsAtStart = _hubEventCount;
    const QString id = *_sesionId;
    std::optional<models::NotaClinicaDto> nota;
    std::exception_ptr failure;
    try {
        nota = co_await _s.sesiones->getNota(id);
    } catch (...) {
        failure = std::current_exception();
    }
    const bool failed = bool(failure);
    if (!alive)
        co_return;
    if (_regenerating || _loadEpoch != epoch)
        co_return;
    // A load that started before a hub event of this session answers with an
    // older state than the event already brought: drop it.
    if (_hubEventCount != eventsAtStart)
        co_return;
    if (failed) {
        // A note already on screen stays; without one the page says the load
        // failed, never that the session has no note.
        if (!_nota)
            _errorCarga = session_note::textoDeFalloDeCarga(failure);
        _notaCargada = true;
        notifyListeners();
        co_return;
    }
    _errorCarga.reset();
    if (!nota) {
        _syncNotaPoll();
    } else {
        _applyNota(*nota);
        if (nota->contenido() && session_note::isFinal(nota->estado()) && !nota->sugerenciasPendientes()) {
            co_await _stopRealtime();
            if (!alive)
                co_return;
        } else {
            _syncNotaPoll();
        }
    }
    _notaCargada = true;
    notifyListeners();
}

core::Task<> SessionNoteViewModel::recargar()
{
    if (!_sesionId || _disposed)
        co_return;
    if (_transcribing || !_notaBound) {
        co_await _refresh();
        co_return;
    }
    if (_errorCarga) {
        // Back to loading while it is tried again.
        _errorCarga.reset();
        _notaCargada = false;
        notifyListeners();
    }
    co_await _loadNota();
}

void SessionNoteViewModel::_applyNota(const models::NotaClinicaDto &nota)
{
    _versionVista.reset();
    _nota = nota;
    _base = nota.contenido();
    _errorCarga.reset();
    _estiloNota = nota.estiloNota();
    _plantillaNotaId = nota.plantillaNotaId();
    _plantillaNombre = nota.plantillaNombre();
    _marcoTerapeuticoId = nota.marcoTerapeuticoId();
    _enfoqueTerapeutico = nota.enfoqueTerapeutico();
    _etapas = nota.etapas();
    _seccionesPlantilla = nota.plantilla();
    QHash<QString, QString> urls;
    for (const models::NotaImagenDto &imagen : nota.imagenes())
        if (!imagen.id().isEmpty() && !imagen.url().isEmpty())
            urls.insert(imagen.id(), imagen.url());
    _imagenUrls = urls;
    if (!nota.razonamientoPasos().isEmpty()) {
        _razonamientoPasos = nota.razonamientoPasos();
        _razonamiento = session_note::visibleText(_razonamientoPasos);
    } else if (nota.razonamiento() && !nota.razonamiento()->isEmpty()) {
        _razonamiento = *nota.razonamiento();
    } else if (session_note::isGenerating(nota.estado())) {
        _razonamientoPasos.clear();
        _razonamiento.clear();
        _seccionesParciales.clear();
    }
    if (nota.contenido() && !nota.contenido()->titulo().trimmed().isEmpty())
        _titulo = nota.contenido()->titulo().trimmed();
    if (!session_note::isGenerating(nota.estado()))
        _generacionDesdeMs.reset();
    _syncControllers();
    _syncThinkingTick();
    emit sectionsChanged();
}

models::NotaClinicaDto SessionNoteViewModel::_placeholder() const
{
    return models::NotaClinicaDto::placeholder(_sesionId.value_or(QString()));
}

// ---- Live updates ------------------------------------------------------------------------------

core::Task<> SessionNoteViewModel::_startRealtime()
{
    if (_realtimeActive || !_sesionId || _disposed)
        co_return;
    _realtimeActive = true;
    _cancelSubscriptions();
    if (!_s.hub) {
        _syncNotaPoll();
        co_return;
    }
    _hubSubscription = connect(_s.hub, &NotasHubService::events, this,
                               [this](const std::shared_ptr<const NotaHubEvent> &event) { _onHub(event); });
    _connectionSubscription = connect(_s.hub, &NotasHubService::connection, this,
                                      [this](bool connected) { _onConnection(connected); });
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_sesionId;
    const QString owner = ownerScreen();
    bool joined = false;
    try {
        joined = co_await _s.hub->join(id, owner);
    } catch (...) {
        joined = false;
    }
    if (!alive)
        co_return;
    _realtimeConnected = joined && _realtimeActive;
    _syncNotaPoll();
}

core::Task<> SessionNoteViewModel::_stopRealtime()
{
    const bool hadSubscription = bool(_hubSubscription) || bool(_connectionSubscription);
    if (!_realtimeActive && !hadSubscription && !_notaPollTimer.isActive())
        co_return;
    _realtimeActive = false;
    _realtimeConnected = false;
    _notaPollTimer.cancel();
    _thinkingTimer.cancel();
    _cancelSubscriptions();
    if (_s.hub && _sesionId) {
        const QString id = *_sesionId;
        const QString owner = ownerScreen();
        co_await _s.hub->leave(id, owner);
    }
}

void SessionNoteViewModel::_cancelSubscriptions()
{
    disconnect(_hubSubscription);
    disconnect(_connectionSubscription);
    _hubSubscription = {};
    _connectionSubscription = {};
}

void SessionNoteViewModel::_onConnection(bool connected)
{
    if (!_sesionId || !_realtimeActive || _disposed)
        return;
    _realtimeConnected = connected;
    if (connected)
        core::spawn(_loadNota(), "SessionNoteViewModel._loadNota");
    _syncNotaPoll();
    notifyListeners();
}

void SessionNoteViewModel::_onHub(const std::shared_ptr<const NotaHubEvent> &event)
{
    if (!event || !_sesionId || !_realtimeActive || _disposed)
        return;
    const std::optional<QString> sesion = session_note::sesionOf(*event);
    if (sesion && *sesion == *_sesionId) {
        ++_hubEventCount;
        switch (event->kind()) {
        case NotaHubEventKind::estado: {
            const auto &e = static_cast<const NotaEstadoEvent &>(*event);
            _nota = _nota.value_or(_placeholder()).withEstado(e.estado);
            if (e.estado == 1 || e.estado == 2) {
                if (!_generacionDesdeMs)
                    _generacionDesdeMs = nowMs();
                _etapaEnCurso = e.estado == 1 ? QStringLiteral("correcciones") : QStringLiteral("nota");
            }
            break;
        }
        case NotaHubEventKind::etapas: {
            const auto &e = static_cast<const NotaEtapasEvent &>(*event);
            if (e.etapas.iniciadaEn() && e.etapas.iniciadaEn() != _etapas.iniciadaEn()) {
                _razonamientoPasos = {};
                _seccionesParciales = {};
                _razonamiento.clear();
                _generacionDesdeMs = e.etapas.iniciadaEn()->toMSecsSinceEpoch();
            }
            _etapas = e.etapas;
            break;
        }
        case NotaHubEventKind::razonamientoPaso: {
            const auto &e = static_cast<const NotaRazonamientoPasoEvent &>(*event);
            const bool seen = std::any_of(_razonamientoPasos.cbegin(), _razonamientoPasos.cend(),
                                          [&](const models::RazonamientoPasoDto &p) { return p.orden() == e.paso.orden(); });
            if (!seen) {
                // The joined text grows by the new step: the earlier ones are
                // not split again on every step.
                const bool joined = _razonamiento == _razonamientoUnido;
                QList<models::RazonamientoPasoDto> pasos = _razonamientoPasos;
                pasos.append(e.paso);
                _razonamientoPasos = pasos;
                if (joined && _razonamientoPasos.size() > 1)
                    _razonamiento += QLatin1Char('\n') + ui::textoRazonamientoVisible(e.paso.texto());
                else
                    _razonamiento = session_note::visibleText(_razonamientoPasos);
                _razonamientoUnido = _razonamiento;
            } else if (_razonamiento != _razonamientoUnido) {
                _razonamiento = session_note::visibleText(_razonamientoPasos);
                _razonamientoUnido = _razonamiento;
            }
            if (!_generacionDesdeMs)
                _generacionDesdeMs = nowMs();
            break;
        }
        case NotaHubEventKind::parcial:
            _seccionesParciales = static_cast<const NotaParcialEvent &>(*event).secciones;
            break;
        case NotaHubEventKind::lista: {
            const auto &e = static_cast<const NotaListaEvent &>(*event);
            _applyNota(e.nota);
            if (!e.nota.sugerenciasPendientes())
                core::spawn(_stopRealtime(), "SessionNoteViewModel._stopRealtime");
            break;
        }
        case NotaHubEventKind::error: {
            const auto &e = static_cast<const NotaErrorEvent &>(*event);
            _nota = _nota.value_or(_placeholder()).withEstado(5).withError(e.mensaje);
            _generacionDesdeMs.reset();
            break;
        }
        case NotaHubEventKind::correcciones: {
            const auto &e = static_cast<const NotaCorreccionesEvent &>(*event);
            _correccionesAplicadas = e.aplicadas;
            _correccionesSugeridas = e.sugeridas;
            break;
        }
        default:
            break;
        }
    }
    _syncThinkingTick();
    _syncNotaPoll();
    notifyListeners();
}

void SessionNoteViewModel::_syncNotaPoll()
{
    const bool wanted = _sesionId && _realtimeActive && !_disposed
                        && (!_nota || !_nota->contenido() || !session_note::isFinal(_nota->estado()) || _nota->sugerenciasPendientes());
    if (wanted) {
        if (!_notaPollTimer.isActive())
            _notaPollTimer = _s.scheduler->every(notaPollMs, [this] {
                core::spawn(_loadNota(), "SessionNoteViewModel._loadNota");
            });
    } else {
        _notaPollTimer.cancel();
    }
}

void SessionNoteViewModel::_syncThinkingTick()
{
    if (_nota && session_note::isGenerating(_nota->estado()) && !_disposed) {
        if (!_generacionDesdeMs)
            _generacionDesdeMs = nowMs();
        if (!_thinkingTimer.isActive())
            _thinkingTimer = _s.scheduler->every(thinkingTickMs, [this] {
                // Only the elapsed seconds move: the screens redraw that text alone.
                if (_nota && session_note::isGenerating(_nota->estado()))
                    emit thinkingTick();
                else
                    QMetaObject::invokeMethod(this, [this] { _thinkingTimer.cancel(); }, Qt::QueuedConnection);
            });
    } else {
        _thinkingTimer.cancel();
    }
}

// ---- Derived values ----------------------------------------------------------------------------

QString SessionNoteViewModel::styleName(int estiloNota)
{
    switch (estiloNota) {
    case 1:
        return QStringLiteral("DAP");
    case 2:
        return QStringLiteral("BIRP");
    case 3:
        return QStringLiteral("GIRP");
    default:
        return QStringLiteral("SOAP");
    }
}

int SessionNoteViewModel::pasoActual() const
{
    const models::EtapasNotaDto &e = _etapas;
    if (e.revision() == 1 || e.revision() == 2 || e.redaccion() == 2)
        return 5;
    if (e.redaccion() == 1 || e.analisis() == 2)
        return 4;
    if (e.analisis() == 1 || e.correccion() == 2)
        return 3;
    if (e.correccion() == 1 || e.lectura() == 2)
        return 2;
    return 1;
}

QStringList SessionNoteViewModel::pasosGeneracion() const
{
    const int actual = generacionTerminada() ? 6 : pasoActual();
    const QString t = templateName();
    const bool anterior = _etapas.hayNotaAnterior();
    const QList<QPair<QString, QString>> textos = {
        {QStringLiteral("Leyendo la transcripción"), QStringLiteral("Transcripción consolidada")},
        {QStringLiteral("Revisando quién habla"), QStringLiteral("Hablantes identificados")},
        {QStringLiteral("Analizando temas y momentos"), QStringLiteral("Temas y momentos analizados")},
        {QStringLiteral("Redactando la nota ") + t, QStringLiteral("Nota ") + t + QStringLiteral(" redactada")},
        anterior ? qMakePair(QStringLiteral("Revisando con el historial"), QStringLiteral("Revisada con el historial"))
                 : qMakePair(QStringLiteral("Verificando la nota"), QStringLiteral("Nota verificada")),
    };
    QStringList result;
    for (int i = 0; i < textos.size(); ++i)
        result.append(actual > i + 1 ? textos[i].second : textos[i].first);
    return result;
}

QString SessionNoteViewModel::pasoLabel() const
{
    switch (pasoActual()) {
    case 1:
        return QStringLiteral("Leyendo la transcripción");
    case 2:
        return QStringLiteral("Revisando quién habla");
    case 3:
        return QStringLiteral("Analizando temas y momentos");
    case 4:
        return QStringLiteral("Redactando la nota");
    default:
        return _etapas.hayNotaAnterior() ? QStringLiteral("Revisando coherencia con la sesión anterior")
                                         : QStringLiteral("Verificando la nota");
    }
}

int SessionNoteViewModel::thinkingSeconds() const
{
    if (_generacionDesdeMs)
        return int(std::max<qint64>(0, (nowMs() - *_generacionDesdeMs) / 1000));
    if (_nota && _nota->duracionMs() > 0)
        return int(std::floor(_nota->duracionMs() / 1000.0 + 0.5));
    return 0;
}

bool SessionNoteViewModel::generacionTerminada() const
{
    if (_transcribing)
        return false;
    return _nota && session_note::isFinal(_nota->estado());
}

std::optional<models::ContenidoNotaDto> SessionNoteViewModel::contenidoEnPantalla() const
{
    if (_versionVista)
        return _versionVista->contenido();
    if (_nota)
        return _nota->contenido();
    return std::nullopt;
}

QList<models::SeccionNotaDto> SessionNoteViewModel::seccionesPreview() const
{
    if (!generacionTerminada())
        return _seccionesParciales;
    const auto contenido = contenidoEnPantalla();
    return contenido ? contenido->secciones() : QList<models::SeccionNotaDto>();
}

bool SessionNoteViewModel::vistaPreviaVisible() const
{
    if (generacionTerminada())
        return true;
    return std::any_of(_seccionesParciales.cbegin(), _seccionesParciales.cend(),
                       [](const models::SeccionNotaDto &s) { return !s.cuerpo().trimmed().isEmpty(); });
}

QString SessionNoteViewModel::mensajeError() const
{
    if (const auto local = session_note::nonBlank(_errorLocal))
        return *local;
    if (_nota)
        if (const auto error = session_note::nonBlank(_nota->error()))
            return *error;
    return QStringLiteral("No salió la nota esta vez. Puedes intentarlo de nuevo.");
}

std::optional<QString> SessionNoteViewModel::correccionesLabel() const
{
    if (!_correccionesAplicadas || !_correccionesSugeridas)
        return std::nullopt;
    return QString::number(*_correccionesAplicadas) + QStringLiteral(" correcciones aplicadas · ")
           + QString::number(*_correccionesSugeridas) + QStringLiteral(" solo sugeridas");
}

bool SessionNoteViewModel::sinAudio() const
{
    return !_transcribing && _sesionId && _totalTramos && *_totalTramos == 0
           && (!_duracionGrabadaSeg || *_duracionGrabadaSeg == 0);
}

bool SessionNoteViewModel::canRegenerate() const
{
    if (_transcribing || !_sesionId)
        return false;
    if (_nota && session_note::isGenerating(_nota->estado()))
        return false;
    return !sinAudio();
}

QList<ui::NoteSection> SessionNoteViewModel::sections() const
{
    QList<ui::NoteSection> result;
    const auto contenido = contenidoEnPantalla();
    if (!contenido)
        return result;
    for (const models::SeccionNotaDto &s : contenido->secciones())
        result.append(ui::NoteSection{s.codigo(), s.titulo(), s.cuerpo()});
    return result;
}

QList<models::RazonamientoPasoDto> SessionNoteViewModel::pasosEnPantalla() const
{
    return _versionVista ? _versionVista->razonamientoPasos() : _razonamientoPasos;
}

QString SessionNoteViewModel::templateName() const
{
    if (!_versionVista)
        if (const auto nombre = session_note::nonBlank(_plantillaNombre))
            return *nombre;
    return styleName(_versionVista ? _versionVista->estiloNota() : _estiloNota);
}

QString SessionNoteViewModel::generadaLabelFor(const std::optional<QDateTime> &date)
{
    if (!date || !date->isValid())
        return QStringLiteral("Generada");
    return QStringLiteral("Generada el ") + session_note::fechaHora(*date);
}

QString SessionNoteViewModel::generadaElLabel() const
{
    std::optional<QDateTime> date;
    if (_versionVista)
        date = _versionVista->generadaEn() ? _versionVista->generadaEn() : _versionVista->creadaEn();
    else if (_nota)
        date = _nota->generadaEn();
    return generadaLabelFor(date);
}

QString SessionNoteViewModel::notaMetaLabel() const
{
    if (_versionVista)
        return generadaElLabel();
    return generadaElLabel() + QStringLiteral(" · Plantilla ") + templateName();
}

std::optional<QString> SessionNoteViewModel::versionEnPantalla() const
{
    if (!_versionVista)
        return std::nullopt;
    return QStringLiteral("Versión ") + QString::number(_versionVista->numeroVersion()) + QStringLiteral(" · ")
           + styleName(_versionVista->estiloNota());
}

QString SessionNoteViewModel::tituloVisible() const
{
    if (!_versionVista)
        return _titulo;
    if (_versionVista->contenido() && !_versionVista->contenido()->titulo().trimmed().isEmpty())
        return _versionVista->contenido()->titulo().trimmed();
    return _titulo;
}

QString SessionNoteViewModel::tituloEscritorio() const
{
    if (!_versionVista && _numeroSesion)
        return QStringLiteral("Nota de la sesión ") + QString::number(*_numeroSesion);
    return tituloVisible();
}

QString SessionNoteViewModel::detalleEscritorio() const
{
    QStringList parts;
    if (!_resumenSesion.isEmpty())
        parts.append(_resumenSesion);
    parts.append(versionEnPantalla().value_or(QStringLiteral("Plantilla ") + templateName()));
    return parts.join(QStringLiteral(" · "));
}

QString SessionNoteViewModel::subtitulo() const
{
    QStringList parts;
    if (_pacienteNombre && !_pacienteNombre->isEmpty())
        parts.append(*_pacienteNombre);
    if (_numeroSesion)
        parts.append(QStringLiteral("Sesión ") + QString::number(*_numeroSesion));
    parts.append(QStringLiteral("Plantilla ") + templateName());
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> SessionNoteViewModel::fichaLabel() const
{
    if (!_pacienteId)
        return std::nullopt;
    const QString nombre = _pacienteNombre.value_or(QString()).trimmed();
    if (nombre.isEmpty())
        return QStringLiteral("Ficha del paciente");
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return QStringLiteral("Ficha de ") + nombre.split(spaces).first();
}

QList<models::TurnoDto> SessionNoteViewModel::turnosVisibles() const
{
    const QString q = _transcriptQuery.trimmed().toLower();
    if (q.isEmpty())
        return _turnos;
    QList<models::TurnoDto> result;
    for (const models::TurnoDto &turno : _turnos)
        if (turno.texto().toLower().contains(q))
            result.append(turno);
    return result;
}

bool SessionNoteViewModel::transcriptSinResultados() const
{
    const QString q = _transcriptQuery.trimmed().toLower();
    if (q.isEmpty())
        return false;
    if (_showFullText)
        return !_textoCompleto.isEmpty() && !_textoCompleto.toLower().contains(q);
    return !_turnos.isEmpty() && turnosVisibles().isEmpty();
}

std::optional<int> SessionNoteViewModel::maxOrden() const
{
    if (_turnos.isEmpty())
        return std::nullopt;
    int max = _turnos.first().orden();
    for (const models::TurnoDto &turno : _turnos)
        max = std::max(max, turno.orden());
    return max;
}

std::optional<models::NotaVersionDto> SessionNoteViewModel::versionActual() const
{
    if (!_nota)
        return std::nullopt;
    models::NotaVersionDto::Fields f;
    f.id = _nota->id();
    f.numeroVersion = _nota->numeroVersion();
    f.estado = _nota->estado();
    f.estiloNota = _estiloNota;
    f.enfoqueTerapeutico = _enfoqueTerapeutico;
    f.contenido = _nota->contenido();
    f.generadaEn = _nota->generadaEn();
    return models::NotaVersionDto(f);
}

models::PlantillaNotaPickerRequest SessionNoteViewModel::pickerRequest() const
{
    models::PlantillaNotaPickerRequest r;
    const bool hayNota = _nota.has_value();
    r.plantillas = _plantillas;
    r.estiloActual = hayNota ? _estiloNota : _estiloPaciente;
    r.plantillaIdActual = hayNota ? _plantillaNotaId : _plantillaPacienteId;
    r.estiloPaciente = _estiloPaciente;
    r.plantillaIdPaciente = _plantillaPacienteId;
    r.nombrePaciente = _pacienteNombre;
    r.numeroSesion = _numeroSesion;
    r.siempreInicial = false;
    if (_nota && _nota->transcripcionIncompleta())
        r.aviso = QStringLiteral("La transcripción está incompleta. La nota puede omitir tramos.");
    r.marcos = _marcos;
    const std::optional<QString> marcoActual = hayNota ? _marcoTerapeuticoId : _marcoPacienteId;
    if (!marcoActual)
        r.enfoqueActual = hayNota ? _enfoqueTerapeutico : _enfoquePaciente;
    r.marcoIdActual = marcoActual;
    r.enfoquePaciente = _enfoquePaciente;
    r.marcoIdPaciente = _marcoPacienteId;
    r.modo = hayNota ? models::PlantillaNotaPickerModo::regenerar : models::PlantillaNotaPickerModo::generar;
    r.mostrarAlcance = true;
    return r;
}

QString SessionNoteViewModel::verLabel(const QList<int> &orders)
{
    QStringList numbers;
    for (int i = 0; i < orders.size() && i < 8; ++i)
        numbers.append(QString::number(orders[i]));
    return QStringLiteral("ver ") + numbers.join(QLatin1Char(' ')) + (orders.size() > 8 ? QStringLiteral("…") : QString());
}

QString SessionNoteViewModel::textoConCita(const QString &texto, const QList<int> &orders)
{
    static const QRegularExpression cita(QStringLiteral("\\(ver\\b"), QRegularExpression::CaseInsensitiveOption);
    if (orders.isEmpty() || texto.contains(cita))
        return texto;
    QStringList numbers;
    for (int orden : orders)
        numbers.append(QString::number(orden));
    return texto + QStringLiteral(" (ver ") + numbers.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// ---- Transcript panel -----------------------------------------------------------------------

void SessionNoteViewModel::selectTab(int tab)
{
    if (tab == _selectedTab)
        return;
    if (tab == 0) {
        _showNotes();
        return;
    }
    _rememberNotesOffset();
    _selectedTab = tab;
    notifyListeners();
    if (tab == 2)
        core::spawn(_ensureTurnos(), "SessionNoteViewModel._ensureTurnos");
}

void SessionNoteViewModel::_rememberNotesOffset()
{
    if (_selectedTab == 0 && _notesScrollOffset >= 0)
        _notesOffset = _notesScrollOffset;
}

void SessionNoteViewModel::_showNotes()
{
    _focusPending = false;
    _selectedTab = 0;
    notifyListeners();
}

void SessionNoteViewModel::verPanelResumen(bool resumen)
{
    selectTab(resumen ? 1 : 2);
}

void SessionNoteViewModel::cargarTranscripcion()
{
    if (_transcripcionPedida || _transcribing || !_sesionId)
        return;
    _transcripcionPedida = true;
    core::spawn(_ensureTurnos(), "SessionNoteViewModel._ensureTurnos");
}

core::Task<> SessionNoteViewModel::_ensureTurnos(bool force)
{
    if (!_sesionId || _disposed)
        co_return;
    if (!force) {
        if (_turnosCargados)
            co_return;
        if (_turnosFuture && !_turnosFuture->isSettled()) {
            const core::SharedTask<void> running = *_turnosFuture;
            co_await running.result();
            co_return;
        }
    }
    const core::AliveToken::Guard alive = aliveGuard();
    const core::SharedTask<void> fetch(_fetchTurnos());
    _turnosFuture = fetch;
    co_await fetch.result();
    if (!alive)
        co_return;
    if (_turnosFuture && _turnosFuture->isSettled())
        _turnosFuture.reset();
}

core::Task<> SessionNoteViewModel::_fetchTurnos()
{
    if (!_s.sesiones)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    _loadingTranscript = true;
    notifyListeners();
    const QString id = *_sesionId;
    try {
        const models::TranscripcionDto t = co_await _s.sesiones->transcripcion(id);
        if (!alive)
            co_return;
        if (!_disposed) {
            _textoCompleto = t.textoCompleto();
            _turnos = t.turnos();
            _turnosCargados = true;
        }
    } catch (...) {
    }
    if (!alive)
        co_return;
    _loadingTranscript = false;
    if (!_disposed)
        notifyListeners();
}

void SessionNoteViewModel::setTranscriptQuery(const QString &query)
{
    _transcriptQuery = query;
    notifyListeners();
}

void SessionNoteViewModel::clearTranscriptQuery()
{
    if (_transcriptQuery.isEmpty())
        return;
    _transcriptQuery.clear();
    notifyListeners();
}

void SessionNoteViewModel::toggleFullText()
{
    _showFullText = !_showFullText;
    notifyListeners();
}

void SessionNoteViewModel::toggleThinking()
{
    _showThinking = !_showThinking;
    notifyListeners();
}

void SessionNoteViewModel::openTurno(int orden)
{
    _rememberNotesOffset();
    _transcriptQuery.clear();
    _focusTurno = orden;
    _showFullText = false;
    _selectedTab = 2;
    ++_focusRequest;
    _focusPending = true;
    notifyListeners();
    core::spawn(_ensureTurnos(), "SessionNoteViewModel._ensureTurnos");
}

void SessionNoteViewModel::verCitaEnPanel(const QList<int> &orders)
{
    if (orders.isEmpty())
        return;
    openTurno(*std::min_element(orders.cbegin(), orders.cend()));
}

void SessionNoteViewModel::completeFocusScroll(int request)
{
    if (_focusPending && request == _focusRequest)
        _focusPending = false;
}

// ---- Leaving ------------------------------------------------------------------------------------

core::Task<> SessionNoteViewModel::goBack()
{
    // The back control first closes the open section: typed text asks first.
    if (_seccionEditando) {
        co_await pedirCerrarEdicion();
        co_return;
    }
    if (_nota && session_note::isGenerating(_nota->estado())) {
        co_await salirYAvisar();
        co_return;
    }
    if (_selectedTab != 0) {
        _showNotes();
        co_return;
    }
    if (_s.navigation)
        _s.navigation->back();
}

core::Task<> SessionNoteViewModel::salirYAvisar()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (_sesionId && _s.watcher) {
        const QString id = *_sesionId;
        const std::optional<QString> nombre = _pacienteNombre;
        co_await _s.watcher->watch(id, nombre);
        if (!alive)
            co_return;
    }
    if (_s.navigation)
        _s.navigation->back();
}

core::Task<> SessionNoteViewModel::abrirFicha()
{
    if (!_s.navigation)
        co_return;
    // The record opens over this page, so a section typed and not saved
    // would sit out of sight under it while the record offers this very note
    // again, without the text: the therapist decides first, as with any way out.
    if (edicionConCambios()) {
        const core::AliveToken::Guard alive = aliveGuard();
        const bool puede = co_await puedeSalir();
        if (!alive || !puede || !_s.navigation)
            co_return;
    }
    std::optional<QString> previous;
    if (_s.currentRoute) {
        const QStringList stack = _s.currentRoute->stack();
        if (stack.size() >= 2)
            previous = stack[stack.size() - 2];
    }
    if (_pacienteId && previous != QStringLiteral("/patient-detail-view")) {
        NavigatorStateExtension nav(*_s.navigation);
        const std::optional<QString> id = _pacienteId;
        co_await nav.navigateToPatientDetailView(id);
        co_return;
    }
    _s.navigation->back();
}

// ---- Disposal ---------------------------------------------------------------------------------------

void SessionNoteViewModel::dispose()
{
    if (_removeLeaveGuard) {
        _removeLeaveGuard();
        _removeLeaveGuard = {};
    }
    // The session service may already be gone (the program or a test tearing
    // down); its listener holds only a guarded pointer to this page.
    if (_sessionEndingListener && _s.auth && core::locator().isCreated<AuthService>()
        && &core::locator().get<AuthService>() == _s.auth)
        _s.auth->removeSessionEndingListener(_sessionEndingListener);
    _sessionEndingListener = 0;
    if (_disposed)
        return;
    _sendPendingOnDispose();
    _disposed = true;
    if (_editing) {
        core::spawn(_editing->cancelarDictadoSiActivo(), "SessionNoteViewModel.dictation");
        _editing->disposeNotaGeneral();
    }
    _transcriptionTimer.cancel();
    _notaPollTimer.cancel();
    _saveDebounce.cancel();
    _thinkingTimer.cancel();
    _cancelSubscriptions();
    const bool wasInRoom = _realtimeActive || _notaBound;
    _realtimeActive = false;
    if (_sesionId && _s.hub && wasInRoom) {
        const QString id = *_sesionId;
        core::spawn(_s.hub->leave(id, ownerScreen()), "SessionNoteViewModel.leave");
    }
    for (const QString &codigo : _editores.keys())
        _dropControlador(codigo);
    if (_controladorLibre)
        _controladorLibre->deleteLater();
    core::BaseViewModel::dispose();
}
