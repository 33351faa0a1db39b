#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/civil_date_time.h"
#include "core/form_view_model.h"
#include "models/patients/timeline_item.h"
#include "models/recording/pending_session_upload.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/reservation_dto.h"
#include "models/shared/respuesta_formulario_dto.h"
#include "models/shared/sesion_dto.h"
#include "models/shared/sesion_reciente_dto.h"
#include "models/templates/marcos_terapeuticos_resumen_dto.h"
#include "models/templates/plantillas_nota_resumen_dto.h"
#include "ui/common/tab_navigation.h"
#include "ui/views/patients/patient_detail/patient_agenda.h"
#include "ui/views/patients/patient_detail/patient_settings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class BookingApiService;
class DesktopDialogService;
class FormulariosAdmisionService;
class MarcosTerapeuticosApiService;
class PacientesApiService;
class PendingUploadsSource;
class PlantillasNotaApiService;
class QWidget;
class SesionesApiService;
struct PacienteUpdate;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// The patient record ("/patient-detail-view"), behind both layouts: the
// patient with the sessions, their notes, the general note, the intake answers,
// the therapist's note templates and frameworks and (for the desktop layout)
// the coming agenda; the upload state of sessions still on their way; the
// configuration form and its save; and the record's doors: a recording behind
// the consent gate, a session's note, the general note and the assistant.
class APP_EXPORT PatientDetailViewModel : public core::FormViewModel, public TabNavigation
{
    Q_OBJECT

public:
    static constexpr int agendaDias = 180;
    static inline const QString contentKey = QStringLiteral("content");
    // The sessions' notes, read after the record shows: busy while any is on its way.
    static inline const QString notesKey = QStringLiteral("notes");
    static inline const QString submitKey = QStringLiteral("submit");
    static inline const QString nombreKey = QStringLiteral("nombre");
    static inline const QString apellidoKey = QStringLiteral("apellido");

    // What the fixed-sessions panel is opened with.
    struct SesionesFijasRequest {
        QString pacienteId;
        QString pacienteNombre;
        std::optional<int> weekday;
        std::optional<QString> hora;
        std::optional<int> cadence;
        std::optional<int> modality;
        std::optional<int> duracionMinutos;
        std::optional<QString> titulo;
    };

    // The services the record works with. The dialog service, the booking
    // client and the desktop dialog service are looked up in the locator on
    // each use when not given; `snackbar` defaults to the locator's snackbar
    // service and `sidePanel` builds the fixed-sessions panel.
    struct Services {
        PacientesApiService *pacientes = nullptr;
        PlantillasNotaApiService *plantillas = nullptr;
        MarcosTerapeuticosApiService *marcos = nullptr;
        SesionesApiService *sesiones = nullptr;
        FormulariosAdmisionService *formularios = nullptr;
        PendingUploadsSource *uploads = nullptr;
        core::NavigationService *navigation = nullptr;
        core::DialogService *dialogs = nullptr;
        BookingApiService *booking = nullptr;
        std::function<void(const QString &)> snackbar;
        // Shows the fixed-sessions panel for the given values and yields true
        // when the series changed.
        std::function<core::Task<std::optional<QVariant>>(QWidget *panel)> showSidePanel;
        std::function<QWidget *(const SesionesFijasRequest &)> buildSesionesFijas;
        static Services fromLocator();
    };

    PatientDetailViewModel(std::optional<QString> pacienteId, int seccionInicial, QObject *parent = nullptr);
    PatientDetailViewModel(std::optional<QString> pacienteId, int seccionInicial, Services services,
                           QObject *parent = nullptr);
    ~PatientDetailViewModel() override;

    // ---- State ----------------------------------------------------------------------------
    const std::optional<QString> &pacienteId() const { return _pacienteId; }
    int seccion() const { return _seccion; }
    static QStringList secciones();
    const QString &nombreCompleto() const { return _nombreCompleto; }
    const QString &profileSummary() const { return _profileSummary; }
    // "Hoy · 10:00 · Sesión 12", empty without a last session.
    QString lastSessionLabel() const
    {
        return _lastSessionWhen.isEmpty() ? QString() : _lastSessionWhen + QStringLiteral(" · ") + _lastSessionNumber;
    }
    // The label's two parts, "Hoy · 10:00" and "Sesión 12", for a bar that
    // stacks them where one line is too narrow.
    const QString &lastSessionWhen() const { return _lastSessionWhen; }
    const QString &lastSessionNumber() const { return _lastSessionNumber; }
    const QString &nombre() const { return _nombre; }
    const QString &apellido() const { return _apellido; }
    const QString &telefono() const { return _settings.telefono; }
    const QString &email() const { return _settings.email; }
    const std::optional<int> &duracionSesionMinutos() const { return _settings.duracionSesionMinutos; }
    const std::optional<double> &precioSesion() const { return _settings.precioSesion; }
    bool whatsAppRecordatoriosOptOut() const { return _settings.whatsAppRecordatoriosOptOut; }
    bool tieneCuenta() const { return _tieneCuenta; }
    const std::optional<int> &modalidadHabitual() const { return _modalidadHabitual; }
    bool consentimientoNotas() const { return _consentimientoNotas; }
    const std::optional<QDateTime> &consentimientoNotasEn() const { return _consentimientoNotasEn; }
    int estiloNota() const { return _settings.estiloNota; }
    const std::optional<QString> &plantillaNotaId() const { return _settings.plantillaNotaId; }
    const std::optional<QString> &plantillaNombre() const { return _plantillaNombre; }
    const std::optional<QString> &marcoTerapeuticoId() const { return _settings.marcoTerapeuticoId; }
    const std::optional<int> &enfoqueTerapeutico() const { return _settings.enfoqueTerapeutico; }
    const std::optional<QString> &marcoNombre() const { return _marcoNombre; }
    const models::PlantillasNotaResumenDto &plantillas() const { return _plantillas; }
    const models::MarcosTerapeuticosResumenDto &marcos() const { return _marcos; }
    int cantidadSesiones() const { return _cantidadSesiones; }
    int sesionesPrevias() const { return _sesionesPrevias; }
    const QString &notaGeneral() const { return _notaGeneral; }
    // The line under the configuration form while the model holds an error:
    // "No se pudo guardar. Intentá de nuevo.", or, when the save got no
    // answer, that it is not known whether it was saved.
    QString saveErrorText() const;
    const std::optional<QDate> &enTerapiaDesde() const { return _enTerapiaDesde; }
    const QList<models::SesionRecienteDto> &sesionesRecientes() const { return _sesionesRecientes; }
    const QList<models::TimelineItem> &timeline() const { return _timeline; }
    const QList<models::RespuestaFormularioDto> &respuestasAdmision() const { return _respuestasAdmision; }
    bool admisionExpandida() const { return _admisionExpandida; }
    models::TimelineFiltro timelineFiltro() const { return _timelineFiltro; }
    const QList<models::ReservationDto> &agendaPaciente() const { return _agenda.reservations(); }
    bool agendaCargada() const { return _agenda.loaded(); }
    // The coming appointments could not be read and none were before: the
    // fixed-sessions card says so, with "Reintentar", and offers no change
    // to a series it does not know.
    bool agendaUnread() const { return _agendaUnread && !_agenda.loaded(); }
    static inline const QString agendaKey = QStringLiteral("agenda");
    bool agendaLoading() const { return busy(agendaKey); }
    // The intake answers could not be read and none were before: the intake
    // section says so, with "Reintentar", never that there are none.
    bool admisionUnread() const { return _admisionUnread && _respuestasAdmision.isEmpty(); }
    static inline const QString admisionKey = QStringLiteral("admision");
    bool admisionLoading() const { return busy(admisionKey); }
    core::Task<> retryAdmision();
    // The note templates and the frameworks the configuration names and
    // describes could not be read and none were before: "Plantilla de nota"
    // and "Marco terapéutico" say so, with "Reintentar", and state no name
    // or sections they do not know. The rest of the record stands.
    bool plantillasUnread() const { return _plantillasUnread; }
    bool marcosUnread() const { return _marcosUnread; }
    // What of them could not be read, in words; empty when both were read.
    QString plantillasFailure() const;
    static inline const QString plantillasKey = QStringLiteral("plantillas");
    bool plantillasLoading() const { return busy(plantillasKey); }
    // Reads the templates and the frameworks again, each on its own.
    core::Task<> retryPlantillas();

    // The form's two names.
    std::optional<QString> nombreValue() const { return formValue(nombreKey); }
    void setNombreValue(std::optional<QString> value) { setFormValue(nombreKey, std::move(value)); }
    std::optional<QString> apellidoValue() const { return formValue(apellidoKey); }
    void setApellidoValue(std::optional<QString> value) { setFormValue(apellidoKey, std::move(value)); }

    // ---- Getters --------------------------------------------------------------------------
    bool showBones() const;
    std::optional<models::RespuestaFormularioDto> ultimaRespuestaAdmision() const;
    bool hasRecap() const { return !_sesionesRecientes.isEmpty(); }
    QStringList recapParagraphs() const;
    QStringList ultimosEventos() const;
    QString notasConIaLabel() const;
    QString sesionLabel() const;
    static QString sesionLabelFor(const std::optional<int> &duracion, const std::optional<double> &precio,
                                  const std::optional<int> &modalidad);
    QString iaResumen() const;
    QString consentimientoLabel() const;
    // The template's name and its sections, as the configuration shows them.
    QString plantillaActual() const;
    QString plantillaDetalle() const;
    QString marcoLabel() const;

    // ---- Timeline ------------------------------------------------------------------------
    QList<models::TimelineItem> desktopTimeline() const;
    std::optional<models::TimelineItem> admisionTimelineItem() const;
    static QString timelineFechaLabel(const models::TimelineItem &item);
    static models::TimelineItem sessionItem(const models::SesionDto &sesion, bool hasNote, bool readyForReview);
    static models::TimelineItem pendingSessionItem(const QString &sesionId);
    models::TimelineItem notaGeneralItem() const;
    models::TimelineItem withUploadStatus(const models::TimelineItem &item) const;
    static models::TimelineItem withUpload(const models::TimelineItem &item,
                                           const std::optional<models::PendingSessionUpload> &upload);

    // ---- Agenda ----------------------------------------------------------------------------
    std::optional<models::ReservationDto> reservaDeHoy() const;
    std::optional<models::ReservationDto> serieActual() const;
    std::optional<int> serieWeekday() const;
    std::optional<QString> serieHora() const;
    std::optional<QString> sesionesFijasTitulo() const;
    QString sesionesFijasDetalle() const;
    core::Task<> loadAgendaPaciente();
    core::Task<> openSesionesFijas();
    // The screen tells how the fixed-sessions panel is built (kept when one was given).
    void setSesionesFijasBuilder(std::function<QWidget *(const SesionesFijasRequest &)> build)
    {
        if (!_services.buildSesionesFijas)
            _services.buildSesionesFijas = std::move(build);
    }
    // Tests: the agenda as a read would leave it.
    void applyAgenda(QList<models::ReservationDto> reservations);

    // ---- Operations ------------------------------------------------------------------------
    core::Task<> load();
    core::Task<> refresh();
    // The sessions' notes still on their way (each row says so on its own).
    bool notesLoading() const { return busy(notesKey); }
    // One session's note read again after it could not be read.
    core::Task<> retryNote(QString sesionId);
    // The patient's load busies "content" and records its failure there; a
    // save's failure goes under the model's own key, so a failed save never
    // counts as a failed page nor a failed load as a failed save.
    QString pageLoadKey() const override { return contentKey; }
    // The record was read from the server at least once: its name, consent
    // and settings are known, so its doors (a recording, the assistant, the
    // data form) can open.
    bool recordLoaded() const { return _recordRevision > 0; }
    bool pageContentKnown() const override { return recordLoaded(); }
    // The last load failed and no record was ever read, or the server said
    // the patient is gone (a reload answered 404): the page shows the
    // failure alone, with none of the doors of a record it does not know.
    bool recordUnreadable() const { return failureStandsAlone(); }
    core::Task<> reload() override { return refresh(); }
    // Pull-to-refresh: reloads only while the timeline is shown.
    core::Task<> refreshTimeline();
    // Increases with every record applied (a load or a save), so screens know
    // when to put the record's values into their fields.
    int recordRevision() const { return _recordRevision; }
    void dispose() override;
    void selectSection(int seccion);
    void setTimelineFiltro(models::TimelineFiltro filtro);
    void toggleAdmisionExpandida();
    core::Task<> openTimelineItem(models::TimelineItem item);
    core::Task<> openNotaGeneral();
    core::Task<> startSession();
    core::Task<> askAi();
    void goBack();
    core::Task<> save();
    core::Task<> aplicarPlantilla(std::optional<int> estilo, std::optional<QString> plantillaId, bool aplicar);
    void selectEstilo(int estilo);
    void selectPlantilla(QString plantillaId);
    void selectMarco(std::optional<int> enfoque, std::optional<QString> marcoId);
    core::Task<> openPlantillas();
    core::Task<> loadPlantillas();
    core::Task<> openMarcos();
    core::Task<> loadMarcos();

    // Contact and terms as typed; none of them notifies.
    void setTelefono(const QString &text) { _settings.telefono = text; }
    void setEmail(const QString &text) { _settings.email = text; }
    // The price as typed, in the therapist's notation ("2.500", "1.234,50").
    void setPrecioTexto(const QString &text);
    bool precioInvalido() const { return _settings.precioInvalido; }
    void setWhatsAppRecordatoriosOptOut(bool value);

    // ---- Texts -------------------------------------------------------------------------------
    static QString formatRespuesta(const models::RespuestaFormularioDto &respuesta,
                                   const models::PreguntaAdmision &pregunta);
    static QString admisionRespondidaLabel(const models::RespuestaFormularioDto &respuesta);
    static QString preguntasLabel(int count);
    // A price for reading: whole without decimals, else two; "12.500", "1.234,50".
    static QString precio(double value);
    // A price as its field starts.
    static QString precioTexto(const std::optional<double> &value);
    static QString estiloCodigo(int estilo);
    static QString enfoqueLabel(int enfoque);
    static QString sesionesFijasFrecuencia(models::RecurrenceCadence cadence);
    // A reservation's clinic date and start time.
    static QDate diaDe(const models::ReservationDto &reservation);
    static QString horaDe(const models::ReservationDto &reservation);

    // The "Datos" form holds something the server does not have yet: a name,
    // a contact, a price or a choice changed and not saved.
    bool tieneCambiosSinGuardar() const;

    // The update a save sends for the given names.
    PacienteUpdate updateFor(const QString &nombre, const QString &apellido) const;

protected:
    std::optional<AppTab> currentTab() const override { return AppTab::patients; }
    core::NavigationService &tabNavigationService() const override;

private:
    // What a session's note said, as its row shows it.
    struct NoteState {
        bool hasNote = false;
        bool readyForReview = false;
        bool unread = false;
        bool loading = false;
    };
    // The patient and its sessions: the record. Sets `noteIds` to the
    // sessions whose notes are to be read when the record was read.
    core::Task<> _fetchRecord(std::shared_ptr<std::optional<QStringList>> noteIds);
    // After the record shows: the notes (each row as its note arrives), the
    // templates and frameworks, and the intake answers.
    core::Task<> _fetchParts(QStringList noteIds);
    core::Task<> _readNotes(int generation, QStringList ids);
    core::Task<> _readNote(int generation, QString sesionId, bool retry);
    void _setNoteState(const QString &sesionId, NoteState state);
    models::TimelineItem _withNote(models::TimelineItem item) const;
    void _applyPatient(const models::PacienteListaDto &paciente);
    void _onUploads();
    core::Task<> _persist(QString pacienteId, QString apellido, QString nombre);
    core::Task<> _saveWithName(QString nombre, QString apellido);
    core::DialogService &dialogs() const;
    BookingApiService &booking() const;
    void showSnackbar(const QString &text) const;

    Services _services;
    std::optional<QString> _pacienteId;
    int _seccion = 0;
    int _recordRevision = 0;
    QString _nombreCompleto;
    QString _profileSummary;
    QString _lastSessionWhen;
    QString _lastSessionNumber;
    QString _nombre;
    QString _apellido;
    PatientSettings _settings;
    // The settings as the server has them, since the last load or save.
    PatientSettings _storedSettings;
    bool _tieneCuenta = false;
    std::optional<int> _modalidadHabitual;
    bool _consentimientoNotas = false;
    std::optional<QDateTime> _consentimientoNotasEn;
    std::optional<QString> _plantillaNombre;
    std::optional<QString> _marcoNombre;
    models::PlantillasNotaResumenDto _plantillas;
    models::MarcosTerapeuticosResumenDto _marcos;
    int _cantidadSesiones = 0;
    int _sesionesPrevias = 0;
    QString _notaGeneral;
    std::optional<QDate> _enTerapiaDesde;
    QList<models::SesionRecienteDto> _sesionesRecientes;
    QList<models::TimelineItem> _timeline;
    QHash<QString, NoteState> _notes;
    // Bumped by every read of the record: notes read for an older one leave the rows alone.
    int _notesGeneration = 0;
    QList<models::RespuestaFormularioDto> _respuestasAdmision;
    bool _admisionUnread = false;
    bool _plantillasUnread = false;
    bool _marcosUnread = false;
    bool _plantillasRead = false;
    bool _marcosRead = false;
    bool _agendaUnread = false;
    bool _admisionExpandida = false;
    models::TimelineFiltro _timelineFiltro = models::TimelineFiltro::todo;
    PatientAgenda _agenda;
    QMetaObject::Connection _uploadsConnection;
    std::unique_ptr<PendingUploadsSource> _ownUploads;
};
