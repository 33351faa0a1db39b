// The therapist's intake forms: list, read, create, replace, delete, the form
// of the public link, and the completed intakes by reservation or patient.
// Forms belong to the signed-in therapist; another's answer 404.
#include "dev_routes.h"
#include "dev_server.h"

#include <QDateTime>

#include <variant>

namespace {

using Json = nlohmann::ordered_json;

// Used both for an id that doesn't exist and for a form of another therapist, so the answer
// doesn't reveal which of the two it was.
DevReply notFound()
{
    return DevReply::error(404, QStringLiteral("El formulario no existe."));
}

DevReply badRequest(const QString &message)
{
    return DevReply::error(400, message);
}

// Absent and null both mean "not given"; an empty text counts as given. A value of another type
// throws, and readForm turns that into its 400, so this must be called inside that try block.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    if (!object.contains(key) || object[key].is_null())
        return std::nullopt;
    if (!object[key].is_string())
        throw std::invalid_argument(key);
    return QString::fromStdString(object[key].get<std::string>());
}

// Same contract as optionalText. A number written with a fraction, even 3.0, is not an integer to
// the JSON library and throws.
std::optional<int> optionalInt(const Json &object, const char *key)
{
    if (!object.contains(key) || object[key].is_null())
        return std::nullopt;
    if (!object[key].is_number_integer())
        throw std::invalid_argument(key);
    return object[key].get<int>();
}

// The form of a save body, or the 400 to answer. The question ids the body
// names are kept; those of questions the form does not hold are dropped.
std::variant<DevIntakeForm, DevReply> readForm(const DevRequest &request, const std::optional<DevIntakeForm> &stored)
{
    if (!request.json || !request.json->is_object())
        return badRequest(QStringLiteral("El formulario no es válido."));
    const Json &body = *request.json;
    // Besides the two helpers, body.value() throws when a member has the wrong type, for example
    // "esInfantojuvenil": "yes". All of these reach the one catch below, so no half-read form
    // leaves this function.
    try {
        DevIntakeForm form;
        const auto nombre = optionalText(body, "nombre");
        // Trimming serves the test only; the name is stored with its spaces as sent.
        if (!nombre || nombre->trimmed().isEmpty())
            return badRequest(QStringLiteral("El formulario necesita un nombre."));
        form.nombre = *nombre;
        form.descripcion = optionalText(body, "descripcion").value_or(QString());
        form.esInfantojuvenil = body.value("esInfantojuvenil", false);
        // Checked before the loop, so null or an object is refused. A body without the key passes
        // and gives a form with no questions.
        if (body.contains("preguntas") && !body["preguntas"].is_array())
            return badRequest(QStringLiteral("Las preguntas no son válidas."));
        for (const Json &item : body.value("preguntas", Json::array())) {
            if (!item.is_object())
                return badRequest(QStringLiteral("Las preguntas no son válidas."));
            DevIntakeQuestion q;
            q.id = optionalText(item, "id").value_or(QString());
            // When creating, `stored` is empty and every id is dropped. When replacing, an id
            // survives only if the stored form holds it: with stored questions a and b, a body
            // naming a and z keeps a and clears z.
            const bool known = stored && std::any_of(stored->preguntas.begin(), stored->preguntas.end(),
                                                     [&](const DevIntakeQuestion &s) { return s.id == q.id; });
            if (!known)
                q.id.clear();
            q.pregunta = optionalText(item, "pregunta").value_or(QString());
            if (q.pregunta.trimmed().isEmpty())
                return badRequest(QStringLiteral("Hay una pregunta sin texto."));
            q.descripcion = optionalText(item, "descripcion").value_or(QString());
            // A missing type becomes -1 and so falls under the same refusal as one out of range; 0
            // to 7 are accepted.
            q.tipo = optionalInt(item, "tipo").value_or(-1);
            if (q.tipo < 0 || q.tipo > 7)
                return badRequest(QStringLiteral("El tipo de pregunta no es válido."));
            q.obligatoria = item.value("obligatoria", false);
            // Options that are not texts are skipped rather than refused.
            for (const Json &opcion : item.value("opciones", Json::array()))
                if (opcion.is_string())
                    q.opciones.append(QString::fromStdString(opcion.get<std::string>()));
            // Limits and labels stay unset when absent or null, so a minimum of 0 is distinct from
            // no minimum.
            q.minimo = optionalInt(item, "minimo");
            q.maximo = optionalInt(item, "maximo");
            q.etiquetaMinimo = optionalText(item, "etiquetaMinimo");
            q.etiquetaMaximo = optionalText(item, "etiquetaMaximo");
            form.preguntas.append(q);
        }
        return form;
    } catch (const std::exception &) {
        return badRequest(QStringLiteral("El formulario no es válido."));
    }
}

// Joins an intake with the form it answered, so a reader gets the questions and the answers in one
// object; each answer points to its question through preguntaId.
Json answerJson(const DevStore &store, const DevIntakeAnswer &answer)
{
    // When the form is not found, its name goes out empty and its questions as [], and the answers
    // are still sent.
    const auto form = store.intakeFormById(answer.formularioId);
    Json body;
    body["id"] = answer.id.toStdString();
    body["formularioId"] = answer.formularioId.toStdString();
    body["formularioNombre"] = form ? form->nombre.toStdString() : std::string();
    // A request's intake has no patient record yet: the empty text, as the service sends it.
    body["pacienteId"] = answer.pacienteId.toStdString();
    body["reservationId"] = answer.reservationId.toStdString();
    // Stored as milliseconds and written as UTC text in whole seconds: 1500 gives
    // 1970-01-01T00:00:01Z.
    body["creationTime"] = QDateTime::fromMSecsSinceEpoch(answer.createdUtcMs, Qt::UTC).toString(Qt::ISODate).toStdString();
    // Only the questions are taken from the form's JSON, so the link flag and answer count passed
    // here are placeholders.
    body["preguntas"] = form ? intakeFormJson(*form, false, 0)["preguntas"] : Json::array();
    Json items = Json::array();
    for (const DevIntakeAnswerItem &item : answer.respuestas) {
        Json one;
        one["preguntaId"] = item.preguntaId.toStdString();
        // Null marks an answer without text, distinct from an empty text.
        one["texto"] = item.texto ? Json(item.texto->toStdString()) : Json(nullptr);
        Json valores = Json::array();
        for (const QString &v : item.valores)
            valores.push_back(v.toStdString());
        one["valores"] = valores;
        items.push_back(one);
    }
    body["respuestas"] = items;
    return body;
}

} // namespace

// The local lambdas below are copied into the route closures, since they go out of scope when this
// function returns. What they share is the reference to the store, which must live as long as the
// routes.
void registerIntakeFormRoutes(DevServer &server)
{
    const QString base = QStringLiteral("/api/app/formulario-admision");
    DevStore &store = server.store();

    // The signed-in therapist's professional and one of its forms, or none.
    const auto ownForm = [&store](const DevUser &user, const QString &id) -> std::optional<DevIntakeForm> {
        // Three cases end in no form: the user is not a professional, the id is unknown, or the
        // form belongs to someone else.
        const auto professional = store.professionalOfUser(user.id);
        const auto form = store.intakeFormById(id);
        if (!professional || !form || form->professionalId != professional->id)
            return std::nullopt;
        return form;
    };
    const auto formJson = [&store](const DevIntakeForm &form) {
        // Whether a form is in the link is not kept on the form but derived from the
        // professional's intakeFormId. One field holds one id, so at most one form per
        // professional can be in the link.
        const auto professional = store.professionalById(form.professionalId);
        return intakeFormJson(form, professional && professional->intakeFormId == form.id,
                              store.intakeAnswerCount(form.id));
    };

    server.routeWithBearer("GET", base, [&store, formJson](const DevRequest &, const DevUser &user) {
        const auto professional = store.professionalOfUser(user.id);
        Json list = Json::array();
        // A user without a professional record gets an empty list, not an error.
        if (professional)
            for (const DevIntakeForm &form : store.intakeFormsOf(professional->id))
                list.push_back(formJson(form));
        return DevReply::json(list);
    });
    server.routeWithBearer("GET", base + QStringLiteral("/{id}"),
                           [ownForm, formJson](const DevRequest &request, const DevUser &user) {
                               const auto form = ownForm(user, request.pathParams.value(QStringLiteral("id")));
                               return form ? DevReply::json(formJson(*form)) : notFound();
                           });
    server.routeWithBearer("POST", base, [&store, formJson](const DevRequest &request, const DevUser &user) {
        const auto professional = store.professionalOfUser(user.id);
        if (!professional)
            return DevReply::error(403, QStringLiteral("Solo un profesional puede crear formularios."));
        auto read = readForm(request, std::nullopt);
        // readForm returns either the form or the finished refusal; the refusal is sent as it is
        // and nothing is stored.
        if (auto *refusal = std::get_if<DevReply>(&read))
            return *refusal;
        DevIntakeForm form = std::get<DevIntakeForm>(read);
        // The owner comes from the signed-in user; an owner named in the body is never read.
        form.professionalId = professional->id;
        // The stored form replaces the local one, as its id is needed for the link and for the
        // reply.
        form = store.addIntakeForm(form);
        // The body can be dereferenced here because readForm has already refused a missing one.
        if (request.json->value("enLink", false))
            store.setIntakeFormInLink(professional->id, form.id);
        // Built after the link is set, so the reply already shows the form's new link state.
        return DevReply::json(formJson(form));
    });
    server.routeWithBearer("PUT", base + QStringLiteral("/{id}"),
                           [&store, ownForm, formJson](const DevRequest &request, const DevUser &user) {
                               // Ownership is settled before the body is read, so another
                               // therapist's form answers 404 even when the body is invalid.
                               const auto stored = ownForm(user, request.pathParams.value(QStringLiteral("id")));
                               if (!stored)
                                   return notFound();
                               auto read = readForm(request, stored);
                               if (auto *refusal = std::get_if<DevReply>(&read))
                                   return *refusal;
                               // A full replacement: the form is built from the body alone, so a
                               // description or question left out is gone afterwards, not kept
                               // from the stored form.
                               DevIntakeForm form = std::get<DevIntakeForm>(read);
                               // readForm fills in neither id nor owner; both are carried over
                               // from the stored form, whatever the body says.
                               form.id = stored->id;
                               form.professionalId = stored->professionalId;
                               store.updateIntakeForm(form);
                               // True puts the form in the link. False or absent changes nothing,
                               // so a save can't take a form out of it.
                               if (request.json->value("enLink", false))
                                   store.setIntakeFormInLink(form.professionalId, form.id);
                               return DevReply::json(formJson(form));
                           });
    server.routeWithBearer("DELETE", base + QStringLiteral("/{id}"),
                           [&store, ownForm](const DevRequest &request, const DevUser &user) {
                               const auto stored = ownForm(user, request.pathParams.value(QStringLiteral("id")));
                               if (!stored)
                                   return notFound();
                               store.removeIntakeForm(stored->id);
                               // The link falls back to another form of the therapist, when there is one.
                               const auto professional = store.professionalById(stored->professionalId);
                               // `stored` still holds the id after the removal, which allows this
                               // comparison. Deleting a form that is not in the link leaves the
                               // link alone.
                               if (professional && professional->intakeFormId == stored->id) {
                                   // Read after the removal, so the deleted form can't be chosen
                                   // again. With forms A (in the link) and B, deleting A moves the
                                   // link to B; deleting B then sets an empty id, meaning no form.
                                   const auto others = store.intakeFormsOf(professional->id);
                                   store.setIntakeFormInLink(professional->id,
                                                             others.isEmpty() ? QString() : others.first().id);
                               }
                               return DevReply::empty(204);
                           });
    server.routeWithBearer("POST", base + QStringLiteral("/{id}/en-link"),
                           [&store, ownForm](const DevRequest &request, const DevUser &user) {
                               const auto stored = ownForm(user, request.pathParams.value(QStringLiteral("id")));
                               if (!stored)
                                   return notFound();
                               // Takes the place of whichever form was in the link before; no
                               // separate step is needed to remove that one.
                               store.setIntakeFormInLink(stored->professionalId, stored->id);
                               return DevReply::empty(204);
                           });

    const QString answers = QStringLiteral("/api/app/respuesta-formulario-admision");
    // A completed intake belongs to the therapist whose form it answered.
    const auto ownAnswers = [&store](const DevUser &user) {
        QList<DevIntakeAnswer> own;
        const auto professional = store.professionalOfUser(user.id);
        if (!professional)
            return own;
        // Answers carry no owner, so ownership is found through the form each one names. An answer
        // whose form no longer exists belongs to nobody and is left out.
        for (const DevIntakeAnswer &answer : store.intakeAnswers()) {
            const auto form = store.intakeFormById(answer.formularioId);
            if (form && form->professionalId == professional->id)
                own.append(answer);
        }
        return own;
    };
    server.routeWithBearer("GET", answers + QStringLiteral("/by-reservation/{id}"),
                           [&store, ownAnswers](const DevRequest &request, const DevUser &user) {
                               const QString id = request.pathParams.value(QStringLiteral("id"));
                               // Searching the therapist's own answers only is what keeps other
                               // therapists' intakes out. The first match is returned.
                               for (const DevIntakeAnswer &answer : ownAnswers(user))
                                   if (answer.reservationId == id)
                                       return DevReply::json(answerJson(store, answer));
                               // No intake for the reservation is a normal outcome and answers 204
                               // with no body; a reservation of another therapist looks the same.
                               return DevReply::empty(204);
                           });
    server.routeWithBearer("GET", answers + QStringLiteral("/by-paciente/{id}"),
                           [&store, ownAnswers](const DevRequest &request, const DevUser &user) {
                               const QString id = request.pathParams.value(QStringLiteral("id"));
                               Json list = Json::array();
                               // All matches are listed, and none gives []. Intakes without a
                               // patient record hold an empty pacienteId and so don't match a real
                               // patient's id.
                               for (const DevIntakeAnswer &answer : ownAnswers(user))
                                   if (answer.pacienteId == id)
                                       list.push_back(answerJson(store, answer));
                               return DevReply::json(list);
                           });
}
