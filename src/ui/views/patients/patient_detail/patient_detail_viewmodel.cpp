#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "models/notes/nota_clinica_dto.h"
#include "models/recording/modo_sesion.h"
#include "models/templates/marco_terapeutico_picker_state.h"
#include "routing/navigator_state_extension.h"
#include "services/agenda/booking_api_service.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/pending_uploads_source.h"
#include "services/recording/queue_pending_uploads.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "text/note_markdown.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/dialogs/dialog_type.h"
#include "utils/precio_texto.h"

#include <QSet>

#include <vector>

#include <algorithm>
#include <cmath>

using models::TimelineFiltro;
using namespace date_labels;
using models::TimelineItem;
using models::TimelineItemKind;

namespace {

const QString kConsentTitle = QStringLiteral("Consentimiento pendiente");
const QString kConsentDescription = QStringLiteral(
    "Este paciente no dio consentimiento en el formulario de admisión (o fue agregado sin uno). "
    "Pedile autorización al inicio de la sesión para registrar el consentimiento en Halvora.");
const QString kConsentFailed = QStringLiteral("No se pudo registrar el consentimiento. Intentá de nuevo.");
const QString kNombreVacio = QStringLiteral("El nombre no puede estar vacío.");
const QString kRevisaPrecio = QStringLiteral("Revisa el precio.");

const char *const kShortMonths[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                    "jul", "ago", "sep", "oct", "nov", "dic"};
const char *const kWeekdays[] = {"Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado", "Domingo"};

QString trimmedOr(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

std::optional<QString> blankToNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString groupThousands(qint64 whole)
{
    QString digits = QString::number(whole < 0 ? -whole : whole);
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    return whole < 0 ? QStringLiteral("-") + digits : digits;
}

// The upload's short and long texts, by its state.
std::pair<QString, QString> uploadTexts(const models::PendingSessionUpload &upload)
{
    const QString tramos =
        QStringLiteral("%1 de %2 tramos").arg(upload.tramosEnviados).arg(upload.totalTramos);
    switch (upload.status) {
    case models::PendingUploadStatus::enCola:
        return {QStringLiteral("En cola"), QStringLiteral("Audio en cola (%1).").arg(tramos)};
    case models::PendingUploadStatus::subiendo:
        return {QStringLiteral("Procesando audio"), QStringLiteral("Procesando audio (%1)…").arg(tramos)};
    case models::PendingUploadStatus::finalizando:
        return {QStringLiteral("Finalizando"), QStringLiteral("Finalizando procesamiento (%1)…").arg(tramos)};
    case models::PendingUploadStatus::sinConexion:
        return {QStringLiteral("Sin conexión"),
                QStringLiteral("Procesamiento en pausa sin conexión (%1).").arg(tramos)};
    case models::PendingUploadStatus::error:
        return {QStringLiteral("Error al procesar"), QStringLiteral("Error al procesar audio (%1).").arg(tramos)};
    case models::PendingUploadStatus::listo:
        return {QStringLiteral("Listo"), QStringLiteral("Audio listo (%1).").arg(tramos)};
    }
    return {QStringLiteral("En cola"), QStringLiteral("Audio en cola (%1).").arg(tramos)};
}

QString dayShortMonth(QDate date)
{
    return QStringLiteral("%1 %2").arg(date.day()).arg(QString::fromLatin1(kShortMonths[date.month() - 1]));
}

} // namespace

// ---- Construction -------------------------------------------------------------------------------

PatientDetailViewModel::Services PatientDetailViewModel::Services::fromLocator()
{
    core::ServiceLocator &locator = core::locator();
    Services services;
    services.pacientes = &locator.get<PacientesApiService>();
    services.plantillas = &locator.get<PlantillasNotaApiService>();
    services.marcos = &locator.get<MarcosTerapeuticosApiService>();
    services.sesiones = &locator.get<SesionesApiService>();
    services.formularios = &locator.get<FormulariosAdmisionService>();
    services.navigation = &locator.get<core::NavigationService>();
    return services;
}

PatientDetailViewModel::PatientDetailViewModel(std::optional<QString> pacienteId, int seccionInicial,
                                               QObject *parent)
    : PatientDetailViewModel(std::move(pacienteId), seccionInicial, Services::fromLocator(), parent)
{
}

PatientDetailViewModel::PatientDetailViewModel(std::optional<QString> pacienteId, int seccionInicial,
                                               Services services, QObject *parent)
    : core::FormViewModel(parent), _services(std::move(services))
{
    _pacienteId = std::move(pacienteId);
    _seccion = std::clamp(seccionInicial, 0, 2);
    setFormValue(nombreKey, std::nullopt);
    setFormValue(apellidoKey, std::nullopt);
    if (!_services.uploads) {
        // The application's queue, seen through its pending sessions.
        _ownUploads = std::make_unique<QueuePendingUploads>(core::locator().get<TramoUploadQueueService>());
        _services.uploads = _ownUploads.get();
    }
    _uploadsConnection = _services.uploads->subscribe(this, [this] { _onUploads(); });
}

PatientDetailViewModel::~PatientDetailViewModel()
{
    QObject::disconnect(_uploadsConnection);
}

void PatientDetailViewModel::dispose()
{
    QObject::disconnect(_uploadsConnection);
    detachFields();
    core::FormViewModel::dispose();
}

core::NavigationService &PatientDetailViewModel::tabNavigationService() const
{
    return *_services.navigation;
}

core::DialogService &PatientDetailViewModel::dialogs() const
{
    return _services.dialogs ? *_services.dialogs : core::locator().get<core::DialogService>();
}

BookingApiService &PatientDetailViewModel::booking() const
{
    return _services.booking ? *_services.booking : core::locator().get<BookingApiService>();
}

void PatientDetailViewModel::showSnackbar(const QString &text) const
{
    if (_services.snackbar)
        _services.snackbar(text);
    else
        core::locator().get<core::SnackbarService>().showSnackbar(text);
}

QStringList PatientDetailViewModel::secciones()
{
    return {QStringLiteral("Línea de tiempo"), QStringLiteral("Admisión"), QStringLiteral("Configuración")};
}

// ---- Load --------------------------------------------------------------------------------------

core::Task<> PatientDetailViewModel::load()
{
    co_await runBusy(contentKey, _fetch());
}

core::Task<> PatientDetailViewModel::refresh()
{
    co_await _fetch();
}

core::Task<> PatientDetailViewModel::refreshTimeline()
{
    if (_seccion == 0)
        co_await _fetch();
}

core::Task<> PatientDetailViewModel::_fetch()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId)
        co_return;
    const QString pacienteId = *_pacienteId;
    bool loaded = false;
    try {
        // 1-3: the patient, one page of sessions, and every session's note at once.
        const models::PacienteListaDto paciente = co_await _services.pacientes->get(pacienteId);
        if (!alive)
            co_return;
        const std::optional<QString> forPaciente = pacienteId;
        const models::PagedResultDto<models::SesionDto> page = co_await _services.sesiones->list(forPaciente);
        if (!alive)
            co_return;
        const QList<models::SesionDto> sesiones = page.items();
        // Tasks start at once, so every note is on its way before the first is awaited.
        std::vector<core::Task<std::optional<models::NotaClinicaDto>>> requests;
        requests.reserve(std::size_t(sesiones.size()));
        for (const models::SesionDto &sesion : sesiones)
            requests.push_back(_services.sesiones->getNota(sesion.id()));
        QList<std::optional<models::NotaClinicaDto>> notas;
        notas.reserve(sesiones.size());
        for (auto &request : requests) {
            std::optional<models::NotaClinicaDto> nota;
            try {
                nota = co_await std::move(request);
            } catch (...) {
                // A note that could not be read counts as none.
            }
            if (!alive)
                co_return;
            notas.append(nota);
        }
        // 4: the record.
        _applyPatient(paciente);
        // 5: the timeline anew, each session through the upload overlay, the general note last.
        QList<TimelineItem> timeline;
        timeline.reserve(sesiones.size() + 1);
        for (qsizetype i = 0; i < sesiones.size(); ++i) {
            const std::optional<models::NotaClinicaDto> &nota = notas.at(i);
            const bool hasNote = nota && (nota->contenido() || nota->estado() == 3 || nota->estado() == 4);
            const bool readyForReview = nota && nota->estado() == 3;
            timeline.append(withUploadStatus(sessionItem(sesiones.at(i), hasNote, readyForReview)));
        }
        timeline.append(notaGeneralItem());
        _timeline = timeline;
        // 6: sessions still on their way that the server does not list yet, in front.
        QSet<QString> listed;
        for (const TimelineItem &item : std::as_const(_timeline))
            if (item.sesionId)
                listed.insert(*item.sesionId);
        for (const models::PendingSessionUpload &pending : _services.uploads->pendingSessions()) {
            if (pending.pacienteId != _pacienteId || listed.contains(pending.sesionId))
                continue;
            listed.insert(pending.sesionId);
            _timeline.prepend(withUploadStatus(pendingSessionItem(pending.sesionId)));
        }
        // 7.
        clearErrorFor(modelKey());
        loaded = true;
    } catch (...) {
        if (!alive)
            co_return;
        setErrorFor(modelKey(), std::current_exception());
    }
    if (loaded) {
        // 8: templates, then frameworks; a failure keeps what is held and ends the step.
        try {
            models::PlantillasNotaResumenDto plantillas = co_await _services.plantillas->list();
            if (!alive)
                co_return;
            _plantillas = plantillas;
            models::MarcosTerapeuticosResumenDto marcos = co_await _services.marcos->list();
            if (!alive)
                co_return;
            _marcos = marcos;
        } catch (...) {
            if (!alive)
                co_return;
        }
        // 9: the intake answers; none on failure.
        try {
            QList<models::RespuestaFormularioDto> respuestas =
                co_await _services.formularios->respuestasPorPaciente(pacienteId);
            if (!alive)
                co_return;
            _respuestasAdmision = respuestas;
        } catch (...) {
            if (!alive)
                co_return;
            _respuestasAdmision.clear();
        }
    }
    // 10.
    notifyListeners();
}

void PatientDetailViewModel::_applyPatient(const models::PacienteListaDto &paciente)
{
    ++_recordRevision;
    _tieneCuenta = paciente.tieneCuenta();
    _modalidadHabitual = models::codeOf(paciente.modalidadHabitual());
    _consentimientoNotas = paciente.consentimientoNotas();
    _consentimientoNotasEn = paciente.consentimientoNotasEn();
    _plantillaNombre = paciente.plantillaNombre();
    _marcoNombre = paciente.marcoNombre();
    _nombreCompleto = paciente.nombreCompleto();
    _nombre = paciente.nombre();
    _apellido = paciente.apellido();
    _telefono = paciente.telefono().value_or(QString());
    _email = paciente.email().value_or(QString());
    _duracionSesionMinutos = paciente.duracionSesionMinutos();
    _precioSesion = paciente.precioSesion();
    _precioInvalido = false;
    _whatsAppRecordatoriosOptOut = paciente.whatsAppRecordatoriosOptOut();
    _estiloNota = models::codeOf(paciente.estiloNota());
    _plantillaNotaId = paciente.plantillaNotaId();
    _marcoTerapeuticoId = paciente.marcoTerapeuticoId();
    _enfoqueTerapeutico = models::codeOf(paciente.enfoqueTerapeutico());
    _cantidadSesiones = paciente.cantidadSesiones();
    _sesionesPrevias = paciente.sesionesPrevias();
    _notaGeneral = trimmedOr(paciente.notaGeneral());
    _enTerapiaDesde = paciente.enTerapiaDesde();
    _sesionesRecientes = paciente.sesionesRecientes();
    setNombreValue(_nombre);
    setApellidoValue(_apellido);

    if (paciente.ultimaSesionEn() && paciente.ultimaSesionNumero())
        _lastSessionLabel = todayOrShortDate(*paciente.ultimaSesionEn()) + QStringLiteral(" · ")
                            + clockTime(*paciente.ultimaSesionEn()) + QStringLiteral(" · Sesión ")
                            + QString::number(*paciente.ultimaSesionNumero());
    else
        _lastSessionLabel.clear();

    const QString plantilla =
        _plantillaNombre && !_plantillaNombre->trimmed().isEmpty() ? *_plantillaNombre : estiloCodigo(_estiloNota);
    if (_cantidadSesiones == 0) {
        _profileSummary = plantilla;
    } else {
        const QString count = _cantidadSesiones == 1 ? QStringLiteral("1 sesión")
                                                     : QStringLiteral("%1 sesiones").arg(_cantidadSesiones);
        if (_enTerapiaDesde)
            _profileSummary = QStringLiteral("En terapia desde ") + monthName(*_enTerapiaDesde).toLower()
                              + QStringLiteral(" · ") + count + QStringLiteral(" · ") + plantilla;
        else
            _profileSummary = count + QStringLiteral(" · ") + plantilla;
    }
}

void PatientDetailViewModel::_onUploads()
{
    if (_timeline.isEmpty())
        return;
    QList<TimelineItem> mapped;
    mapped.reserve(_timeline.size());
    for (const TimelineItem &item : std::as_const(_timeline))
        mapped.append(withUploadStatus(item));
    _timeline = mapped;
    notifyListeners();
}

// ---- Timeline rows ---------------------------------------------------------------------------------

TimelineItem PatientDetailViewModel::sessionItem(const models::SesionDto &sesion, bool hasNote, bool readyForReview)
{
    TimelineItem item;
    if (sesion.grabacionIniciadaEn())
        item.date = ClinicTime::wall(*sesion.grabacionIniciadaEn());
    else if (sesion.grabacionFinalizadaEn())
        item.date = ClinicTime::wall(*sesion.grabacionFinalizadaEn());
    item.dateLabel = item.date ? shortDate(*item.date) : QStringLiteral("Sesión");
    const QString titulo = trimmedOr(sesion.titulo());
    item.title = titulo.isEmpty() ? QStringLiteral("Sesión") : titulo;
    const QString resumen = trimmedOr(sesion.resumen());
    if (!resumen.isEmpty()) {
        item.body = resumen;
    } else {
        switch (models::codeOf(sesion.estadoTranscripcion())) {
        case 1:
            item.body = QStringLiteral("Transcribiendo.");
            break;
        case 2:
            item.body = QStringLiteral("Consolidando la transcripción.");
            break;
        case 3:
            item.body = QStringLiteral("Transcripción completa.");
            break;
        case 4:
            item.body = QStringLiteral("Transcripción con tramos faltantes.");
            break;
        default:
            item.body = QStringLiteral("Grabación en curso.");
        }
    }
    item.sesionId = sesion.id();
    item.kind = TimelineItemKind::session;
    item.hitos = sesion.hitos();
    item.hasNote = hasNote;
    item.readyForReview = readyForReview;
    item.sessionNumber = sesion.numeroSesion();
    return item;
}

TimelineItem PatientDetailViewModel::pendingSessionItem(const QString &sesionId)
{
    TimelineItem item;
    item.dateLabel = QStringLiteral("Hoy");
    item.title = QStringLiteral("Sesión");
    item.body = QStringLiteral("Audio pendiente…");
    item.sesionId = sesionId;
    item.kind = TimelineItemKind::session;
    item.uploading = true;
    return item;
}

TimelineItem PatientDetailViewModel::notaGeneralItem() const
{
    TimelineItem item;
    QStringList parts;
    if (_enTerapiaDesde)
        parts.append(QStringLiteral("Desde %1 %2")
                         .arg(QString::fromLatin1(kShortMonths[_enTerapiaDesde->month() - 1]))
                         .arg(_enTerapiaDesde->year()));
    if (_sesionesPrevias == 1)
        parts.append(QStringLiteral("1 sesión antes de la app"));
    else if (_sesionesPrevias > 1)
        parts.append(QStringLiteral("%1 sesiones antes de la app").arg(_sesionesPrevias));
    item.dateLabel = parts.isEmpty() ? QStringLiteral("Inicio") : parts.join(QStringLiteral(" · "));
    item.title = QStringLiteral("Nota general");
    item.kind = TimelineItemKind::generalNote;
    item.placeholder = _notaGeneral.isEmpty();
    if (item.placeholder)
        item.body = QStringLiteral("Escribe lo que ya sabes de ")
                    + (_nombre.isEmpty() ? QStringLiteral("este paciente") : _nombre)
                    + QStringLiteral(": motivo de consulta, antecedentes, acuerdos.");
    else
        item.body = ui::markdownPlano(_notaGeneral);
    return item;
}

TimelineItem PatientDetailViewModel::withUploadStatus(const TimelineItem &item) const
{
    if (!item.sesionId || item.kind != TimelineItemKind::session)
        return item;
    std::optional<models::PendingSessionUpload> upload = _services.uploads->pendingForSesion(*item.sesionId);
    if (!upload && _pacienteId)
        upload = _services.uploads->pendingForPaciente(*_pacienteId);
    return withUpload(item, upload);
}

TimelineItem PatientDetailViewModel::withUpload(const TimelineItem &item,
                                                const std::optional<models::PendingSessionUpload> &upload)
{
    if (!item.sesionId || item.kind != TimelineItemKind::session)
        return item;
    if (upload && upload->sesionId == *item.sesionId) {
        const auto [label, body] = uploadTexts(*upload);
        TimelineItem copy = item;
        copy.uploading = true;
        copy.uploadLabel = label;
        copy.body = body;
        return copy;
    }
    if (item.uploading) {
        TimelineItem copy = item;
        copy.uploading = false;
        copy.uploadLabel.reset();
        return copy;
    }
    return item;
}

std::optional<TimelineItem> PatientDetailViewModel::admisionTimelineItem() const
{
    const std::optional<models::RespuestaFormularioDto> respuesta = ultimaRespuestaAdmision();
    if (!respuesta)
        return std::nullopt;
    TimelineItem item;
    if (respuesta->creationTime())
        item.date = ClinicTime::wall(*respuesta->creationTime());
    item.dateLabel = item.date ? dayMonth(*item.date) : QString();
    item.title = QStringLiteral("Admisión");
    for (const models::PreguntaAdmision &pregunta : respuesta->preguntas()) {
        const QString text = formatRespuesta(*respuesta, pregunta);
        if (text != QStringLiteral("—")) {
            item.body = text;
            break;
        }
    }
    item.kind = TimelineItemKind::admission;
    return item;
}

QList<TimelineItem> PatientDetailViewModel::desktopTimeline() const
{
    const TimelineFiltro filtro = _timelineFiltro;
    QList<TimelineItem> rows;
    rows.reserve(_timeline.size() * 2 + 1);
    for (const TimelineItem &item : _timeline) {
        switch (item.kind) {
        case TimelineItemKind::session: {
            if (filtro == TimelineFiltro::todo || (filtro == TimelineFiltro::notas && item.hasNote))
                rows.append(item);
            if (filtro == TimelineFiltro::notas)
                break;
            const QString dateLabel = item.date ? dayShortMonth(item.date->date()) : item.dateLabel;
            for (const QString &hito : item.hitos) {
                const QString title = hito.trimmed();
                if (title.isEmpty())
                    continue;
                TimelineItem row;
                row.dateLabel = dateLabel;
                row.title = title;
                row.sesionId = item.sesionId;
                row.sessionNumber = item.sessionNumber;
                row.date = item.date;
                row.kind = TimelineItemKind::milestone;
                rows.append(row);
            }
            break;
        }
        case TimelineItemKind::milestone:
            if (filtro != TimelineFiltro::notas)
                rows.append(item);
            break;
        case TimelineItemKind::admission:
            if (filtro == TimelineFiltro::todo)
                rows.append(item);
            break;
        case TimelineItemKind::generalNote:
            if (filtro == TimelineFiltro::todo || (filtro == TimelineFiltro::notas && !item.placeholder))
                rows.append(item);
            break;
        }
    }
    if (filtro == TimelineFiltro::todo)
        if (const std::optional<TimelineItem> admision = admisionTimelineItem())
            rows.append(*admision);
    return rows;
}

QString PatientDetailViewModel::timelineFechaLabel(const TimelineItem &item)
{
    if (!item.date)
        return item.dateLabel;
    if (item.date->date() == ClinicTime::now().date())
        return QStringLiteral("Hoy · ") + clockTime(*item.date);
    return dayMonth(*item.date);
}

// ---- Simple state changes ---------------------------------------------------------------------------

void PatientDetailViewModel::selectSection(int seccion)
{
    _seccion = seccion;
    notifyListeners();
}

void PatientDetailViewModel::setTimelineFiltro(TimelineFiltro filtro)
{
    _timelineFiltro = filtro;
    notifyListeners();
}

void PatientDetailViewModel::toggleAdmisionExpandida()
{
    _admisionExpandida = !_admisionExpandida;
    notifyListeners();
}

void PatientDetailViewModel::selectEstilo(int estilo)
{
    _estiloNota = estilo;
    _plantillaNotaId.reset();
    notifyListeners();
}

void PatientDetailViewModel::selectPlantilla(QString plantillaId)
{
    _plantillaNotaId = std::move(plantillaId);
    notifyListeners();
}

void PatientDetailViewModel::selectMarco(std::optional<int> enfoque, std::optional<QString> marcoId)
{
    _marcoTerapeuticoId = marcoId;
    _enfoqueTerapeutico = marcoId ? std::nullopt : enfoque;
    notifyListeners();
}

void PatientDetailViewModel::setPrecioTexto(const QString &text)
{
    if (text.trimmed().isEmpty()) {
        _precioSesion.reset();
        _precioInvalido = false;
        return;
    }
    const std::optional<double> value = utils::parsearPrecio(text);
    _precioSesion = value;
    _precioInvalido = !value;
}

void PatientDetailViewModel::setWhatsAppRecordatoriosOptOut(bool value)
{
    _whatsAppRecordatoriosOptOut = value;
    notifyListeners();
}

// ---- Opening things -----------------------------------------------------------------------------------

core::Task<> PatientDetailViewModel::openTimelineItem(TimelineItem item)
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (item.kind == TimelineItemKind::admission) {
        selectSection(1);
        co_return;
    }
    if (item.kind == TimelineItemKind::generalNote) {
        co_await openNotaGeneral();
        co_return;
    }
    if (!item.sesionId)
        co_return;
    const std::optional<QString> sesionId = item.sesionId;
    const QVariant result = co_await NavigatorStateExtension(*_services.navigation).navigateToSessionNoteView(sesionId);
    if (alive && result.toBool())
        co_await refresh();
}

core::Task<> PatientDetailViewModel::openNotaGeneral()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId)
        co_return;
    const QString id = *_pacienteId;
    const QString nombre = _nombre.isEmpty() ? _nombreCompleto : _nombre;
    const QString nota = _notaGeneral;
    const QVariant saved =
        co_await NavigatorStateExtension(*_services.navigation).navigateToNotaGeneralView(id, nombre, nota);
    if (alive && saved.toBool())
        co_await refresh();
}

core::Task<> PatientDetailViewModel::askAi()
{
    const std::optional<QString> id = _pacienteId;
    co_await NavigatorStateExtension(*_services.navigation).navigateToAskAiView(id);
}

void PatientDetailViewModel::goBack()
{
    if (_services.navigation->canGoBack())
        _services.navigation->back();
    else
        _services.navigation->clearStackAndShow(QStringLiteral("/patients-view"));
}

core::Task<> PatientDetailViewModel::startSession()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId)
        co_return;
    const QString pacienteId = *_pacienteId;
    if (!_consentimientoNotas) {
        core::DialogRequest request;
        request.title = kConsentTitle;
        request.description = kConsentDescription;
        request.barrierDismissible = false;
        const std::optional<core::DialogResponse> response =
            co_await dialogs().showCustomDialog(int(DialogType::consentWarning), request);
        if (!alive || !response || !response->confirmed)
            co_return;
        try {
            const models::PacienteListaDto paciente =
                co_await _services.pacientes->registrarConsentimientoNotas(pacienteId);
            if (!alive)
                co_return;
            _consentimientoNotas = paciente.consentimientoNotas();
            _consentimientoNotasEn = paciente.consentimientoNotasEn();
            notifyListeners();
        } catch (...) {
            // Nothing starts; the therapist is told so and can try again.
            if (alive)
                showSnackbar(kConsentFailed);
            co_return;
        }
    }
    const std::optional<QString> nombre = _nombreCompleto;
    const std::optional<models::ReservationDto> reserva = reservaDeHoy();
    const std::optional<QString> id = pacienteId;
    co_await NavigatorStateExtension(*_services.navigation)
        .navigateToSessionRecordingView(models::ModoSesion::microfono, nombre, reserva, id);
}

// ---- Saving ------------------------------------------------------------------------------------------

PacienteUpdate PatientDetailViewModel::updateFor(const QString &nombre, const QString &apellido) const
{
    PacienteUpdate update;
    update.nombre = nombre;
    update.apellido = apellido;
    update.telefono = blankToNone(_telefono);
    update.email = blankToNone(_email);
    update.duracionSesionMinutos = _duracionSesionMinutos;
    update.precioSesion = _precioSesion;
    update.whatsAppRecordatoriosOptOut = _whatsAppRecordatoriosOptOut;
    if (!_plantillaNotaId)
        update.estiloNota = _estiloNota;
    update.plantillaNotaId = _plantillaNotaId;
    update.limpiarPlantilla = !_plantillaNotaId;
    update.marcoTerapeuticoId = _marcoTerapeuticoId;
    if (!_marcoTerapeuticoId)
        update.enfoqueTerapeutico = _enfoqueTerapeutico;
    update.limpiarEnfoque = !_marcoTerapeuticoId && !_enfoqueTerapeutico;
    return update;
}

core::Task<> PatientDetailViewModel::save()
{
    if (!_pacienteId)
        co_return;
    const QString nombre = nombreValue().value_or(QString()).trimmed();
    const QString apellido = apellidoValue().value_or(QString()).trimmed();
    co_await _saveWithName(nombre, apellido);
}

core::Task<> PatientDetailViewModel::_saveWithName(QString nombre, QString apellido)
{
    if (nombre.isEmpty()) {
        setValidationMessage(kNombreVacio);
        notifyListeners();
        co_return;
    }
    if (_precioInvalido) {
        // A price that does not read as one is never sent as something else.
        setValidationMessage(kRevisaPrecio);
        notifyListeners();
        co_return;
    }
    if (busy(submitKey))
        co_return;
    clearErrorFor(modelKey());
    setValidationMessage(QString());
    co_await runBusy(submitKey, _persist(*_pacienteId, apellido, nombre));
}

core::Task<> PatientDetailViewModel::_persist(QString pacienteId, QString apellido, QString nombre)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const PacienteUpdate update = updateFor(nombre, apellido);
    try {
        const models::PacienteListaDto paciente = co_await _services.pacientes->update(pacienteId, update);
        if (!alive)
            co_return;
        _applyPatient(paciente);
        notifyListeners();
    } catch (...) {
        if (!alive)
            co_return;
        setErrorFor(modelKey(), std::current_exception());
        notifyListeners();
    }
}

core::Task<> PatientDetailViewModel::aplicarPlantilla(std::optional<int> estilo, std::optional<QString> plantillaId,
                                                      bool aplicar)
{
    if (!aplicar)
        co_return;
    if (plantillaId)
        selectPlantilla(*plantillaId);
    else
        selectEstilo(estilo.value_or(_estiloNota));
    if (!_pacienteId)
        co_return;
    const QString nombre = nombreValue().value_or(_nombre).trimmed();
    const QString apellido = apellidoValue().value_or(_apellido).trimmed();
    co_await _saveWithName(nombre, apellido);
}

core::Task<> PatientDetailViewModel::openPlantillas()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await NavigatorStateExtension(*_services.navigation).navigateToPlantillasNotaView();
    if (alive)
        co_await loadPlantillas();
}

core::Task<> PatientDetailViewModel::loadPlantillas()
{
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        models::PlantillasNotaResumenDto plantillas = co_await _services.plantillas->list();
        if (!alive)
            co_return;
        _plantillas = plantillas;
        notifyListeners();
    } catch (...) {
    }
}

core::Task<> PatientDetailViewModel::openMarcos()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await NavigatorStateExtension(*_services.navigation).navigateToMarcosTerapeuticosView();
    if (alive)
        co_await loadMarcos();
}

core::Task<> PatientDetailViewModel::loadMarcos()
{
    const core::AliveToken::Guard alive = aliveGuard();
    try {
        models::MarcosTerapeuticosResumenDto marcos = co_await _services.marcos->list();
        if (!alive)
            co_return;
        _marcos = marcos;
        notifyListeners();
    } catch (...) {
    }
}

// ---- Getters -------------------------------------------------------------------------------------------

bool PatientDetailViewModel::showBones() const
{
    return busy(contentKey) && _nombreCompleto.isEmpty();
}

std::optional<models::RespuestaFormularioDto> PatientDetailViewModel::ultimaRespuestaAdmision() const
{
    if (_respuestasAdmision.isEmpty())
        return std::nullopt;
    return _respuestasAdmision.first();
}

QStringList PatientDetailViewModel::recapParagraphs() const
{
    QStringList paragraphs;
    for (const models::SesionRecienteDto &sesion : _sesionesRecientes) {
        const QString resumen = trimmedOr(sesion.resumen());
        paragraphs.append(resumen.isEmpty() ? QStringLiteral("Esta sesión todavía no tiene resumen.") : resumen);
    }
    return paragraphs;
}

QStringList PatientDetailViewModel::ultimosEventos() const
{
    QStringList eventos;
    if (_sesionesRecientes.isEmpty())
        return eventos;
    QSet<QString> seen;
    for (const QString &hito : _sesionesRecientes.first().hitos()) {
        const QString trimmed = hito.trimmed();
        if (trimmed.isEmpty() || seen.contains(trimmed.toLower()))
            continue;
        seen.insert(trimmed.toLower());
        eventos.append(trimmed);
    }
    return eventos;
}

QString PatientDetailViewModel::estiloCodigo(int estilo)
{
    switch (estilo) {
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

QString PatientDetailViewModel::enfoqueLabel(int enfoque)
{
    switch (enfoque) {
    case 0:
        return QStringLiteral("Integrativo");
    case 1:
        return QStringLiteral("Cognitivo-conductual");
    case 2:
        return QStringLiteral("Psicodinámico");
    case 3:
        return QStringLiteral("ACT");
    case 4:
        return QStringLiteral("Sistémico");
    case 5:
        return QStringLiteral("Humanista");
    default:
        return QStringLiteral("Usar el de mi perfil");
    }
}

QString PatientDetailViewModel::notasConIaLabel() const
{
    const QString plantilla = trimmedOr(_plantillaNombre);
    const QString label = plantilla.isEmpty() ? estiloCodigo(_estiloNota) : plantilla;
    std::optional<QString> marco;
    const QString marcoNombre = trimmedOr(_marcoNombre);
    if (!marcoNombre.isEmpty())
        marco = marcoNombre;
    else if (_enfoqueTerapeutico)
        marco = enfoqueLabel(*_enfoqueTerapeutico);
    return marco ? label + QStringLiteral(" · marco ") + *marco : label;
}

QString PatientDetailViewModel::precio(double value)
{
    if (value == std::floor(value))
        return groupThousands(qint64(value));
    const qint64 cents = std::llround(value * 100);
    const qint64 whole = cents / 100;
    const qint64 decimals = std::abs(cents % 100);
    return groupThousands(whole) + QLatin1Char(',') + QStringLiteral("%1").arg(decimals, 2, 10, QLatin1Char('0'));
}

QString PatientDetailViewModel::precioTexto(const std::optional<double> &value)
{
    if (!value)
        return QString();
    return utils::formatearPrecio(*value);
}

QString PatientDetailViewModel::sesionLabel() const
{
    return sesionLabelFor(_duracionSesionMinutos, _precioSesion, _modalidadHabitual);
}

QString PatientDetailViewModel::sesionLabelFor(const std::optional<int> &duracion, const std::optional<double> &precioSesion,
                                               const std::optional<int> &modalidad)
{
    QStringList parts;
    if (duracion && *duracion > 0)
        parts.append(QStringLiteral("%1 min").arg(*duracion));
    if (precioSesion && *precioSesion > 0)
        parts.append(QStringLiteral("$ ") + precio(*precioSesion));
    if (modalidad)
        parts.append(*modalidad == 1 ? QStringLiteral("online") : QStringLiteral("presencial"));
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · "));
}

QString PatientDetailViewModel::iaResumen() const
{
    if (_cantidadSesiones == 0)
        return QStringLiteral("Responde con lo que hay en su ficha y te cita de dónde lo saca.");
    const QString sesiones = _cantidadSesiones == 1 ? QStringLiteral("su sesión")
                                                    : QStringLiteral("sus %1 sesiones").arg(_cantidadSesiones);
    return QStringLiteral("Responde con lo que hay en ") + sesiones + QStringLiteral(" y te cita de dónde lo saca.");
}

QString PatientDetailViewModel::consentimientoLabel() const
{
    const QString base = QStringLiteral("Grabación y notas con Halvora · ");
    if (!_consentimientoNotas)
        return base + QStringLiteral("pendiente");
    if (!_consentimientoNotasEn)
        return base + QStringLiteral("aceptado");
    return base + QStringLiteral("firmado el ") + dayMonth(ClinicTime::wall(*_consentimientoNotasEn));
}

QString PatientDetailViewModel::plantillaActual() const
{
    if (_plantillaNotaId)
        for (const models::PlantillaNotaDto &propia : _plantillas.propias())
            if (propia.id() == *_plantillaNotaId)
                return propia.nombre();
    for (const models::PlantillaEstandarDto &estandar : _plantillas.estandar())
        if (estandar.estiloNota() == _estiloNota)
            return estandar.nombre();
    return estiloCodigo(_estiloNota);
}

QString PatientDetailViewModel::plantillaDetalle() const
{
    if (_plantillaNotaId)
        for (const models::PlantillaNotaDto &propia : _plantillas.propias())
            if (propia.id() == *_plantillaNotaId) {
                QStringList nombres;
                for (const models::SeccionPlantillaNotaDto &seccion : propia.secciones())
                    if (!seccion.nombre().trimmed().isEmpty())
                        nombres.append(seccion.nombre().trimmed());
                if (!nombres.isEmpty())
                    return nombres.join(QStringLiteral(" · "));
                break;
            }
    for (const models::PlantillaEstandarDto &estandar : _plantillas.estandar()) {
        if (estandar.estiloNota() != _estiloNota)
            continue;
        QStringList titulos;
        for (const models::SeccionPlantillaDto &seccion : estandar.secciones())
            if (!seccion.titulo().trimmed().isEmpty())
                titulos.append(seccion.titulo().trimmed());
        if (!titulos.isEmpty())
            return titulos.join(QStringLiteral(" · "));
    }
    switch (_estiloNota) {
    case 1:
        return QStringLiteral("Datos · Análisis · Plan");
    case 2:
        return QStringLiteral("Conducta · Intervención · Respuesta · Plan");
    case 3:
        return QStringLiteral("Objetivos · Intervención · Respuesta · Plan");
    default:
        return QStringLiteral("Subjetivo · Objetivo · Análisis · Plan");
    }
}

QString PatientDetailViewModel::marcoLabel() const
{
    return models::etiquetaMarco(_enfoqueTerapeutico, _marcoTerapeuticoId, _marcos);
}

QString PatientDetailViewModel::formatRespuesta(const models::RespuestaFormularioDto &respuesta,
                                                const models::PreguntaAdmision &pregunta)
{
    const QString dash = QStringLiteral("—");
    if (!pregunta.id())
        return dash;
    for (const models::RespuestaPreguntaDto &answer : respuesta.respuestas()) {
        if (answer.preguntaId() != *pregunta.id())
            continue;
        if (!answer.valores().isEmpty())
            return answer.valores().join(QStringLiteral(", "));
        const QString texto = trimmedOr(answer.texto());
        return texto.isEmpty() ? dash : texto;
    }
    return dash;
}

QString PatientDetailViewModel::admisionRespondidaLabel(const models::RespuestaFormularioDto &respuesta)
{
    QStringList parts;
    if (respuesta.creationTime()) {
        const core::CivilDateTime wall = ClinicTime::wall(*respuesta.creationTime());
        parts.append(QStringLiteral("Respondido el ") + dayMonth(wall) + QLatin1Char(' ')
                     + QString::number(wall.date().year()));
    }
    if (!respuesta.reservationId().trimmed().isEmpty())
        parts.append(QStringLiteral("con su solicitud de turno"));
    return parts.join(QStringLiteral(" · "));
}

QString PatientDetailViewModel::preguntasLabel(int count)
{
    return count == 1 ? QStringLiteral("1 pregunta") : QStringLiteral("%1 preguntas").arg(count);
}

// ---- Agenda ----------------------------------------------------------------------------------------

QDate PatientDetailViewModel::diaDe(const models::ReservationDto &reservation)
{
    if (reservation.localDate())
        return *reservation.localDate();
    return ClinicTime::wall(reservation.startDate()).date();
}

QString PatientDetailViewModel::horaDe(const models::ReservationDto &reservation)
{
    if (reservation.localStart() && reservation.localStart()->size() >= 5)
        return reservation.localStart()->left(5);
    return clockTime(reservation.startDate());
}

QString PatientDetailViewModel::sesionesFijasFrecuencia(models::RecurrenceCadence cadence)
{
    switch (models::codeOf(cadence)) {
    case 2:
        return QStringLiteral("cada 2 semanas");
    case 3:
        return QStringLiteral("cada mes");
    default:
        return QStringLiteral("cada semana");
    }
}

core::Task<> PatientDetailViewModel::loadAgendaPaciente()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId)
        co_return;
    const QDate today = ClinicTime::now().date();
    const QDateTime from =
        ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(today)).toQDateTimeUtc();
    const QDateTime to =
        ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(today.addDays(agendaDias))).toQDateTimeUtc();
    try {
        QList<models::ReservationDto> reservations = co_await booking().getAgenda(from, to);
        if (!alive)
            co_return;
        applyAgenda(reservations);
    } catch (...) {
        if (!alive)
            co_return;
    }
    notifyListeners();
}

void PatientDetailViewModel::applyAgenda(QList<models::ReservationDto> reservations)
{
    const QDateTime now = ClinicTime::nowUtc().toQDateTimeUtc();
    QList<models::ReservationDto> mine;
    for (const models::ReservationDto &reservation : reservations)
        if (reservation.pacienteId() == _pacienteId && reservation.endDate() > now)
            mine.append(reservation);
    std::stable_sort(mine.begin(), mine.end(), [](const models::ReservationDto &a, const models::ReservationDto &b) {
        return a.startDate() < b.startDate();
    });
    _agendaPaciente = mine;
    _agendaCargada = true;
}

std::optional<models::ReservationDto> PatientDetailViewModel::reservaDeHoy() const
{
    const QDate today = ClinicTime::now().date();
    for (const models::ReservationDto &reservation : _agendaPaciente)
        if (diaDe(reservation) == today)
            return reservation;
    return std::nullopt;
}

std::optional<models::ReservationDto> PatientDetailViewModel::serieActual() const
{
    for (const models::ReservationDto &reservation : _agendaPaciente)
        if (reservation.seriesId() && !reservation.seriesId()->isEmpty()
            && reservation.recurrenceCadence() != models::RecurrenceCadence::once)
            return reservation;
    return std::nullopt;
}

std::optional<int> PatientDetailViewModel::serieWeekday() const
{
    const std::optional<models::ReservationDto> serie = serieActual();
    if (!serie)
        return std::nullopt;
    if (serie->seriesWeekday())
        return serie->seriesWeekday();
    return diaDe(*serie).dayOfWeek();
}

std::optional<QString> PatientDetailViewModel::serieHora() const
{
    const std::optional<models::ReservationDto> serie = serieActual();
    if (!serie)
        return std::nullopt;
    return horaDe(*serie);
}

std::optional<QString> PatientDetailViewModel::sesionesFijasTitulo() const
{
    const std::optional<models::ReservationDto> serie = serieActual();
    const std::optional<int> weekday = serieWeekday();
    if (!serie || !weekday)
        return std::nullopt;
    const QString dia = *weekday >= 1 && *weekday <= 7 ? QString::fromUtf8(kWeekdays[*weekday - 1]) : QString();
    return dia + QLatin1Char(' ') + horaDe(*serie) + QStringLiteral(" · ")
           + sesionesFijasFrecuencia(serie->recurrenceCadence());
}

QString PatientDetailViewModel::sesionesFijasDetalle() const
{
    const std::optional<models::ReservationDto> serie = serieActual();
    if (!serie) {
        if (_agendaPaciente.isEmpty())
            return QStringLiteral("Reserva el mismo día y horario en tu agenda.");
        const models::ReservationDto &first = _agendaPaciente.first();
        return QStringLiteral("Próxima: ") + shortDate(diaDe(first)) + QStringLiteral(" · ") + horaDe(first);
    }
    QList<models::ReservationDto> enSerie;
    for (const models::ReservationDto &reservation : _agendaPaciente)
        if (reservation.seriesId() == serie->seriesId())
            enSerie.append(reservation);
    const int count = int(enSerie.size());
    const QString reservadas = count == 1 ? QStringLiteral("1 reservada") : QStringLiteral("%1 reservadas").arg(count);
    return QStringLiteral("Hasta el ") + dayMonth(diaDe(enSerie.last())) + QStringLiteral(" · ") + reservadas
           + QStringLiteral(" · ") + (serie->isOnline() ? QStringLiteral("online") : QStringLiteral("presencial"));
}

core::Task<> PatientDetailViewModel::openSesionesFijas()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId || !_services.buildSesionesFijas)
        co_return;
    SesionesFijasRequest request;
    request.pacienteId = *_pacienteId;
    request.pacienteNombre = _nombreCompleto;
    request.weekday = serieWeekday();
    request.hora = serieHora();
    const std::optional<models::ReservationDto> serie = serieActual();
    if (serie) {
        request.cadence = models::codeOf(serie->recurrenceCadence());
        request.modality = models::codeOf(serie->modality());
    } else {
        request.modality = _modalidadHabitual;
    }
    request.duracionMinutos = _duracionSesionMinutos;
    request.titulo = sesionesFijasTitulo();
    QWidget *panel = _services.buildSesionesFijas(request);
    std::optional<QVariant> result;
    if (_services.showSidePanel)
        result = co_await _services.showSidePanel(panel);
    else
        result = co_await core::locator().get<DesktopDialogService>().showSidePanel(panel, 520);
    if (alive && result && result->toBool())
        co_await loadAgendaPaciente();
}

#include "moc_patient_detail_viewmodel.cpp"
