/*
 * Keeps the state behind one patient's record and runs its reads, edits and saves as coroutines.
 * Control starts in load or refresh: _fetchRecord reads the patient and a page of sessions,
 * _applyPatient copies the record into the fields and the form, the timeline is built, and
 * _fetchParts then brings notes, templates, frameworks and intake answers. Edits collect in
 * _settings and the two name fields until save or aplicarPlantilla sends them through
 * _saveWithName and _persist, whose answer goes back through _applyPatient. The agenda is read on
 * its own by loadAgendaPaciente and feeds startSession and openSesionesFijas. Much of the row and
 * label text is delegated to patient_timeline, patient_record_labels and PatientAgenda.
 */
#include "ui/views/patients/patient_detail/patient_detail_viewmodel.h"
#include "text/spanish_count.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/page_hold.h"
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
#include "services/recording/recording_gate.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/api_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/views/patients/patient_detail/patient_record_labels.h"
#include "ui/views/patients/patient_detail/patient_timeline.h"
#include "utils/precio_texto.h"

#include <QSet>

#include <vector>

#include <algorithm>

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
const QString kRevisaPrecio = QStringLiteral("Revisá el precio.");

// Folds a missing text and a blank one into the same empty string, so callers need a single
// isEmpty() test for both.
QString trimmedOr(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

} // namespace

// ---- Construction -------------------------------------------------------------------------------

PatientDetailViewModel::Services PatientDetailViewModel::Services::fromLocator()
{
    // Fills the six services that are held as plain pointers from the start. Uploads, dialogs,
    // booking, snackbar and the side panel stay unset here and are replaced by a fallback where
    // they are used; buildSesionesFijas has no fallback, and openSesionesFijas does nothing
    // without it.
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
    // Section numbers index the three labels of secciones(), so a value from outside is brought
    // into 0 to 2: 7 opens section 2 and -1 opens section 0.
    _seccion = std::clamp(seccionInicial, 0, 2);
    // Both name fields start as "nothing typed" rather than as empty text. tieneCambiosSinGuardar
    // counts no difference for a field without a value, while an empty text against a stored name
    // would be one.
    setFormValue(nombreKey, std::nullopt);
    setFormValue(apellidoKey, std::nullopt);
    // A caller that passes its own uploads source keeps ownership of it. Otherwise the adapter is
    // owned by _ownUploads and _services.uploads merely points at it, so the two must live equally
    // long.
    if (!_services.uploads) {
        // The application's queue, seen through its pending sessions.
        _ownUploads = std::make_unique<QueuePendingUploads>(core::locator().get<TramoUploadQueueService>());
        _services.uploads = _ownUploads.get();
    }
    // The connection is kept because it has to be cut by hand in dispose, and again in the
    // destructor for an object that was never disposed.
    _uploadsConnection = _services.uploads->subscribe(this, [this] { _onUploads(); });
    // Leaving with the data typed and not saved asks first, as every form does.
    if (core::locator().isRegistered<CurrentRouteService>())
        core::locator().get<CurrentRouteService>().addUnsentTextGuard(this, [this] { return tieneCambiosSinGuardar(); });
}

bool PatientDetailViewModel::tieneCambiosSinGuardar() const
{
    // Before a record is loaded there are no stored values to compare with, and after dispose
    // there is no form left to lose, so neither state holds the user back.
    if (!recordLoaded() || isDisposed())
        return false;
    // Compares trimmed texts and ignores a field with no value. With "Ana" stored, "Ana " is no
    // change, "Anna" is one, and so is a field that was emptied.
    const auto differs = [](const std::optional<QString> &typed, const QString &stored) {
        return typed && typed->trimmed() != stored.trimmed();
    };
    // _storedSettings is the copy _applyPatient took of the last record received. Comparing
    // against it rather than against a "dirty" flag means that a choice changed and then changed
    // back counts as unchanged.
    return differs(nombreValue(), _nombre) || differs(apellidoValue(), _apellido)
           || _settings.differsFrom(_storedSettings);
}

PatientDetailViewModel::~PatientDetailViewModel()
{
    // Disconnecting a connection that dispose has already cut does nothing in Qt, so running both
    // is fine.
    QObject::disconnect(_uploadsConnection);
}

void PatientDetailViewModel::dispose()
{
    // Uploads are cut off first, so that no queue change can reach _onUploads and notify listeners
    // while the rest is being taken down.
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
    // The locator is asked at the time of use and not in the constructor, so a view model that
    // never opens a dialog does not need the service registered. booking() works the same way.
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
        tellOnPage(text);
}

QStringList PatientDetailViewModel::secciones()
{
    return {QStringLiteral("Línea de tiempo"), QStringLiteral("Admisión"), QStringLiteral("Configuración")};
}

// ---- Load --------------------------------------------------------------------------------------

core::Task<> PatientDetailViewModel::load()
{
    // The page can be closed while a coroutine waits, which destroys this object. The guard is
    // therefore taken before the first co_await and tested after it, before any member is touched;
    // the other coroutines here that use members after waiting follow the same pattern.
    const core::AliveToken::Guard alive = aliveGuard();
    // The record under the page's load; its notes after it, each on its row.
    auto noteIds = std::make_shared<std::optional<QStringList>>();
    // The session ids come back through the shared holder. It stays empty when there is no patient
    // or the read failed, and then the notes, templates and intake answers are not asked for.
    core::Task<> record = _fetchRecord(noteIds);
    co_await runBusy(contentKey, std::move(record));
    if (!alive || !*noteIds)
        co_return;
    const QStringList ids = **noteIds;
    co_await _fetchParts(ids);
}

core::Task<> PatientDetailViewModel::refresh()
{
    // Same two steps as load, but without runBusy on contentKey: the page is not marked as
    // loading, so the record on screen stays visible while the new one is read.
    const core::AliveToken::Guard alive = aliveGuard();
    auto noteIds = std::make_shared<std::optional<QStringList>>();
    co_await _fetchRecord(noteIds);
    if (!alive || !*noteIds)
        co_return;
    const QStringList ids = **noteIds;
    co_await _fetchParts(ids);
}

core::Task<> PatientDetailViewModel::refreshTimeline()
{
    // A refresh asked for from another section is ignored; section 0 is the timeline.
    if (_seccion == 0)
        co_await refresh();
}

core::Task<> PatientDetailViewModel::_fetchRecord(std::shared_ptr<std::optional<QStringList>> noteIds)
{
    // Patient and sessions are both awaited before any field changes. If either read fails, the
    // previous record, notes and timeline stay whole instead of being half replaced.
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId)
        co_return;
    const QString pacienteId = *_pacienteId;
    try {
        // 1-2: the patient and one page of sessions.
        const models::PacienteListaDto paciente = co_await _services.pacientes->get(pacienteId);
        if (!alive)
            co_return;
        const std::optional<QString> forPaciente = pacienteId;
        const models::PagedResultDto<models::SesionDto> page = co_await _services.sesiones->list(forPaciente);
        if (!alive)
            co_return;
        const QList<models::SesionDto> sesiones = page.items();
        // 3: every session's note is read after the record shows. A note
        // read before keeps its state on the row until its new answer; one
        // never read, or that could not be read, says it is on its way.
        ++_notesGeneration;
        // The note states are rebuilt from this page of sessions, so a session that is no longer
        // listed drops its state.
        QHash<QString, NoteState> notes;
        QStringList ids;
        for (const models::SesionDto &sesion : sesiones) {
            // Example: A was read, B is marked unread and C is new. A keeps its state, while B and
            // C both start again as loading.
            NoteState state = _notes.value(sesion.id(), NoteState{.loading = true});
            if (state.unread)
                state = NoteState{.loading = true};
            notes.insert(sesion.id(), state);
            ids.append(sesion.id());
        }
        _notes = notes;
        // 4: the record.
        _applyPatient(paciente);
        // 5: the timeline anew, each session through the upload overlay, the general note last.
        QList<TimelineItem> timeline;
        // One more than the sessions, for the general note that closes the list. That note also
        // makes the timeline non-empty after any successful read, which _onUploads relies on.
        timeline.reserve(sesiones.size() + 1);
        for (const models::SesionDto &sesion : sesiones)
            timeline.append(withUploadStatus(_withNote(sessionItem(sesion, false, false))));
        timeline.append(notaGeneralItem());
        _timeline = timeline;
        // 6: sessions still on their way that the server does not list yet, in front.
        QSet<QString> listed;
        // Collects the session ids that already have a row. Rows without a session id, such as the
        // general note, have nothing to match against a pending upload.
        for (const TimelineItem &item : std::as_const(_timeline))
            if (item.sesionId)
                listed.insert(*item.sesionId);
        for (const models::PendingSessionUpload &pending : _services.uploads->pendingSessions()) {
            // Uploads of other patients are passed over, and so is a session that already has a
            // row. Adding the id to the set below also stops a second row if the queue reports the
            // same session twice.
            if (pending.pacienteId != _pacienteId || listed.contains(pending.sesionId))
                continue;
            listed.insert(pending.sesionId);
            // Each row goes to the very front, so the order of the queue is reversed: pending P1
            // then P2 over a listed S1 gives P2, P1, S1 and then the general note.
            _timeline.prepend(withUploadStatus(pendingSessionItem(pending.sesionId)));
        }
        // 7.
        clearErrorFor(contentKey);
        *noteIds = ids;
    } catch (...) {
        // On failure noteIds is left empty, which tells load and refresh to stop after this step.
        if (!alive)
            co_return;
        // Under the page's own key: the notice shows it, and a load that
        // failed for want of a connection runs again when the server is back.
        setErrorFor(contentKey, std::current_exception());
    }
    // Reached after success and after failure alike, since the listeners have to show either the
    // new record or the error.
    notifyListeners();
}

core::Task<> PatientDetailViewModel::_fetchParts(QStringList noteIds)
{
    // Needs _fetchRecord to have succeeded just before: the notes are requested with the
    // generation number that call has raised and with the ids it returned.
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId)
        co_return;
    const QString pacienteId = *_pacienteId;
    // The notes all at once, each filling its row as it arrives; joined last.
    core::Task<> notes = _readNotes(_notesGeneration, noteIds);
    // 8: templates, then frameworks; a failure keeps what is held, ends the
    // step and says so where the configuration names them.
    co_await retryPlantillas();
    if (!alive)
        co_return;
    // 9: the intake answers; a failure is not "none": the section says it
    // could not read them.
    co_await retryAdmision();
    if (!alive)
        co_return;
    // 10.
    notifyListeners();
    // Awaited at the end so that load and refresh finish only once the notes are done, without the
    // templates and the intake answers having to wait for them.
    co_await std::move(notes);
}

core::Task<> PatientDetailViewModel::retryAdmision()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // A second call while the first is still out returns at once, so pressing retry repeatedly
    // sends one request.
    if (!_pacienteId || busy(admisionKey))
        co_return;
    const QString pacienteId = *_pacienteId;
    setBusyFor(admisionKey, true);
    // The optional separates two outcomes that must not look alike: no value means the read
    // failed, an empty list means the patient has no answers.
    std::optional<QList<models::RespuestaFormularioDto>> respuestas;
    try {
        respuestas = co_await _services.formularios->respuestasPorPaciente(pacienteId);
    } catch (...) {
        respuestas.reset();
    }
    if (!alive)
        co_return;
    setBusyFor(admisionKey, false);
    _admisionUnread = !respuestas;
    // After a failure the answers read earlier are kept; only _admisionUnread changes.
    if (respuestas)
        _respuestasAdmision = *respuestas;
    notifyListeners();
}

core::Task<> PatientDetailViewModel::retryPlantillas()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // One key covers both lists, because they are read in one step. A call made while that step is
    // running is dropped.
    if (busy(plantillasKey))
        co_return;
    setBusyFor(plantillasKey, true);
    // Templates, then frameworks: a failure ends the step, and what was not
    // read (never before) is not known.
    bool plantillasRead = false;
    // Each list has its own flag because the step can end halfway. If the templates arrive and the
    // frameworks fail, the templates are stored and count as read while the frameworks do not; if
    // the templates fail, the frameworks are not requested at all in this call.
    bool marcosRead = false;
    try {
        models::PlantillasNotaResumenDto plantillas = co_await _services.plantillas->list();
        if (!alive)
            co_return;
        _plantillas = plantillas;
        plantillasRead = true;
        models::MarcosTerapeuticosResumenDto marcos = co_await _services.marcos->list();
        if (!alive)
            co_return;
        _marcos = marcos;
        marcosRead = true;
    } catch (...) {
        if (!alive)
            co_return;
    }
    // Lists read before stay, and what they name is still known.
    _plantillasRead = _plantillasRead || plantillasRead;
    // Once a list has been read it stays known, so a later failure does not raise the notice
    // again. With frameworks read on the first call and failed on the second, true || false keeps
    // _marcosRead true and _marcosUnread false.
    _marcosRead = _marcosRead || marcosRead;
    _plantillasUnread = !_plantillasRead;
    _marcosUnread = !_marcosRead;
    setBusyFor(plantillasKey, false);
    notifyListeners();
}

QString PatientDetailViewModel::plantillasFailure() const
{
    // The case where both are missing is tested first; otherwise the templates' text would hide
    // that the frameworks are missing too. An empty result means there is nothing to report.
    if (_plantillasUnread && _marcosUnread)
        return QStringLiteral("No se pudieron leer tus plantillas de nota ni tus marcos terapéuticos.");
    if (_plantillasUnread)
        return QStringLiteral("No se pudieron leer tus plantillas de nota.");
    if (_marcosUnread)
        return QStringLiteral("No se pudieron leer tus marcos terapéuticos.");
    return {};
}

void PatientDetailViewModel::_applyPatient(const models::PacienteListaDto &paciente)
{
    // Raised each time a record is taken over, whether it came from a load, a refresh or a save.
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
    _settings = PatientSettings::of(paciente);
    // The edited settings and the stored copy are equal from here, and the name fields are set to
    // the record's values below. Applying a record thus puts the whole form back to what the
    // server holds, and tieneCambiosSinGuardar finds no difference in it.
    _storedSettings = _settings;
    _cantidadSesiones = paciente.cantidadSesiones();
    _sesionesPrevias = paciente.sesionesPrevias();
    _notaGeneral = trimmedOr(paciente.notaGeneral());
    _enTerapiaDesde = paciente.enTerapiaDesde();
    _sesionesRecientes = paciente.sesionesRecientes();
    setNombreValue(_nombre);
    setApellidoValue(_apellido);

    // The date and the number belong together: if one is missing both labels are cleared, so a
    // label from an earlier record cannot stay beside a new one.
    if (paciente.ultimaSesionEn() && paciente.ultimaSesionNumero()) {
        _lastSessionWhen = todayOrShortDate(*paciente.ultimaSesionEn()) + QStringLiteral(" · ")
                           + clockTime(*paciente.ultimaSesionEn());
        _lastSessionNumber = QStringLiteral("Sesión ") + QString::number(*paciente.ultimaSesionNumero());
    } else {
        _lastSessionWhen.clear();
        _lastSessionNumber.clear();
    }

    // The template's own name wins; a missing or blank one gives way to the code of the note
    // style. This uses _settings, so it has to come after the assignment above.
    const QString plantilla =
        _plantillaNombre && !_plantillaNombre->trimmed().isEmpty() ? *_plantillaNombre : estiloCodigo(_settings.estiloNota);
    // With no sessions the summary is just the template. Otherwise the session count goes before
    // it, and the month therapy began goes before the count when the record has that date.
    if (_cantidadSesiones == 0) {
        _profileSummary = plantilla;
    } else {
        const QString count = spanish_count::sesiones(_cantidadSesiones);
        if (_enTerapiaDesde)
            _profileSummary = QStringLiteral("En terapia desde ") + monthName(*_enTerapiaDesde).toLower()
                              + QStringLiteral(" · ") + count + QStringLiteral(" · ") + plantilla;
        else
            _profileSummary = count + QStringLiteral(" · ") + plantilla;
    }
}

void PatientDetailViewModel::_onUploads()
{
    // An empty timeline means no record has been read yet, as a read one holds at least the
    // general note. This method re-marks existing rows and adds none; a row for a newly queued
    // session is added by _fetchRecord.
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
    return patient_timeline::sessionItem(sesion, hasNote, readyForReview);
}

TimelineItem PatientDetailViewModel::pendingSessionItem(const QString &sesionId)
{
    return patient_timeline::pendingSessionItem(sesionId);
}

TimelineItem PatientDetailViewModel::notaGeneralItem() const
{
    // Built from fields that _applyPatient sets, which is why _fetchRecord applies the patient
    // before it assembles the timeline.
    return patient_timeline::generalNoteItem(_enTerapiaDesde, _sesionesPrevias, _notaGeneral, _nombre);
}

TimelineItem PatientDetailViewModel::withUploadStatus(const TimelineItem &item) const
{
    // Only session rows can carry an upload state; the others come back unchanged.
    if (!item.sesionId || item.kind != TimelineItemKind::session)
        return item;
    // The upload of this very session is preferred. Failing that, the patient's pending upload is
    // passed on, and with neither an empty value; what the row makes of it is decided in
    // patient_timeline::withUpload.
    std::optional<models::PendingSessionUpload> upload = _services.uploads->pendingForSesion(*item.sesionId);
    if (!upload && _pacienteId)
        upload = _services.uploads->pendingForPaciente(*_pacienteId);
    return withUpload(item, upload);
}

TimelineItem PatientDetailViewModel::withUpload(const TimelineItem &item,
                                                const std::optional<models::PendingSessionUpload> &upload)
{
    return patient_timeline::withUpload(item, upload);
}

std::optional<TimelineItem> PatientDetailViewModel::admisionTimelineItem() const
{
    return patient_timeline::admissionItem(ultimaRespuestaAdmision());
}

QList<TimelineItem> PatientDetailViewModel::desktopTimeline() const
{
    // The filter and the admission row are applied to the result on each call. _timeline itself
    // stays complete, so changing the filter needs no new read.
    return patient_timeline::desktopRows(_timeline, _timelineFiltro, admisionTimelineItem());
}

QString PatientDetailViewModel::timelineFechaLabel(const TimelineItem &item)
{
    return patient_timeline::dateLabel(item);
}

// ---- Simple state changes ---------------------------------------------------------------------------

void PatientDetailViewModel::selectSection(int seccion)
{
    // Stored as given, without the limit the constructor applies, so callers pass 0 to 2.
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
    _settings.selectEstilo(estilo);
    notifyListeners();
}

void PatientDetailViewModel::selectPlantilla(QString plantillaId)
{
    _settings.plantillaNotaId = std::move(plantillaId);
    notifyListeners();
}

void PatientDetailViewModel::selectMarco(std::optional<int> enfoque, std::optional<QString> marcoId)
{
    _settings.selectMarco(enfoque, std::move(marcoId));
    notifyListeners();
}

void PatientDetailViewModel::setPrecioTexto(const QString &text)
{
    // Unlike the setters around it, this one does not notify listeners. Whether the text reads as
    // a price is checked in _saveWithName, through precioInvalido.
    _settings.setPrecioTexto(text);
}

void PatientDetailViewModel::setWhatsAppRecordatoriosOptOut(bool value)
{
    _settings.whatsAppRecordatoriosOptOut = value;
    notifyListeners();
}

// ---- Opening things -----------------------------------------------------------------------------------

core::Task<> PatientDetailViewModel::openTimelineItem(TimelineItem item)
{
    // The item is taken by value because the refresh further down replaces _timeline, and a
    // reference to a row would not outlive that.
    const core::AliveToken::Guard alive = aliveGuard();
    // Intake answers have no page of their own; the row leads to section 1 of this one.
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
    // The record is read again only when the note page returns true. Leaving without a result
    // gives an invalid QVariant, whose toBool() is false, and nothing is reloaded.
    if (alive && result.toBool())
        co_await refresh();
}

core::Task<> PatientDetailViewModel::openNotaGeneral()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId)
        co_return;
    const QString id = *_pacienteId;
    // The first name can be empty in the record; the full name then stands in for it.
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
    // With nothing to go back to, the patient list becomes the new root, so the button still leads
    // somewhere.
    if (_services.navigation->canGoBack())
        _services.navigation->backFrom(this);
    else
        _services.navigation->clearStackAndShow(QStringLiteral("/patients-view"));
}

core::Task<> PatientDetailViewModel::startSession()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId)
        co_return;
    const QString pacienteId = *_pacienteId;
    // A record that was never read cannot tell whether there is consent, and
    // a patient that is gone cannot be recorded.
    if (!recordLoaded() || recordUnreadable())
        co_return;
    // The record may lie over a recording (opened with Ctrl+K): that one is
    // shown again rather than a second one started.
    if (!RecordingGate(*_services.navigation).mayStart())
        co_return;
    // Consent comes after the checks above, so the therapist is not asked about it when the
    // recording could not start anyway. A patient whose consent is on record goes straight to the
    // recording page.
    if (!_consentimientoNotas) {
        core::DialogRequest request;
        request.title = kConsentTitle;
        request.description = kConsentDescription;
        // A click outside must not close this question. No response and an unconfirmed one both
        // end the start, and nothing is registered.
        request.barrierDismissible = false;
        const std::optional<core::DialogResponse> response =
            co_await askOnPage(dialogs(), int(DialogType::consentWarning), request);
        if (!alive || !response || !response->confirmed)
            co_return;
        try {
            const models::PacienteListaDto paciente =
                co_await _services.pacientes->registrarConsentimientoNotas(pacienteId);
            if (!alive)
                co_return;
            // Just the two consent fields are taken from the answer. Running _applyPatient here
            // would reset the form and drop what was typed but not yet saved.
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
    // Comes from the agenda already held, without a new request. With no reservation for today an
    // empty value is passed on and the recording starts without one.
    const std::optional<models::ReservationDto> reserva = reservaDeHoy();
    const std::optional<QString> id = pacienteId;
    co_await NavigatorStateExtension(*_services.navigation)
        .navigateToSessionRecordingView(models::ModoSesion::microfono, nombre, reserva, id);
}

// ---- Saving ------------------------------------------------------------------------------------------

PacienteUpdate PatientDetailViewModel::updateFor(const QString &nombre, const QString &apellido) const
{
    return _settings.updateFor(nombre, apellido);
}

core::Task<> PatientDetailViewModel::save()
{
    if (!_pacienteId)
        co_return;
    // A first name with no value becomes empty text, which _saveWithName refuses. aplicarPlantilla
    // differs here and falls back to the stored name.
    const QString nombre = nombreValue().value_or(QString()).trimmed();
    const QString apellido = apellidoValue().value_or(QString()).trimmed();
    co_await _saveWithName(nombre, apellido);
}

core::Task<> PatientDetailViewModel::_saveWithName(QString nombre, QString apellido)
{
    // Checked before anything is sent. Both callers trim first, so a name of three spaces arrives
    // as "" and is refused; the surname may be empty.
    if (nombre.isEmpty()) {
        setValidationMessage(kNombreVacio);
        notifyListeners();
        co_return;
    }
    if (_settings.precioInvalido) {
        // A price that does not read as one is never sent as something else.
        setValidationMessage(kRevisaPrecio);
        notifyListeners();
        co_return;
    }
    // A second press while a save is out is dropped rather than queued.
    if (busy(submitKey))
        co_return;
    // The previous failure and message are cleared before the new attempt, so an old error does
    // not stand beside a save in progress.
    clearErrorFor(modelKey());
    setValidationMessage(QString());
    // While the save is out the record stays, uncovered: its answer (the
    // record as saved, or the failure beside the typed values) lands here.
    const core::PageHold hold(this);
    // _persist takes the surname before the first name, while updateFor and _saveWithName take the
    // first name first. All are QString, so the compiler would not notice a swap.
    core::Task<> work = _persist(*_pacienteId, apellido, nombre);
    co_await runBusy(submitKey, std::move(work));
}

QString PatientDetailViewModel::saveErrorText() const
{
    // The form keeps what was typed either way; sent again, the whole record
    // makes nothing twice.
    return ApiService::changeFailureText(
        exceptionFor(modelKey()), QStringLiteral("No se pudo guardar. Intentá de nuevo."),
        QStringLiteral("se guardaron los datos del paciente"),
        QStringLiteral("Lo que escribiste sigue acá; «Guardar» lo envía otra vez tal cual."));
}

core::Task<> PatientDetailViewModel::_persist(QString pacienteId, QString apellido, QString nombre)
{
    const core::AliveToken::Guard alive = aliveGuard();
    // The update is built before the wait, so it holds the settings as they were when the save
    // began; edits made while the request is out are not part of it.
    const PacienteUpdate update = updateFor(nombre, apellido);
    try {
        const models::PacienteListaDto paciente = co_await _services.pacientes->update(pacienteId, update);
        if (!alive)
            co_return;
        // The server's answer becomes the new stored state, which is what ends the "unsaved
        // changes" condition after a save.
        _applyPatient(paciente);
        notifyListeners();
    } catch (...) {
        if (!alive)
            co_return;
        // Stored under modelKey and not contentKey: saveErrorText reads it there, and the page's
        // load notice is left alone.
        setErrorFor(modelKey(), std::current_exception());
        notifyListeners();
    }
}

core::Task<> PatientDetailViewModel::aplicarPlantilla(std::optional<int> estilo, std::optional<QString> plantillaId,
                                                      bool aplicar)
{
    if (!aplicar)
        co_return;
    // A template id takes precedence over a style. With neither given, selectEstilo receives the
    // current style.
    if (plantillaId)
        selectPlantilla(*plantillaId);
    else
        selectEstilo(estilo.value_or(_settings.estiloNota));
    // Without a patient the choice stays in _settings and nothing is sent.
    if (!_pacienteId)
        co_return;
    // Picking a template saves at once, so a name field with no value uses the stored name instead
    // of failing as empty. The whole form is sent, and other pending settings go along with the
    // template.
    const QString nombre = nombreValue().value_or(_nombre).trimmed();
    const QString apellido = apellidoValue().value_or(_apellido).trimmed();
    co_await _saveWithName(nombre, apellido);
}

core::Task<> PatientDetailViewModel::openPlantillas()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await NavigatorStateExtension(*_services.navigation).navigateToPlantillasNotaView();
    // Reloaded whatever the page returned, since templates may have been added, renamed or removed
    // there.
    if (alive)
        co_await loadPlantillas();
}

core::Task<> PatientDetailViewModel::loadPlantillas()
{
    // A failure here is silent and the list already held stays in use. The notice with its retry
    // belongs to retryPlantillas; loadMarcos follows the same rule.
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
    // Placeholders show only while nothing is known yet. When load runs again over a record that
    // has a name, the old content stays visible.
    return busy(contentKey) && _nombreCompleto.isEmpty();
}

std::optional<models::RespuestaFormularioDto> PatientDetailViewModel::ultimaRespuestaAdmision() const
{
    if (_respuestasAdmision.isEmpty())
        return std::nullopt;
    // Nothing is sorted here; the order in which the service returns the answers decides which one
    // counts as the latest.
    return _respuestasAdmision.first();
}

QStringList PatientDetailViewModel::recapParagraphs() const
{
    QStringList paragraphs;
    // Gives one paragraph per recent session, in the same order. A session without a summary gets
    // a fixed sentence instead of being skipped, so positions still match _sesionesRecientes.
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
    // Milestones of the first recent session, without blanks or repeats that differ only in case
    // or outer spaces. "Alta", " alta " and "" give just "Alta": the first spelling is kept.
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
    return patient_record_labels::estiloCodigo(estilo);
}

QString PatientDetailViewModel::enfoqueLabel(int enfoque)
{
    return patient_record_labels::enfoqueLabel(enfoque);
}

QString PatientDetailViewModel::notasConIaLabel() const
{
    const QString plantilla = trimmedOr(_plantillaNombre);
    const QString label = plantilla.isEmpty() ? estiloCodigo(_settings.estiloNota) : plantilla;
    std::optional<QString> marco;
    const QString marcoNombre = trimmedOr(_marcoNombre);
    // The framework's name from the record comes first, then the label of the chosen approach.
    // With neither, the " · marco " part is left out entirely.
    if (!marcoNombre.isEmpty())
        marco = marcoNombre;
    else if (_settings.enfoqueTerapeutico)
        marco = enfoqueLabel(*_settings.enfoqueTerapeutico);
    return marco ? label + QStringLiteral(" · marco ") + *marco : label;
}

QString PatientDetailViewModel::precio(double value)
{
    return patient_record_labels::precio(value);
}

QString PatientDetailViewModel::precioTexto(const std::optional<double> &value)
{
    if (!value)
        return QString();
    return utils::formatearPrecio(*value);
}

QString PatientDetailViewModel::sesionLabel() const
{
    return sesionLabelFor(_settings.duracionSesionMinutos, _settings.precioSesion, _modalidadHabitual);
}

QString PatientDetailViewModel::sesionLabelFor(const std::optional<int> &duracion, const std::optional<double> &precioSesion,
                                               const std::optional<int> &modalidad)
{
    return patient_record_labels::sesionLabel(duracion, precioSesion, modalidad);
}

QString PatientDetailViewModel::iaResumen() const
{
    // Three wordings by count: 0 speaks of the record, 1 gives "su sesión", and 5 gives "sus 5
    // sesiones".
    if (_cantidadSesiones == 0)
        return QStringLiteral("Responde con lo que hay en su ficha y te cita de dónde lo saca.");
    const QString sesiones = _cantidadSesiones == 1 ? QStringLiteral("su sesión")
                                                    : QStringLiteral("sus %1 sesiones").arg(_cantidadSesiones);
    return QStringLiteral("Responde con lo que hay en ") + sesiones + QStringLiteral(" y te cita de dónde lo saca.");
}

QString PatientDetailViewModel::consentimientoLabel() const
{
    const QString base = QStringLiteral("Grabación y notas con Halvora · ");
    // Consent can exist without a date, so there are three endings: pending, accepted, and signed
    // with the day. That day is taken in clinic time, since the same instant can fall on another
    // date elsewhere.
    if (!_consentimientoNotas)
        return base + QStringLiteral("pendiente");
    if (!_consentimientoNotasEn)
        return base + QStringLiteral("aceptado");
    return base + QStringLiteral("firmado el ") + dayMonth(ClinicTime::wall(*_consentimientoNotasEn));
}

QString PatientDetailViewModel::plantillaActual() const
{
    // A template of her own is named by the list that could not be read:
    // the record's own word for it, else only that it is hers.
    if (_plantillasUnread && _settings.plantillaNotaId)
        return _plantillaNombre && !_plantillaNombre->trimmed().isEmpty() ? _plantillaNombre->trimmed()
                                                                          : QStringLiteral("Plantilla propia");
    // Reached when the list has been read, or when the patient uses a plain note style, for which
    // the missing list does not matter.
    return patient_record_labels::plantillaNombre(_plantillas, _settings.plantillaNotaId, _settings.estiloNota);
}

QString PatientDetailViewModel::plantillaDetalle() const
{
    // Its sections too: the failure stands in their place.
    if (_plantillasUnread && _settings.plantillaNotaId)
        return {};
    return patient_record_labels::plantillaSecciones(_plantillas, _settings.plantillaNotaId, _settings.estiloNota);
}

QString PatientDetailViewModel::marcoLabel() const
{
    // The record's own name is used only when all of this holds: the frameworks were never read, a
    // framework id is set, and the name is not blank. Otherwise the label is worked out from the
    // list held.
    if (_marcosUnread && _settings.marcoTerapeuticoId && _marcoNombre && !_marcoNombre->trimmed().isEmpty())
        return _marcoNombre->trimmed();
    return models::etiquetaMarco(_settings.enfoqueTerapeutico, _settings.marcoTerapeuticoId, _marcos);
}

QString PatientDetailViewModel::formatRespuesta(const models::RespuestaFormularioDto &respuesta,
                                                const models::PreguntaAdmision &pregunta)
{
    return patient_record_labels::formatRespuesta(respuesta, pregunta);
}

QString PatientDetailViewModel::admisionRespondidaLabel(const models::RespuestaFormularioDto &respuesta)
{
    return patient_record_labels::admisionRespondidaLabel(respuesta);
}

QString PatientDetailViewModel::preguntasLabel(int count)
{
    return patient_record_labels::preguntasLabel(count);
}

// ---- Agenda ----------------------------------------------------------------------------------------

QDate PatientDetailViewModel::diaDe(const models::ReservationDto &reservation)
{
    return PatientAgenda::diaDe(reservation);
}

QString PatientDetailViewModel::horaDe(const models::ReservationDto &reservation)
{
    return PatientAgenda::horaDe(reservation);
}

QString PatientDetailViewModel::sesionesFijasFrecuencia(models::RecurrenceCadence cadence)
{
    return PatientAgenda::frecuencia(cadence);
}

core::Task<> PatientDetailViewModel::loadAgendaPaciente()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId)
        co_return;
    // The window runs from midnight today to midnight agendaDias days later, both on the clinic's
    // clock and then turned into UTC. Adding calendar days before converting keeps the end at
    // midnight even if the clocks change in between.
    const QDate today = ClinicTime::now().date();
    const QDateTime from =
        ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(today)).toQDateTimeUtc();
    const QDateTime to =
        ClinicTime::instantFromWall(core::CivilDateTime::atMidnight(today.addDays(agendaDias))).toQDateTimeUtc();
    if (busy(agendaKey))
        co_return;
    setBusyFor(agendaKey, true);
    std::optional<QList<models::ReservationDto>> reservations;
    try {
        reservations = co_await booking().getAgenda(from, to);
    } catch (...) {
        reservations.reset();
    }
    if (!alive)
        co_return;
    setBusyFor(agendaKey, false);
    _agendaUnread = !reservations;
    // A failed read leaves the agenda held before untouched but marks it unread, which in turn
    // keeps openSesionesFijas closed.
    if (reservations)
        applyAgenda(*reservations);
    notifyListeners();
}

void PatientDetailViewModel::applyAgenda(QList<models::ReservationDto> reservations)
{
    // The request names dates and no patient, so the patient id is handed over with the
    // reservations, along with the present instant.
    _agenda.apply(reservations, _pacienteId, ClinicTime::nowUtc().toQDateTimeUtc());
}

std::optional<models::ReservationDto> PatientDetailViewModel::reservaDeHoy() const
{
    // Today is the clinic's date, which can differ from that of the computer running the
    // application.
    return _agenda.on(ClinicTime::now().date());
}

std::optional<models::ReservationDto> PatientDetailViewModel::serieActual() const
{
    return _agenda.serie();
}

std::optional<int> PatientDetailViewModel::serieWeekday() const
{
    return _agenda.serieWeekday();
}

std::optional<QString> PatientDetailViewModel::serieHora() const
{
    return _agenda.serieHora();
}

std::optional<QString> PatientDetailViewModel::sesionesFijasTitulo() const
{
    return _agenda.serieTitulo();
}

QString PatientDetailViewModel::sesionesFijasDetalle() const
{
    return _agenda.serieDetalle();
}

core::Task<> PatientDetailViewModel::openSesionesFijas()
{
    const core::AliveToken::Guard alive = aliveGuard();
    if (!_pacienteId || !_services.buildSesionesFijas)
        co_return;
    // A series it could not read is not changed blind.
    if (agendaUnread())
        co_return;
    SesionesFijasRequest request;
    request.pacienteId = *_pacienteId;
    request.pacienteNombre = _nombreCompleto;
    request.weekday = serieWeekday();
    request.hora = serieHora();
    const std::optional<models::ReservationDto> serie = serieActual();
    // An existing series supplies its own cadence and modality. For a new one the cadence is left
    // as the request has it by default, and the patient's usual modality is suggested.
    if (serie) {
        request.cadence = models::codeOf(serie->recurrenceCadence());
        request.modality = models::codeOf(serie->modality());
    } else {
        request.modality = _modalidadHabitual;
    }
    request.duracionMinutos = _settings.duracionSesionMinutos;
    request.titulo = sesionesFijasTitulo();
    QWidget *panel = _services.buildSesionesFijas(request);
    std::optional<QVariant> result;
    // A side panel function supplied with the services takes precedence over the desktop dialog
    // service.
    if (_services.showSidePanel)
        result = co_await _services.showSidePanel(panel);
    else
        result = co_await core::locator().get<DesktopDialogService>().showSidePanel(panel, 520);
    // Closing the panel without a result, or with false, leaves everything as it was. A true
    // result reloads the agenda alone, because the series is read from there and not from the
    // patient record.
    if (alive && result && result->toBool())
        co_await loadAgendaPaciente();
}

#include "moc_patient_detail_viewmodel.cpp"
