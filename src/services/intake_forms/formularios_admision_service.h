#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/shared/formulario_admision.h"

#include <QList>
#include <QString>

#include <optional>

class ApiService;

// The therapist's intake forms on the server and the intakes patients sent
// with them. Keeps nothing: every call asks the server and builds fresh records.
class APP_EXPORT FormulariosAdmisionService
{
public:
    explicit FormulariosAdmisionService(ApiService &api);

    // GET "/api/app/formulario-admision", in the server's order; an empty body gives none.
    core::Task<QList<models::FormularioAdmision>> list();
    // GET "/api/app/formulario-admision/{id}". None only when the server does
    // not know the form (404); every other failure is raised, so an editor
    // never takes a failed connection for a form that does not exist.
    core::Task<std::optional<models::FormularioAdmision>> get(QString id);
    // POST to the collection without an id, PUT to the form's path with one;
    // the body is built key by key (see formBody). The saved form.
    core::Task<models::FormularioAdmision> save(std::optional<QString> id, QString nombre, QString descripcion,
                                                bool enLink, bool esInfantojuvenil,
                                                QList<models::PreguntaAdmision> preguntas);
    // DELETE "/api/app/formulario-admision/{id}".
    core::Task<> del(QString id);
    // POST ".../{id}/en-link" without a body: the public link uses this form from now on.
    core::Task<> setEnLink(QString id);
    // The intake sent with a reservation; none for an empty body or an empty object.
    core::Task<std::optional<models::RespuestaFormularioDto>> respuestasPorReserva(QString reservationId);
    // Every intake of a patient record; an empty body gives none.
    core::Task<QList<models::RespuestaFormularioDto>> respuestasPorPaciente(QString pacienteId);

    // The save body: "nombre", "descripcion" (null for the empty text),
    // "enLink", "esInfantojuvenil", then the questions in order.
    static core::Json formBody(const QString &nombre, const QString &descripcion, bool enLink, bool esInfantojuvenil,
                               const QList<models::PreguntaAdmision> &preguntas);

private:
    ApiService &_api;
};
