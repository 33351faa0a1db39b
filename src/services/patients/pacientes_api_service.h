#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/patients/nuevo_paciente_input.h"
#include "models/shared/paciente_lista_dto.h"
#include "models/shared/paged_result_dto.h"

#include <QByteArray>
#include <QString>

#include <optional>

class ApiService;

// The named values of a patient update. The personal values are sent only when
// given; the note preferences follow the clearing flags, which are always sent.
struct PacienteUpdate {
    std::optional<QString> nombre;
    std::optional<QString> apellido;
    std::optional<QString> telefono;
    std::optional<QString> email;
    std::optional<int> duracionSesionMinutos;
    std::optional<double> precioSesion;
    std::optional<bool> whatsAppRecordatoriosOptOut;
    std::optional<int> estiloNota;
    std::optional<QString> plantillaNotaId;
    bool limpiarPlantilla = false;
    std::optional<QString> marcoTerapeuticoId;
    std::optional<int> enfoqueTerapeutico;
    bool limpiarEnfoque = false;
};

// The REST client of the therapist's patients. It keeps no state: each call is
// one request on the application's authenticated client, and every failure
// reaches the caller. Patient ids are percent-encoded as one path segment; an
// empty, "." or ".." id is refused with core::InvalidIdError before anything
// is sent.
class APP_EXPORT PacientesApiService
{
public:
    static constexpr int listMaxResultCount = 100;
    static constexpr qint64 transcribirReceiveTimeoutMs = 180'000;

    explicit PacientesApiService(ApiService &api);

    // The first page of at most 100 patients; "Filter" is the trimmed filter,
    // sent only when it is not blank.
    // "SkipCount" is sent only when above 0.
    core::Task<models::PagedResultDto<models::PacienteListaDto>> list(std::optional<QString> filter = std::nullopt,
                                                                      int skipCount = 0);
    // One patient; a reply without a body fails.
    core::Task<models::PacienteListaDto> get(QString id);
    // A patient made from a name alone (quick creation); the name goes as given.
    core::Task<models::PacienteListaDto> create(QString nombre);
    // The new-patient wizard's full record; same endpoint as `create`.
    core::Task<models::PacienteListaDto> crear(models::NuevoPacienteInput input);
    // Changes the given values; see PacienteUpdate.
    core::Task<models::PacienteListaDto> update(QString id, PacienteUpdate values);
    // Records the patient's consent to have sessions recorded; sent again when
    // it is already recorded.
    core::Task<models::PacienteListaDto> registrarConsentimientoNotas(QString id);

    // The body of update, in its fixed key order, absent keys left out.
    static core::Json updateBody(const PacienteUpdate &values);

    // Stores the patient's general note (markdown, unchanged) and answers the
    // patient as the server now has it.
    core::Task<models::PacienteListaDto> guardarNotaGeneral(QString id, QString notaGeneral);
    // Sends a photo or PDF of handwritten notes and answers the text read from
    // it, trimmed; empty when the server read none. A content type that is not
    // a media type fails before anything is sent.
    core::Task<QString> transcribirNotas(QByteArray bytes, QString contentType, QString fileName);
    // Whether `text` reads as a media type: type "/" subtype, optional parameters.
    static bool isMediaType(const QString &text);

private:
    static QString pacientePath(const QString &id);

    ApiService &_api;
};
