// The clinical notes hub: rooms per session and per patient consult, and the
// test controls that play a note generation into a session's room.
#include "dev_hub.h"
#include "dev_routes.h"
#include "dev_server.h"
#include "dev_store.h"
#include "notes_hub.h"

namespace devnotes {

using Json = nlohmann::ordered_json;

// The prefix keeps the two kinds of room apart even when ids coincide: "7" gives "sesion:7" here
// and "consulta:7" below. Joining, leaving and sending must all build the name through these
// functions, or messages go to a room nobody is in.
QString sessionGroup(const QString &sesionId)
{
    return QStringLiteral("sesion:") + sesionId;
}

QString consultGroup(const QString &pacienteId)
{
    return QStringLiteral("consulta:") + pacienteId;
}

// Registration and both scripted runs come through here with the same path, so they rely on addHub
// giving back the hub already set up there.
DevHub &notesHub(DevServer &server)
{
    return server.addHub(QString::fromLatin1(hubPath));
}

namespace {

// The progress block of a note, one number per stage. The finished sample note carries 2 in all
// five, while the scripted run sends 2, 1, 0, 0, 0, with correction under way. The start time is
// fixed, so the output is the same on each run.
Json etapas(int lectura, int correccion, int analisis, int redaccion, int revision)
{
    Json e = Json::object();
    e["lectura"] = lectura;
    e["correccion"] = correccion;
    e["analisis"] = analisis;
    e["redaccion"] = redaccion;
    e["revision"] = revision;
    e["iniciadaEn"] = "2026-01-01T10:00:00.000Z";
    e["duracionEstimadaMs"] = 60000;
    e["hayNotaAnterior"] = false;
    return e;
}

// The texts have to be UTF-8, because nlohmann's serializer throws on invalid bytes by default.
Json section(const char *codigo, const char *titulo, const char *cuerpo)
{
    Json s = Json::object();
    s["codigo"] = codigo;
    s["titulo"] = titulo;
    s["cuerpo"] = cuerpo;
    return s;
}

// The text argument of a one-argument method, or none.
std::optional<QString> idArgument(const Json &arguments)
{
    // Emptiness is tested first because reading element 0 of an empty constant array is undefined.
    // Further arguments are ignored.
    if (arguments.empty() || !arguments[0].is_string())
        return std::nullopt;
    const QString id = QString::fromStdString(arguments[0].get<std::string>());
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

// The `group` function turns the id into a room name, so one body serves both session and consult
// rooms. An empty id is refused, which keeps callers out of a room named just "sesion:".
// Membership belongs to the connection, not the user: a second connection has to join by itself.
DevHub::Result join(DevHub &hub, const DevHub::Caller &caller, const Json &arguments, QString (*group)(const QString &))
{
    const auto id = idArgument(arguments);
    if (!id)
        return DevHub::Result::fail(QStringLiteral("An id is required."));
    hub.addToGroup(caller.connectionId, group(*id));
    return DevHub::Result::ok();
}

// Takes the same `group` function as the matching join; with the other one the connection would
// stay in its room.
DevHub::Result leave(DevHub &hub, const DevHub::Caller &caller, const Json &arguments, QString (*group)(const QString &))
{
    const auto id = idArgument(arguments);
    if (!id)
        return DevHub::Result::fail(QStringLiteral("An id is required."));
    hub.removeFromGroup(caller.connectionId, group(*id));
    return DevHub::Result::ok();
}

} // namespace

// Builds a finished note in which only "id" and "sesionId" depend on the argument: session "abc"
// gives "nota-abc". Two calls for one session therefore give equal notes.
Json sampleNote(const QString &sesionId)
{
    Json contenido = Json::object();
    contenido["secciones"] = Json::array({section("S", "Subjetivo", "Refiere dormir mejor desde que sostiene el registro."),
                                          section("O", "Objetivo", "Discurso fluido, afecto congruente."),
                                          section("A", "Análisis", "Mejoría sostenida del ánimo."),
                                          section("P", "Plan", "Continuar registro de sueño.")});
    contenido["resumen"] = "Sesión de seguimiento.";
    contenido["titulo"] = "Seguimiento del sueño";
    contenido["recordatorio"] = "";
    contenido["temasClave"] = Json::array({"sueño"});
    contenido["hipotesisClinicas"] = Json::array();
    contenido["indicadoresRiesgo"] = Json::array();
    contenido["evitacionesYContradicciones"] = Json::array();
    contenido["planYTareas"] = Json::array({"Registro de sueño"});
    contenido["hitos"] = Json::array();
    contenido["notasTerapeuta"] = Json::array();

    Json nota = Json::object();
    nota["id"] = ("nota-" + sesionId).toStdString();
    nota["sesionId"] = sesionId.toStdString();
    nota["estado"] = 3;
    nota["estiloNota"] = 0;
    nota["enfoqueTerapeutico"] = 0;
    // Both keys get their own copy of the same content, in line with "editadaPorTerapeuta" being
    // false: nothing differs yet between the generated and the current text.
    nota["contenido"] = contenido;
    nota["contenidoGenerado"] = contenido;
    nota["editadaPorTerapeuta"] = false;
    nota["modelo"] = "devserver";
    nota["duracionMs"] = 1200;
    nota["generadaEn"] = "2026-01-01T10:01:00.000Z";
    nota["numeroVersion"] = 1;
    nota["correcciones"] = Json::array();
    nota["transcripcionIncompleta"] = false;
    nota["etapas"] = etapas(2, 2, 2, 2, 2);
    // In a step's text, "#@" separates the headline from the detail.
    const auto paso = [](int orden, const char *fase, const char *texto) {
        Json p = Json::object();
        p["orden"] = orden;
        p["fase"] = fase;
        p["texto"] = texto;
        return p;
    };
    nota["razonamientoPasos"] = Json::array({
        paso(1, "lectura", "Leyendo la transcripción#@Sesión de seguimiento centrada en el descanso."),
        paso(2, "analisis", "Comparando con la sesión anterior#@Refiere dormir mejor; el registro de sueño se sostuvo toda la semana."),
        paso(3, "analisis", "Buscando señales de riesgo#@No aparecen en esta sesión."),
        paso(4, "redaccion", "Redactando las secciones SOAP#@El plan retoma el registro de sueño acordado."),
    });
    // Derived from the steps, so it must come after they are set; this keeps the single text and
    // the list in agreement.
    nota["razonamiento"] = reasoningTextOf(nota["razonamientoPasos"]);
    nota["plantilla"] = Json::array();
    nota["sugerencias"] = Json::array();
    nota["sugerenciasPendientes"] = false;
    nota["imagenes"] = Json::array();
    return nota;
}

// Each entry pairs a hub method name with its argument array, which starts with the session id so
// that a client can tell which note a message is about. The sections come from the given note; if
// its content is null or has no "secciones", NotaParcial carries an empty list.
QList<QPair<QString, Json>> generationSequence(const QString &sesionId, const Json &nota)
{
    const std::string id = sesionId.toStdString();
    Json paso = Json::object();
    paso["orden"] = 1;
    paso["fase"] = "analisis";
    paso["texto"] = "Leyendo la transcripción";
    Json secciones = Json::array();
    if (nota.contains("contenido") && nota["contenido"].is_object() && nota["contenido"].contains("secciones"))
        secciones = nota["contenido"]["secciones"];
    // The order matters to a listener: the state opens the run, partial results follow, and
    // NotaLista closes it with the whole note.
    return {
        {QStringLiteral("EstadoNota"), Json::array({id, 0})},
        {QStringLiteral("EtapasNota"), Json::array({id, etapas(2, 1, 0, 0, 0)})},
        {QStringLiteral("RazonamientoPaso"), Json::array({id, paso})},
        {QStringLiteral("NotaParcial"), Json::array({id, secciones})},
        {QStringLiteral("CorreccionesListas"), Json::array({id, 0, 0})},
        {QStringLiteral("NotaLista"), Json::array({id, nota})},
    };
}

// The finished note is stored before the first message goes out, so a client that fetches it on
// hearing NotaLista finds it there. The messages follow one another without any delay.
void scriptNoteGeneration(DevServer &server, const QString &sesionId)
{
    DevHub &hub = notesHub(server);
    const Json nota = sampleNote(sesionId);
    // Polls of the note see what the hub announces.
    server.sessions().setNota(sesionId, nota, QString::fromLatin1(devdemo::therapistId));
    for (const auto &[target, arguments] : generationSequence(sesionId, nota))
        hub.sendToGroup(sessionGroup(sesionId), target, arguments);
}

// Starts from the sample note and turns it into a failed one: state 5, the error text and null
// content. It is stored before the two messages are sent, so a fetch prompted by either of them
// already sees the failure.
void scriptNoteFailure(DevServer &server, const QString &sesionId, const QString &mensaje)
{
    DevHub &hub = notesHub(server);
    Json nota = sampleNote(sesionId);
    nota["estado"] = 5;
    nota["error"] = mensaje.toStdString();
    nota["contenido"] = nullptr;
    server.sessions().setNota(sesionId, nota, QString::fromLatin1(devdemo::therapistId));
    hub.sendToGroup(sessionGroup(sesionId), QStringLiteral("EstadoNota"), Json::array({sesionId.toStdString(), 5}));
    hub.sendToGroup(sessionGroup(sesionId), QStringLiteral("NotaError"),
                    Json::array({sesionId.toStdString(), mensaje.toStdString()}));
}

} // namespace devnotes

// Binds the four client methods and the control routes to the hub. Each Unirse and Salir pair must
// name the same group function. The method handlers capture nothing, since the hub and the caller
// are handed to them on each call.
void registerNotesHub(DevServer &server)
{
    DevHub &hub = devnotes::notesHub(server);
    hub.addMethod(QStringLiteral("UnirseSesion"), [](DevHub &h, const DevHub::Caller &c, const nlohmann::ordered_json &a) {
        return devnotes::join(h, c, a, &devnotes::sessionGroup);
    });
    hub.addMethod(QStringLiteral("SalirSesion"), [](DevHub &h, const DevHub::Caller &c, const nlohmann::ordered_json &a) {
        return devnotes::leave(h, c, a, &devnotes::sessionGroup);
    });
    hub.addMethod(QStringLiteral("UnirseConsulta"), [](DevHub &h, const DevHub::Caller &c, const nlohmann::ordered_json &a) {
        return devnotes::join(h, c, a, &devnotes::consultGroup);
    });
    hub.addMethod(QStringLiteral("SalirConsulta"), [](DevHub &h, const DevHub::Caller &c, const nlohmann::ordered_json &a) {
        return devnotes::leave(h, c, a, &devnotes::consultGroup);
    });
    registerHubControlRoutes(server, QString::fromLatin1(devnotes::hubName), hub);

    // Plays a whole note generation (or a failure with ?error=text) into the
    // session's room.
    server.routeWithBearer("POST", QStringLiteral("/dev/hubs/notas-clinicas/sesiones/{id}/generar"),
                           [&server](const DevRequest &request, const DevUser &) {
                               const QString id = request.pathParams.value(QStringLiteral("id"));
                               // The parameter's presence picks the failure, and its text is used
                               // twice: ?error=timeout stores a note whose "error" is "timeout"
                               // and sends NotaError with the id and "timeout".
                               if (const auto error = request.queryValue(QStringLiteral("error")))
                                   devnotes::scriptNoteFailure(server, id, *error);
                               else
                                   devnotes::scriptNoteGeneration(server, id);
                               // Answered after the messages have been handed to the hub; it does
                               // not say whether anyone was in the room to receive them.
                               return DevReply::empty(204);
                           });
}
