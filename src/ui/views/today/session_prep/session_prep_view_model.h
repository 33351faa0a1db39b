#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/reservation_dto.h"
#include "models/templates/plantilla_nota_picker_request.h"
#include "models/today/prep_recap_source.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

class CurrentRouteService;
class DesktopDialogService;
class FilePicker;
class MarcosTerapeuticosApiService;
class PacientesApiService;
struct PacienteUpdate;
class PlantillasNotaApiService;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

// The page between choosing an appointment and recording it
// ("/session-prep-view"): the patient, a recap of the last sessions, how the
// note will be written, the general note and the consent to record. It starts
// the recording (asking for the consent first when it is missing), tests the
// pipeline with a WAV file, changes the note's template and framework on the
// patient and opens the general note, the record and the assistant.
// Every date is the clinic's.
class APP_EXPORT SessionPrepViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    using NoteStylePicker = std::function<core::Task<std::optional<models::PlantillaNotaPickerResult>>(
        models::PlantillaNotaPickerRequest)>;

    // The services it uses; the locator's by default.
    struct Services {
        core::NavigationService *navigation = nullptr;
        core::DialogService *dialogs = nullptr;
        PacientesApiService *pacientes = nullptr;
        DesktopDialogService *desktopDialogs = nullptr;
        CurrentRouteService *routes = nullptr;
        PlantillasNotaApiService *plantillas = nullptr;
        MarcosTerapeuticosApiService *marcos = nullptr;
        FilePicker *filePicker = nullptr;
        // Shows the template-and-framework picker; the desktop dialog when unset.
        NoteStylePicker pickNoteStyle;

        static Services fromLocator();
    };

    static QString contentKey() { return QStringLiteral("content"); }
    static QString noteStyleKey() { return QStringLiteral("note-style"); }

    explicit SessionPrepViewModel(std::optional<models::ReservationDto> reservation, QObject *parent = nullptr);
    SessionPrepViewModel(std::optional<models::ReservationDto> reservation, Services services,
                         QObject *parent = nullptr);
    ~SessionPrepViewModel() override;

    // ---- State -------------------------------------------------------------------
    const std::optional<models::ReservationDto> &reservation() const { return _reservation; }
    const std::optional<QString> &patientId() const { return _patientId; }
    const std::optional<models::PacienteListaDto> &patient() const { return _patient; }
    bool hasConsent() const { return _hasConsent; }
    bool procesarInmediato() const { return _procesarInmediato; }
    const std::optional<QString> &errorMessage() const { return _errorMessage; }
    // What a failed change of the note style says: the plain failure, or,
    // when the save got no answer, that it is not known whether it changed.
    static QString noteStyleFailedText(const std::exception_ptr &failure);

    // ---- Getters (computed on each read) -------------------------------------------
    QString patientFirstName() const;
    QString patientInitials() const;
    QString sessionLabel() const;
    QString displayName() const;
    QString displayFirstName() const;
    QString displayInitials() const;
    QString desktopTitle() const;
    QString desktopEyebrow() const;
    QString backLabel() const;
    QString patientMeta() const;
    QStringList recapPoints() const;
    QString recapHeading() const;
    QList<models::PrepRecapSource> recapLinks() const;
    bool hasRecap() const { return !recapPoints().isEmpty(); }
    QString noRecapMessage() const;
    QString generalNote() const;
    QString noteTemplateName() const;
    QStringList noteTemplateLetters() const;
    QString noteFrameworkLabel() const;
    QString consentLabel() const;

    // ---- Operations ----------------------------------------------------------------
    core::Task<> load();
    QString pageLoadKey() const override { return contentKey(); }
    core::Task<> reload() override { return load(); }
    core::Task<> startSession();
    core::Task<> startFromFile();
    void setProcesarInmediato(bool value);
    core::Task<> chooseNoteStyle();
    core::Task<> openGeneralNote();
    core::Task<> openPatient();
    core::Task<> askAboutPatient();
    core::Task<> openRecapSource(models::PrepRecapSource source);
    // Back to the page below; to the home page when there is none.
    void goBack();
    bool canGoBack() const;

    // What a read of the patient brings: the patient and its consent.
    void applyPatient(models::PacienteListaDto patient);

    // ---- Rules on explicit values (also for tests) ---------------------------------
    // Single spaces only: the first character of the first two pieces.
    static QString initialsOf(const QString &name);
    // The section label of the page below the top, "Volver" otherwise.
    static QString backLabelFor(const QStringList &stack);
    // What a choice in the picker saves on the patient.
    static PacienteUpdate updateFor(const models::PlantillaNotaPickerResult &choice);
    // The picker's opening state for this patient.
    models::PlantillaNotaPickerRequest pickerRequest(models::PlantillasNotaResumenDto plantillas,
                                                     models::MarcosTerapeuticosResumenDto marcos) const;

private:
    core::Task<> _fetch();
    core::Task<bool> _ensureConsent();
    core::Task<> _reloadPatient();
    core::Task<> _saveNoteStyle(models::PlantillaNotaPickerResult choice);
    // The sessions the recap is made of: those with a summary or a key point, at most two.
    QList<models::SesionRecienteDto> _recapSessions() const;
    QString _recordingPatientName() const;

    Services _s;
    std::optional<models::ReservationDto> _reservation;
    std::optional<QString> _patientId;
    std::optional<models::PacienteListaDto> _patient;
    bool _hasConsent = false;
    bool _procesarInmediato = false;
    std::optional<QString> _errorMessage;
};
