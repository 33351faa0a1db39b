#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/assistant/conversacion_dto.h"
#include "models/assistant/conversacion_resumen_dto.h"
#include "models/assistant/mensaje_consulta_dto.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;

// The REST client of the AI assistant: the conversation history, one
// conversation of a patient and the question that starts an answer (the
// answer itself streams over the notes hub). It keeps no state and catches
// nothing. Patient ids are percent-encoded as one path segment; an empty, "."
// or ".." id is refused with core::InvalidIdError before anything is sent.
class APP_EXPORT ConsultasApiService
{
public:
    explicit ConsultasApiService(ApiService &api);

    // The history, newest first as the server orders it: of one patient when
    // `pacienteId` is given and not empty, else of all the therapist's
    // patients; "filtro" is the trimmed search text, sent only when not blank.
    // A null body is an empty history; one bad entry fails the call.
    core::Task<QList<models::ConversacionResumenDto>> list(std::optional<QString> pacienteId,
                                                           QString filtro = QString());
    // One conversation; without a conversation id the server picks the one
    // to show (possibly a new one without id).
    core::Task<models::ConversacionDto> get(QString pacienteId, std::optional<QString> conversacionId = std::nullopt);
    // Posts a question and answers the record of its answer, usually still
    // being written (estado 0); without a conversation id a new one starts.
    core::Task<models::MensajeConsultaDto> preguntar(QString pacienteId, QString texto,
                                                     std::optional<QString> conversacionId = std::nullopt);

private:
    static QString conversacionPath(const QString &pacienteId);

    ApiService &_api;
};
