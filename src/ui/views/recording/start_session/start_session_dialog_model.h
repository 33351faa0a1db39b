#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/scheduler.h"
#include "models/recording/start_session_result.h"
#include "models/shared/paciente_lista_dto.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class PacientesApiService;

namespace core {
class DialogService;
}

// The patient picker of a manual session start: searches the patients as the
// therapist types (one load per 300 ms pause, only the newest answer counts),
// offers to create a patient when the search finds nobody, and settles the
// consent to record before answering.
class APP_EXPORT StartSessionDialogModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr qint64 kDebounceMs = 300;
    using Answer = std::function<void(const models::StartSessionResult &)>;

    // The locator's patients client, dialog service and scheduler.
    explicit StartSessionDialogModel(Answer answer, QObject *parent = nullptr);
    StartSessionDialogModel(Answer answer, PacientesApiService &pacientes, core::DialogService &dialogs,
                            core::Scheduler &scheduler, QObject *parent = nullptr);
    ~StartSessionDialogModel() override;

    const QString &query() const { return _query; }
    const QList<models::PacienteListaDto> &patients() const { return _patients; }
    const std::optional<models::PacienteListaDto> &selected() const { return _selected; }
    bool saving() const { return _saving; }
    const std::optional<QString> &message() const { return _message; }
    int generation() const { return _generation; }
    const std::optional<QString> &loadedQuery() const { return _loadedQuery; }
    bool debouncePending() const { return _debounce.isActive(); }

    // Loads the patients for the current query; answers of older loads are dropped.
    core::Task<> load();
    void setFilter(const QString &text);
    void select(const models::PacienteListaDto &patient);

    QString newPatientName() const { return _query.trimmed(); }
    // The search found nobody for exactly what is typed now.
    bool createsPatient() const;
    bool canStart() const;

    core::Task<bool> confirmCreatePatient();
    core::Task<std::optional<models::PacienteListaDto>> createPatient();
    core::Task<std::optional<models::PacienteListaDto>> ensureConsent(models::PacienteListaDto patient);
    // The confirm button: creates the patient when asked, settles the consent
    // and answers the dialog. A second press while one runs is ignored.
    core::Task<> start();
    bool starting() const { return _starting; }

    void dispose() override;

    static QString consentTitle() { return QStringLiteral("Consentimiento pendiente"); }
    static QString consentText();
    // A create that got no answer (`causa`: "el servidor no respondió a
    // tiempo", …) and whose patient the list does not show yet: pressing the
    // button again looks for the patient before creating one.
    static QString errorSinRespuesta(const QString &causa)
    {
        return QStringLiteral("No sabemos si se creó el paciente: %1. Todavía no aparece en tu lista de pacientes; "
                              "si tocás «Crear Paciente y Iniciar», lo buscamos otra vez antes de crearlo.")
            .arg(causa);
    }
    // A patient was sent to be created and got no answer: the next create of
    // the same name looks first.
    bool creacionIncierta() const { return _sinRespuesta.has_value(); }

private:
    core::Task<> runStart();
    // The patient named `name` as the server lists it now (the list shown
    // takes that answer while the same name is typed); none when not there.
    core::Task<std::optional<models::PacienteListaDto>> _buscarCreado(QString name);

    Answer _answer;
    PacientesApiService &_pacientes;
    core::DialogService &_dialogs;
    core::Scheduler &_scheduler;
    QString _query;
    QList<models::PacienteListaDto> _patients;
    std::optional<models::PacienteListaDto> _selected;
    bool _saving = false;
    bool _starting = false;
    std::optional<QString> _message;
    core::TimerHandle _debounce;
    int _generation = 0;
    std::optional<QString> _loadedQuery;
    // The name of the patient whose create got no answer, and why.
    std::optional<QString> _sinRespuesta;
    QString _causaSinRespuesta;
};
