#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/http_response.h"
#include "core/json.h"
#include "models/notes/contenido_nota_dto.h"
#include "models/notes/estado_transcripcion_dto.h"
#include "models/recording/grabacion_config_dto.h"
#include "models/notes/nota_clinica_dto.h"
#include "models/notes/nota_version_dto.h"
#include "models/shared/paged_result_dto.h"
#include "models/shared/sesion_dto.h"
#include "models/recording/subir_tramo_result.h"
#include "models/shared/transcripcion_dto.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ApiService;

// The REST client of recorded sessions and their clinical notes: creating a
// session, starting the recording, uploading each tramo, finishing, following
// the transcription, and every operation on the session's note. It keeps no
// state: each call is one request on the application's authenticated client,
// so a failure arrives as that client's HttpFailure (a record that does not
// read as a core::JsonTypeError). Session, tramo and correction ids are
// percent-encoded as one path segment; an empty, "." or ".." id is refused
// with core::InvalidIdError before anything is sent.
class APP_EXPORT SesionesApiService
{
public:
    static constexpr int listMaxResultCount = 100;
    static constexpr qint64 tramoTimeoutMs = 90'000;

    // What a regeneration may change; whatever is left empty is not sent.
    struct Regeneracion {
        std::optional<int> estiloNota;
        std::optional<QString> plantillaNotaId;
        std::optional<QString> marcoTerapeuticoId;
        std::optional<int> enfoqueTerapeutico;
        std::optional<QString> indicaciones; // trimmed; not sent when blank
        bool profundo = false;               // sent only as true
    };

    explicit SesionesApiService(ApiService &api);

    // ---- Sessions and recordings ----------------------------------------------
    core::Task<models::PagedResultDto<models::SesionDto>> list(std::optional<QString> pacienteId = {},
                                                               std::optional<QDateTime> desde = {},
                                                               std::optional<QDateTime> hasta = {});
    core::Task<models::SesionDto> create(std::optional<QString> reservationId, std::optional<QString> pacienteId,
                                         QString pacienteNombre, bool esPrueba, bool esArchivo);
    core::Task<models::SesionDto> get(QString id);
    // Deletes the session ("delete" is reserved in C++).
    core::Task<> del(QString id);
    core::Task<models::GrabacionConfigDto> iniciar(QString id);
    // Uploads one tramo's complete WAV file with its place in the session's
    // audio and its SHA-256. Answers 200 and 409 alike; any other status,
    // other 2xx ones included, fails with the client's error.
    core::Task<models::SubirTramoResult> subirTramo(QByteArray wavBytes, QString sesionId, int indice,
                                                    qint64 audioInicioMs, qint64 audioFinMs, bool tieneVoz,
                                                    int tramoSegundos);
    core::Task<models::TranscripcionDto> finalizar(QString id, int totalTramos, int duracionGrabadaSeg);
    core::Task<models::EstadoTranscripcionDto> estado(QString id);
    core::Task<models::TranscripcionDto> transcripcion(QString id);
    core::Task<QList<models::SesionDto>> cierresAutomaticosPendientes();
    core::Task<> marcarAvisoCierreVisto(QString id);

    // ---- The session's note ----------------------------------------------------
    // None when the server has no note yet (a body that is not an object).
    core::Task<std::optional<models::NotaClinicaDto>> getNota(QString sesionId);
    core::Task<models::NotaClinicaDto> guardarNota(QString sesionId, models::ContenidoNotaDto contenido);
    core::Task<models::NotaClinicaDto> regenerarNota(QString sesionId, Regeneracion regeneracion);
    core::Task<models::NotaClinicaDto> aprobarNota(QString sesionId);
    core::Task<QList<models::NotaVersionDto>> versionesNota(QString sesionId);
    core::Task<models::NotaClinicaDto> votarSugerencia(QString sesionId, QString sugerenciaId, int voto);
    core::Task<> revertirCorreccion(QString sesionId, QString correccionId);

    // The body of a regeneration request: only the given keys, in order.
    static core::Json regeneracionBody(const Regeneracion &regeneracion);
    // Lower-case hexadecimal SHA-256 of the bytes.
    static QByteArray sha256Hex(const QByteArray &bytes);

private:
    static QString sesionPath(const QString &id);
    static QString notaPath(const QString &sesionId);

    ApiService &_api;
};
