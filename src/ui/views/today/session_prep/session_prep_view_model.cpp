/*
 * Turns an optional appointment, and the patient read for it, into the texts of the page before a
 * recording, and runs the page's actions as coroutines. The getters hold no state: they compute
 * from the appointment and the patient, and fall back to the appointment's data while no patient
 * has been read. Loading sets the patient id first and the patient and consent later, so actions
 * test the one they need. Both ways of recording pass the recording gate and then the consent
 * before they navigate. Code that goes on after an await checks an alive guard before touching
 * members, because the page can close meanwhile.
 */
#include "ui/views/today/session_prep/session_prep_view_model.h"
#include "text/spanish_count.h"

#include "audio/wav_file_ops_io.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "models/recording/modo_sesion.h"
#include "models/templates/note_style_catalog.h"
#include "platform/file_picker.h"
#include "platform/native_path.h"
#include "routing/navigator_state_extension.h"
#include "services/patients/pacientes_api_service.h"
#include "services/recording/recording_gate.h"
#include "services/session/api_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "text/initials.h"
#include "text/note_markdown.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/widgets/shell/desktop_section.h"
#include "ui/widgets/templates/plantilla_nota_picker_desktop.h"

#include <QRegularExpression>

#include <exception>
#include <filesystem>

using models::PacienteListaDto;
using models::PlantillaNotaPickerRequest;
using models::PlantillaNotaPickerResult;
using models::PrepRecapSource;
using models::ReservationDto;
using models::SesionRecienteDto;

namespace {

// Stands in for a missing name in the page's texts and in the name handed to the recording page.
const QString kPaciente = QStringLiteral("Paciente");

// The first piece before a single space; "Paciente" for no name.
QString firstPiece(const QString &name)
{
    // Only the part before the first space counts, so "Ana María" gives "Ana", while a name that
    // begins with a space has an empty first piece and gives "Paciente".
    const QString first = name.section(u' ', 0, 0);
    return first.isEmpty() ? kPaciente : first;
}

// Key points that are not blank, trimmed, in order; else the trimmed summary; else nothing.
QStringList pointsOf(const QStringList &hitos, const std::optional<QString> &resumen)
{
    // With the key points "" and " Duerme mejor " the result is just "Duerme mejor" and the
    // summary is not looked at; the summary is used, as a single point, only when every key point
    // is blank.
    QStringList points;
    for (const QString &hito : hitos) {
        const QString trimmed = hito.trimmed();
        if (!trimmed.isEmpty())
            points.append(trimmed);
    }
    if (!points.isEmpty())
        return points;
    const QString summary = resumen.value_or(QString()).trimmed();
    if (!summary.isEmpty())
        points.append(summary);
    return points;
}

// Uses the same rule as the recap itself, so a session that passes here adds at least one point to
// it.
bool hasRecapContent(const SesionRecienteDto &sesion)
{
    return !pointsOf(sesion.hitos(), sesion.resumen()).isEmpty();
}

// Converts to the clinic's wall time before dropping the hour, because the same instant can fall
// on another day in UTC.
QDate clinicDate(const QDateTime &instant)
{
    return ClinicTime::wall(instant).date();
}

} // namespace

// ---- Construction -------------------------------------------------------------------------

SessionPrepViewModel::Services SessionPrepViewModel::Services::fromLocator()
{
    core::ServiceLocator &locator = core::locator();
    // The type to look up is deduced from the field passed in. A service that is not registered
    // leaves a null pointer instead of failing here.
    const auto find = [&locator]<typename T>(T *&slot) {
        slot = locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
    };
    Services s;
    find(s.navigation);
    find(s.dialogs);
    find(s.pacientes);
    find(s.desktopDialogs);
    find(s.routes);
    find(s.plantillas);
    find(s.marcos);
    find(s.filePicker);
    return s;
}

SessionPrepViewModel::SessionPrepViewModel(std::optional<ReservationDto> reservation, QObject *parent)
    : SessionPrepViewModel(std::move(reservation), Services::fromLocator(), parent)
{
}

SessionPrepViewModel::SessionPrepViewModel(std::optional<ReservationDto> reservation, Services services,
                                           QObject *parent)
    : core::BaseViewModel(parent), _s(std::move(services)), _reservation(std::move(reservation))
{
    // Fills in the desktop picker only when the caller gave none, so chooseNoteStyle can call the
    // function without testing it. The lambda captures the dialog service pointer and not this
    // object, so it does not depend on the view model's lifetime.
    if (!_s.pickNoteStyle) {
        DesktopDialogService *dialogs = _s.desktopDialogs;
        _s.pickNoteStyle = [dialogs](PlantillaNotaPickerRequest request) {
            return showPlantillaNotaPickerDesktop(std::move(request), dialogs);
        };
    }
}

SessionPrepViewModel::~SessionPrepViewModel()
{
    // Runs in the destructor's body, while the fields of this class still exist; they are
    // destroyed only after it.
    dispose();
}

// ---- Getters --------------------------------------------------------------------------------

QString SessionPrepViewModel::initialsOf(const QString &name)
{
    return ui::initialsOf(name);
}

// Reads the appointment alone, so the result does not change when the patient arrives;
// displayFirstName prefers the patient's record.
QString SessionPrepViewModel::patientFirstName() const
{
    return firstPiece(_reservation ? _reservation->ownerName().value_or(QString()) : QString());
}

QString SessionPrepViewModel::patientInitials() const
{
    const QString name = _reservation ? _reservation->ownerName().value_or(QString()) : QString();
    // An empty name is replaced before the initials are taken, so they come from "Paciente" and
    // not from an empty text.
    return initialsOf(name.isEmpty() ? kPaciente : name);
}

QString SessionPrepViewModel::sessionLabel() const
{
    if (!_reservation)
        return QStringLiteral("Hoy · sesión");
    // The two helpers are fed differently: the long date gets the clinic's wall time, the clock
    // time gets the instant as the appointment holds it.
    const QDateTime &start = _reservation->startDate();
    return date_labels::longDate(ClinicTime::wall(start)) + QStringLiteral(" · ") + date_labels::clockTime(start);
}

// The patient's full name wins when it is not blank, then the name on the appointment, then
// "Paciente"; the result is never empty.
QString SessionPrepViewModel::displayName() const
{
    if (_patient) {
        const QString full = _patient->nombreCompleto().trimmed();
        if (!full.isEmpty())
            return full;
    }
    const QString fromAppointment = _reservation ? _reservation->ownerName().value_or(QString()) : QString();
    return fromAppointment.isEmpty() ? kPaciente : fromAppointment;
}

QString SessionPrepViewModel::displayFirstName() const
{
    if (_patient) {
        // Splits at any run of white space, unlike firstPiece, which knows single spaces only. The
        // trim before it matters: a leading blank would make the first piece empty and discard a
        // usable name.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QString first = _patient->nombre().trimmed().section(blanks, 0, 0);
        if (!first.isEmpty())
            return first;
    }
    return firstPiece(displayName());
}

QString SessionPrepViewModel::displayInitials() const
{
    return initialsOf(displayName());
}

QString SessionPrepViewModel::desktopTitle() const
{
    return QStringLiteral("Antes de la sesión con ") + displayFirstName();
}

QString SessionPrepViewModel::desktopEyebrow() const
{
    // Each part appears only when its source is there: an appointment without a patient gives day
    // and time, a patient whose next session is number 8 adds "Sesión 8", and with neither the
    // line is empty.
    QStringList pieces;
    if (_reservation) {
        const QDateTime &start = _reservation->startDate();
        pieces << date_labels::todayOrShortDate(start) << date_labels::clockTime(start);
    }
    if (_patient)
        pieces << QStringLiteral("Sesión ") + QString::number(_patient->proximaSesionNumero());
    return pieces.join(QStringLiteral(" · "));
}

QString SessionPrepViewModel::backLabelFor(const QStringList &stack)
{
    if (stack.size() < 2)
        return QStringLiteral("Volver");
    // The top of the stack is its last entry, so the page below is at size minus two. With three
    // routes that is index 1; with fewer than two there is nothing below.
    const QString below = stack.at(stack.size() - 2);
    for (const DesktopSection &section : DesktopSection::values())
        if (section.rootRoute() == below)
            return section.label();
    return QStringLiteral("Volver");
}

QString SessionPrepViewModel::backLabel() const
{
    // Without the route service an empty stack is passed, which gives "Volver".
    return backLabelFor(_s.routes ? _s.routes->stack() : QStringList());
}

QString SessionPrepViewModel::patientMeta() const
{
    if (!_patient)
        return QStringLiteral("Turno de la agenda");
    QStringList pieces;
    if (const std::optional<QDate> &since = _patient->enTerapiaDesde(); since && since->isValid()) {
        QString piece = QStringLiteral("en terapia desde ") + date_labels::monthName(*since);
        // The year is written only when it differs from the clinic's current year, also taken from
        // the clinic's clock so that it turns over with the clinic's calendar.
        if (since->year() != ClinicTime::now().date().year())
            piece += QStringLiteral(" de ") + QString::number(since->year());
        pieces.append(piece);
    }
    const int count = _patient->cantidadSesiones();
    if (count == 0)
        pieces.append(QStringLiteral("primera sesión"));
    else
        pieces.append(spanish_count::sesiones(count));
    // The pieces are written in lower case because any of them can come first or second; only the
    // first letter of the joined line is raised. A patient with no start date and no sessions
    // gives "Primera sesión".
    QString line = pieces.join(QStringLiteral(" · "));
    if (!line.isEmpty())
        line[0] = line.at(0).toUpper();
    return line;
}

QList<SesionRecienteDto> SessionPrepViewModel::_recapSessions() const
{
    QList<SesionRecienteDto> chosen;
    if (!_patient)
        return chosen;
    for (const SesionRecienteDto &sesion : _patient->sesionesRecientes()) {
        // The limit counts chosen sessions, not inspected ones. If the first of four recent
        // sessions has no content and the others do, the second and third are taken, in the order
        // the patient lists them.
        if (chosen.size() == 2)
            break;
        if (hasRecapContent(sesion))
            chosen.append(sesion);
    }
    return chosen;
}

QStringList SessionPrepViewModel::recapPoints() const
{
    if (!_patient)
        return {};
    // Sessions with content win. Only when there are none do the patient's own last-session fields
    // supply the points, through the same filter, so the two sources are not mixed and nothing is
    // repeated.
    const QList<SesionRecienteDto> sessions = _recapSessions();
    if (sessions.isEmpty())
        return pointsOf(_patient->hitosUltimaSesion(), _patient->resumenUltimaSesion());
    QStringList points;
    for (const SesionRecienteDto &sesion : sessions)
        points += pointsOf(sesion.hitos(), sesion.resumen());
    return points;
}

QString SessionPrepViewModel::recapHeading() const
{
    // The count is at most 2, so the plural always reads "últimas 2 sesiones". Zero also takes the
    // singular, which fits the fallback to the patient's last-session fields.
    const qsizetype count = _recapSessions().size();
    if (count > 1)
        return QStringLiteral("Repaso de las últimas ") + QString::number(count) + QStringLiteral(" sesiones");
    return QStringLiteral("Repaso de la última sesión");
}

QList<PrepRecapSource> SessionPrepViewModel::recapLinks() const
{
    // Links follow the same choice of source as recapPoints, so they point to the sessions whose
    // points are shown.
    QList<PrepRecapSource> links;
    const QList<SesionRecienteDto> sessions = _recapSessions();
    for (const SesionRecienteDto &sesion : sessions)
        links.append({sesion.id(), QStringLiteral("Sesión ") + QString::number(sesion.numero()) + QStringLiteral(" · ")
                                       + date_labels::dayMonth(clinicDate(sesion.cuando()))});
    // Past this test there is a patient but no recent session with content, so the one possible
    // link comes from the last-session fields.
    if (!sessions.isEmpty() || !_patient)
        return links;
    const QString lastId = _patient->ultimaSesionId().value_or(QString()).trimmed();
    // A link needs both a session to open and a recap it is the source of; with either missing the
    // list stays empty.
    if (lastId.isEmpty() || recapPoints().isEmpty())
        return links;
    // Number and date are independent: number 5 without a valid date gives "Sesión 5", and a date
    // without a number is appended to "Última sesión".
    QString label = _patient->ultimaSesionNumero()
                        ? QStringLiteral("Sesión ") + QString::number(*_patient->ultimaSesionNumero())
                        : QStringLiteral("Última sesión");
    if (const std::optional<QDateTime> &when = _patient->ultimaSesionEn(); when && when->isValid())
        label += QStringLiteral(" · ") + date_labels::dayMonth(clinicDate(*when));
    links.append({lastId, label});
    return links;
}

QString SessionPrepViewModel::noRecapMessage() const
{
    if (_patient && _patient->cantidadSesiones() != 0)
        return QStringLiteral("Las sesiones anteriores todavía no tienen resumen.");
    return QStringLiteral("Es la primera sesión con ") + displayFirstName()
           + QStringLiteral(": todavía no hay sesiones para repasar.");
}

QString SessionPrepViewModel::generalNote() const
{
    // The markdown is flattened for display only; openGeneralNote hands over the stored text
    // unflattened, so its formatting is not lost.
    return ui::markdownPlano(_patient ? _patient->notaGeneral().value_or(QString()) : QString());
}

QString SessionPrepViewModel::noteTemplateName() const
{
    if (!_patient)
        return models::NoteStyleCatalog::estiloNombre(models::NoteStyleCatalog::kSoap);
    // A named template of the patient's takes precedence over the built-in style, whose name is
    // used when the template name is missing or blank.
    const QString own = _patient->plantillaNombre().value_or(QString()).trimmed();
    if (!own.isEmpty())
        return own;
    return models::NoteStyleCatalog::estiloNombre(int(_patient->estiloNota()));
}

QStringList SessionPrepViewModel::noteTemplateLetters() const
{
    // Derived from the displayed name, so the letters and the name cannot disagree.
    return models::plantillaSiglas(noteTemplateName());
}

QString SessionPrepViewModel::noteFrameworkLabel() const
{
    std::optional<QString> name;
    if (_patient) {
        const QString own = _patient->marcoNombre().value_or(QString()).trimmed();
        if (!own.isEmpty())
            name = own;
        else if (_patient->enfoqueTerapeutico())
            name = models::NoteStyleCatalog::enfoqueEtiqueta(int(*_patient->enfoqueTerapeutico()))
                       .value_or(QStringLiteral("Usar el de mi perfil"));
    }
    // The name is set only inside the patient branch above, so once this test is passed _patient
    // holds a value and can be read below.
    if (!name)
        return QStringLiteral("Marco de tu perfil");
    // The owner is added only when the patient has a framework id or an approach of their own; a
    // bare framework name without either is shown without "de" and the name.
    if (_patient->marcoTerapeuticoId() || _patient->enfoqueTerapeutico())
        return QStringLiteral("Marco ") + *name + QStringLiteral(" · de ") + displayFirstName();
    return QStringLiteral("Marco ") + *name;
}

QString SessionPrepViewModel::consentLabel() const
{
    if (!_hasConsent)
        return QStringLiteral("Consentimiento pendiente: pedí autorización al iniciar.");
    QString label = QStringLiteral("Consentimiento de grabación y Halvora vigente");
    // The signing date comes from the patient as last read. _ensureConsent raises only the flag,
    // so a consent recorded on this page shows without a date until a later read brings one.
    if (_patient && _patient->consentimientoNotasEn() && _patient->consentimientoNotasEn()->isValid())
        label += QStringLiteral(" · firmado el ") + date_labels::dayMonth(clinicDate(*_patient->consentimientoNotasEn()));
    return label;
}

QString SessionPrepViewModel::_recordingPatientName() const
{
    // Takes the name from the appointment and not from the patient's record, so it is the same
    // whether or not the patient could be read.
    const QString name = _reservation ? _reservation->ownerName().value_or(QString()) : QString();
    return name.isEmpty() ? kPaciente : name;
}

// ---- Loading --------------------------------------------------------------------------------

core::Task<> SessionPrepViewModel::load()
{
    // Runs under the content key, which is also the page's load key, and reload() comes through
    // here too.
    co_await runBusy(contentKey(), _fetch());
}

core::Task<> SessionPrepViewModel::_fetch()
{
    // Taken before the first await, since it has to tell afterwards whether this object still
    // exists.
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = _reservation ? _reservation->pacienteId().value_or(QString()).trimmed() : QString();
    // An appointment without a patient is not an error: the load ends normally with no id and no
    // consent. A blank id counts as none.
    if (id.isEmpty()) {
        _patientId.reset();
        _hasConsent = false;
        notifyListeners();
        co_return;
    }
    // Set before the read and kept if it fails, so opening the record, asking the assistant and
    // recording the consent still work. chooseNoteStyle also needs the patient itself.
    _patientId = id;
    std::optional<PacienteListaDto> read;
    // The failure is held instead of thrown at once so that the alive check comes first: a closed
    // page ends quietly, an open one notifies and then rethrows.
    std::exception_ptr failure;
    try {
        if (!_s.pacientes)
            throw std::runtime_error("no patients client");
        read = co_await _s.pacientes->get(id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (read) {
        applyPatient(*read);
        co_return;
    }
    // A patient that cannot be read leaves the appointment's data on screen,
    // and what an earlier read brought; the failure is the page's to show
    // (the consent, the recap and the note style are not known).
    notifyListeners();
    std::rethrow_exception(failure);
}

void SessionPrepViewModel::applyPatient(PacienteListaDto patient)
{
    // Must come before the move on the next line, which leaves the parameter without dependable
    // content.
    _hasConsent = patient.consentimientoNotas();
    _patient = std::move(patient);
    notifyListeners();
}

core::Task<> SessionPrepViewModel::_reloadPatient()
{
    // A quiet refresh: it sets no busy state and reports no failure, because it follows an action
    // that is already done and the data on screen is still usable.
    if (!_patientId || !_s.pacientes)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const QString id = *_patientId;
    try {
        const PacienteListaDto read = co_await _s.pacientes->get(id);
        if (!alive)
            co_return;
        applyPatient(read);
    } catch (...) {
        // The previous data stays.
    }
}

// ---- Consent and recording ------------------------------------------------------------------

core::Task<bool> SessionPrepViewModel::_ensureConsent()
{
    // True means the recording may go on: the consent was already known, or it was confirmed now
    // and, when there is a patient, also stored on the server.
    if (_hasConsent)
        co_return true;
    const core::AliveToken::Guard alive = aliveGuard();
    core::DialogRequest request;
    request.title = QStringLiteral("Consentimiento pendiente");
    request.description = QStringLiteral(
        "Este paciente no dio consentimiento en el formulario de admisión (o fue agregado sin uno). Pedile "
        "autorización al inicio de la sesión para registrar el consentimiento en Halvora.");
    request.barrierDismissible = false;
    // With nobody to ask, the answer is no.
    if (!_s.dialogs)
        co_return false;
    const std::optional<core::DialogResponse> response =
        co_await askOnPage(*_s.dialogs, int(DialogType::consentWarning), request);
    // A dialog closed without a response counts the same as a refusal, and leaves no error
    // message.
    if (!alive || !response || !response->confirmed)
        co_return false;
    // There is no record to store the consent on, so it is kept in this object only; the next load
    // without a patient clears it again.
    if (!_patientId) {
        _hasConsent = true;
        notifyListeners();
        co_return true;
    }
    const QString id = *_patientId;
    // Becomes true only after the server call returns. A confirmation that could not be stored
    // does not let the recording start; it leaves an error message instead.
    bool recorded = false;
    try {
        if (!_s.pacientes)
            throw std::runtime_error("no patients client");
        co_await _s.pacientes->registrarConsentimientoNotas(id);
        recorded = true;
    } catch (...) {
        recorded = false;
    }
    if (!alive)
        co_return false;
    if (recorded)
        _hasConsent = true;
    else
        _errorMessage = QStringLiteral("No se pudo registrar el consentimiento.");
    notifyListeners();
    co_return recorded;
}

core::Task<> SessionPrepViewModel::startSession()
{
    // Asked before the consent, so the therapist is not shown the consent dialog for a recording
    // that could not start anyway.
    if (!RecordingGate(*_s.navigation).mayStart())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const bool allowed = co_await _ensureConsent();
    if (!alive || !allowed)
        co_return;
    NavigatorStateExtension navigation(*_s.navigation);
    // Name and appointment are copied into this coroutine's frame, so they stay valid while the
    // recording page is awaited even if this view model goes away.
    const std::optional<QString> nombre = _recordingPatientName();
    const std::optional<ReservationDto> reservation = _reservation;
    co_await navigation.navigateToSessionRecordingView(models::ModoSesion::microfono, nombre, reservation);
}

core::Task<> SessionPrepViewModel::startFromFile()
{
    if (!RecordingGate(*_s.navigation).mayStart())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    const bool allowed = co_await _ensureConsent();
    if (!alive || !allowed)
        co_return;
    // A message from an earlier attempt is dropped only once the consent is settled; a consent
    // that could not be stored returned above and keeps its message.
    _errorMessage.reset();
    // Every way out below with the page still open has to clear this flag: cancel, success, a bad
    // file and other errors each do so.
    setBusy(true);
    notifyListeners();
    try {
        std::optional<QString> path;
        if (_s.filePicker) {
            const QString title = QStringLiteral("Audio WAV");
            const QStringList extensions{QStringLiteral("wav")};
            path = co_await _s.filePicker->pickPath(title, extensions);
        }
        // The desktop's file dialog lets everything else run meanwhile: the
        // page may have closed before the therapist chose.
        if (!alive)
            co_return;
        // Cancelling the file dialog is a normal end, with no message and no navigation.
        if (!path || path->isEmpty()) {
            setBusy(false);
            co_return;
        }
        const QString wavPath = *path;
        // The parsed result is discarded; the call is made so that a file in the wrong format
        // throws here and is reported on this page, before the recording page opens. That page
        // receives the path.
        parseFile(nativePath(wavPath));
        NavigatorStateExtension navigation(*_s.navigation);
        const std::optional<QString> nombre = _recordingPatientName();
        const std::optional<ReservationDto> reservation = _reservation;
        const std::optional<QString> noPacienteId;
        const std::optional<QString> chosen = wavPath;
        // Read after the file was chosen, so a change of the option while the dialog was open
        // still counts.
        const bool procesar = _procesarInmediato;
        co_await navigation.navigateToSessionRecordingView(models::ModoSesion::archivo, nombre, reservation,
                                                           noPacienteId, chosen, procesar);
        if (alive)
            setBusy(false);
    } catch (const WavFormatException &error) {
        if (!alive)
            co_return;
        _errorMessage = QString::fromStdString(error.message());
        setBusy(false);
        notifyListeners();
    } catch (...) {
        // Other failures get no text here: the busy flag is released and the exception goes on to
        // the caller.
        if (alive)
            setBusy(false);
        throw;
    }
}

void SessionPrepViewModel::setProcesarInmediato(bool value)
{
    _procesarInmediato = value;
    notifyListeners();
}

// ---- Note style -----------------------------------------------------------------------------

PlantillaNotaPickerRequest SessionPrepViewModel::pickerRequest(models::PlantillasNotaResumenDto plantillas,
                                                               models::MarcosTerapeuticosResumenDto marcos) const
{
    // Without a patient the request goes back with its default values and the lists passed in are
    // not used.
    PlantillaNotaPickerRequest request;
    if (!_patient)
        return request;
    const PacienteListaDto &p = *_patient;
    request.plantillas = std::move(plantillas);
    // The current choice and the patient's saved choice start out equal, for the style as for the
    // template, so the picker opens on what the patient has now.
    request.estiloActual = int(p.estiloNota());
    request.estiloPaciente = int(p.estiloNota());
    request.plantillaIdActual = p.plantillaNotaId();
    request.plantillaIdPaciente = p.plantillaNotaId();
    request.nombrePaciente = displayName();
    request.numeroSesion = p.proximaSesionNumero();
    request.siempreInicial = false;
    request.marcos = std::move(marcos);
    // A framework id takes precedence over an approach. For a patient with both, the current side
    // gets only the id, while the patient's side further down gets both.
    if (!p.marcoTerapeuticoId() && p.enfoqueTerapeutico())
        request.enfoqueActual = int(*p.enfoqueTerapeutico());
    request.marcoIdActual = p.marcoTerapeuticoId();
    request.marcoIdPaciente = p.marcoTerapeuticoId();
    if (p.enfoqueTerapeutico())
        request.enfoquePaciente = int(*p.enfoqueTerapeutico());
    request.modo = models::PlantillaNotaPickerModo::generar;
    request.mostrarAlcance = false;
    return request;
}

PacienteUpdate SessionPrepViewModel::updateFor(const PlantillaNotaPickerResult &choice)
{
    PacienteUpdate update;
    // Template and style exclude each other. A chosen template is sent alone and the clear flag
    // stays off; a chosen style also clears the template, since otherwise the old template's name
    // would still win in noteTemplateName.
    if (choice.plantillaNotaId) {
        update.plantillaNotaId = choice.plantillaNotaId;
        update.limpiarPlantilla = false;
    } else {
        update.estiloNota = choice.estiloNota;
        update.limpiarPlantilla = true;
    }
    if (choice.marcoTerapeuticoId) {
        update.marcoTerapeuticoId = choice.marcoTerapeuticoId;
        update.limpiarEnfoque = false;
    } else {
        update.enfoqueTerapeutico = choice.enfoqueTerapeutico;
        // Clears only when neither a framework nor an approach was chosen. A framework id gives
        // false, an approach is sent with false, and nothing chosen gives true.
        update.limpiarEnfoque = !choice.enfoqueTerapeutico;
    }
    return update;
}

core::Task<> SessionPrepViewModel::chooseNoteStyle()
{
    // The busy test keeps a second tap from starting another round while the lists load or a save
    // is under way.
    if (!_patientId || !_patient || busy(noteStyleKey()))
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    setBusyFor(noteStyleKey(), true);
    std::optional<PlantillaNotaPickerResult> choice;
    bool failed = false;
    try {
        if (!_s.plantillas || !_s.marcos)
            throw std::runtime_error("no template clients");
        // Both lists are asked for at once.
        core::Task<models::PlantillasNotaResumenDto> plantillasTask = _s.plantillas->list();
        core::Task<models::MarcosTerapeuticosResumenDto> marcosTask = _s.marcos->list();
        const models::PlantillasNotaResumenDto plantillas = co_await std::move(plantillasTask);
        const models::MarcosTerapeuticosResumenDto marcos = co_await std::move(marcosTask);
        if (!alive)
            co_return;
        // The page is not busy while the therapist chooses in the picker; _saveNoteStyle sets the
        // key again if there is something to save.
        setBusyFor(noteStyleKey(), false);
        const PlantillaNotaPickerRequest request = pickerRequest(plantillas, marcos);
        // A local copy keeps the function object alive for the whole await. A picker written as a
        // coroutine lambda reads its captures from that object, which could otherwise go away with
        // the view model.
        const NoteStylePicker picker = _s.pickNoteStyle;
        choice = co_await picker(request);
    } catch (...) {
        failed = true;
    }
    if (!alive)
        co_return;
    if (failed) {
        // No save has been sent at this point, so there is no save failure to pass and null goes
        // in its place. Failing to load the lists and failing to show the picker give the same
        // message.
        _errorMessage = noteStyleFailedText(nullptr);
        setBusyFor(noteStyleKey(), false);
        notifyListeners();
        co_return;
    }
    // Closing the picker without choosing saves nothing and leaves any earlier error message as it
    // was.
    if (!choice) {
        setBusyFor(noteStyleKey(), false);
        notifyListeners();
        co_return;
    }
    // A request to manage templates or frameworks is not a choice: nothing is saved, and templates
    // go first if both are set. The patient is read again on return, because what was edited there
    // may be what this patient uses.
    if (choice->gestionarPlantillas || choice->gestionarMarcos) {
        setBusyFor(noteStyleKey(), false);
        notifyListeners();
        NavigatorStateExtension navigation(*_s.navigation);
        if (choice->gestionarPlantillas)
            co_await navigation.navigateToPlantillasNotaView();
        else
            co_await navigation.navigateToMarcosTerapeuticosView();
        if (alive)
            co_await _reloadPatient();
        co_return;
    }
    const PlantillaNotaPickerResult chosen = *choice;
    co_await _saveNoteStyle(chosen);
}

QString SessionPrepViewModel::noteStyleFailedText(const std::exception_ptr &failure)
{
    return ApiService::changeFailureText(failure, QStringLiteral("No se pudo cambiar cómo se escribe la nota."),
                                         QStringLiteral("se cambió cómo se escribe la nota"),
                                         QStringLiteral("Si no se ve lo que elegiste, elegilo de nuevo."));
}

core::Task<> SessionPrepViewModel::_saveNoteStyle(PlantillaNotaPickerResult choice)
{
    const core::AliveToken::Guard alive = aliveGuard();
    setBusyFor(noteStyleKey(), true);
    // Needs a patient id; chooseNoteStyle, the only caller, has tested it before the picker
    // opened.
    const QString id = *_patientId;
    const PacienteUpdate update = updateFor(choice);
    std::optional<PacienteListaDto> saved;
    // Kept for use after the handler, since C++ does not allow co_await inside a catch block and
    // the reload below has to be awaited.
    std::exception_ptr failure;
    try {
        if (!_s.pacientes)
            throw std::runtime_error("no patients client");
        saved = co_await _s.pacientes->update(id, update);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure && ApiService::isUnknownOutcome(failure)) {
        // No answer: the page shows the patient as the server keeps it now.
        co_await _reloadPatient();
        // The reload is another await, so the page may have closed during it and the check is
        // needed again.
        if (!alive)
            co_return;
    }
    // After an unknown outcome this is still empty even if the reload brought the new choice, so
    // the message is shown along with the patient as just read.
    if (saved) {
        // Replaces the patient alone; the consent flag is left as it is, unlike in applyPatient.
        _patient = saved;
        _errorMessage.reset();
    } else {
        _errorMessage = noteStyleFailedText(failure);
    }
    setBusyFor(noteStyleKey(), false);
    notifyListeners();
}

// ---- Navigation -----------------------------------------------------------------------------

core::Task<> SessionPrepViewModel::openGeneralNote()
{
    // Needs only the id. If the patient has not been read, the note page is opened with an empty
    // note.
    if (!_patientId)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    NavigatorStateExtension navigation(*_s.navigation);
    const QString id = *_patientId;
    const QString nombre = displayFirstName();
    const QString nota = _patient ? _patient->notaGeneral().value_or(QString()) : QString();
    const QVariant result = co_await navigation.navigateToNotaGeneralView(id, nombre, nota);
    // The patient is read again only when the note page returns a true result; otherwise the text
    // shown here is kept.
    if (alive && result.toBool())
        co_await _reloadPatient();
}

core::Task<> SessionPrepViewModel::openPatient()
{
    if (!_patientId)
        co_return;
    NavigatorStateExtension navigation(*_s.navigation);
    // The id is enough, so the record can be opened even when reading the patient failed.
    const std::optional<QString> id = _patientId;
    co_await navigation.navigateToPatientDetailView(id);
}

core::Task<> SessionPrepViewModel::askAboutPatient()
{
    NavigatorStateExtension navigation(*_s.navigation);
    // No test for a patient here: without one the assistant is opened with no id.
    const std::optional<QString> id = _patientId;
    co_await navigation.navigateToAskAiView(id);
}

core::Task<> SessionPrepViewModel::openRecapSource(PrepRecapSource source)
{
    NavigatorStateExtension navigation(*_s.navigation);
    const std::optional<QString> sesionId = source.sesionId;
    co_await navigation.navigateToSessionNoteView(sesionId);
}

bool SessionPrepViewModel::canGoBack() const
{
    // Without a navigation service the answer is no, and goBack then does nothing.
    return _s.navigation && _s.navigation->canGoBack();
}

void SessionPrepViewModel::goBack()
{
    if (!_s.navigation)
        return;
    // Opened as the first page (the compact top bar still offers "Volver"): home.
    if (canGoBack())
        _s.navigation->backFrom(this);
    else
        _s.navigation->clearStackAndShow(QStringLiteral("/today-view"));
}

#include "moc_session_prep_view_model.cpp"
