// The AI assistant of the stand-in back-end: conversations about a patient,
// the question route and a scripted assistant that streams its answers into
// the patient's consult room of the notes hub ("RespuestaEstado",
// "RespuestaParcial", "RespuestaLista", "ConsultaTitulo"), with test controls
// under "/dev/assistant/" (pace, hold and release, fail, any event).
#include "dev_hub.h"
#include "dev_patient_notes.h"
#include "dev_routes.h"
#include "dev_server.h"
#include "dev_text.h"
#include "dev_store.h"
#include "notes_hub.h"

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

using Json = nlohmann::ordered_json;

// Plays an AI assistant without a model: it picks a prepared answer by patient and by words of the
// question, and sends it piece by piece to the patient's consult room. A question is stored
// together with an empty answer, whose id the caller gets at once. A chain of timers then sends
// the progress and text under that id, and the end of the chain replaces the empty answer with the
// full one. The routes share one Assistant object, which also lets test controls change the pace
// or hold answers back. The demo patient's answers need the four sessions that
// seedAssistantHistory adds.
constexpr qint64 kDay = 86'400'000;

// The demo patient's sessions the assistant reads (the fourth is still being
// indexed) and the conversations it starts with.
const char *const kSessionIds[4] = {"7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c7001", "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c7002",
                                    "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c7003", "7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c7004"};

// The patient the four sessions above belong to, and the one who gets the answers written for
// them.
QString demoPatientId()
{
    return QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1001");
}
QString secondPatientId()
{
    return QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002");
}

// One thread of questions and answers about a patient. The title of a conversation begun by a
// question stays empty until its first answer is finished.
struct Conversation {
    QString id;
    QString pacienteId;
    QString titulo;
    // Moves on when a question is asked and again when its answer is finished; the lists sort by
    // it, newest first.
    qint64 ultimaMs = 0;
    QList<Json> mensajes;
};

// All that is needed to send one answer later, worked out when the question is asked. It names the
// conversation and message by id and holds no pointers, since the conversation list can grow and
// move its items while timers run.
struct Stream {
    QString pacienteId;
    QString mensajeId;
    QString conversacionId;
    QString titulo; // sent as "ConsultaTitulo" when not empty
    QString texto;
    Json fuentes;
};

// The state shared by the assistant routes and by the timers of running answers, which keep it
// alive through a shared pointer.
struct Assistant {
    // Wait before each event of an answer. Running answers read it anew at every step, so a change
    // also affects them.
    int paceMs = 60;
    bool holding = false;
    // Answers to questions asked while holding, in the order asked. Release and fail both empty
    // it.
    QList<Stream> held;
    QList<Conversation> conversations;
    bool seeded = false;
};

std::string s(const QString &text)
{
    return text.toStdString();
}

// One transcript of the demo patient: 24 numbered turns, therapist and patient
// taking turns, about sleep, work and the week's task.
Json transcript(bool first)
{
    static const char *const lines[24] = {
        "¿Cómo llegaste esta semana?",
        "Más o menos. El lunes fue complicado, tuve una reunión con mi jefa y después no pude dormir.",
        "Contame un poco de esa reunión.",
        "Me pidió que me haga cargo del equipo nuevo. Dije que sí, pero sentía el pecho apretado.",
        "¿Qué pensamientos aparecieron en ese momento?",
        "Que no voy a poder, que se van a dar cuenta de que no sé.",
        "¿Y a la noche?",
        "Me acosté a las doce y a las tres seguía despierto repasando la conversación.",
        "¿Pudiste usar el registro de sueño que acordamos?",
        "Sí, lo llené casi todos los días. Los días de oficina duermo peor.",
        "¿Notás alguna diferencia los días que trabajás desde casa?",
        "Sí, esos días me duermo antes. Es como si el cuerpo supiera que al otro día no lo van a mirar.",
        "Eso que decís es importante: la mirada de los otros aparece seguido.",
        "Siempre me pasó, desde el liceo. Siento que me evalúan todo el tiempo.",
        "¿Cómo te sentís cuando lo decís en voz alta?",
        "Un poco aliviado, la verdad. Nunca lo había puesto así.",
        "Volvamos a la semana: ¿hubo algún momento en que la ansiedad bajó?",
        "El sábado salí a caminar con mi hermano y no pensé en el trabajo.",
        "¿Qué fue distinto ese día?",
        "No tenía nada pendiente y estaba con alguien de confianza.",
        "Para la próxima semana, ¿te parece sumar una caminata después del trabajo?",
        "Sí, puedo probar los martes y jueves.",
        "Y seguimos con el registro de sueño, anotando también cómo te fue en el día.",
        "Dale, me sirve verlo escrito.",
    };
    Json turnos = Json::array();
    for (int i = 0; i < 24; ++i) {
        Json t = Json::object();
        t["orden"] = i + 1;
        t["rol"] = i % 2 == 0 ? 1 : 2;
        t["hablante"] = i % 2 == 0 ? "h0" : "h1";
        // A turn starts every 20 seconds and lasts 18, which leaves a gap of two. The last one,
        // index 23, runs from 460 to 478 seconds.
        t["inicioMs"] = qint64(i) * 20'000;
        t["finMs"] = qint64(i) * 20'000 + 18'000;
        QString text = QString::fromUtf8(lines[i]);
        // The oldest session opens with the plain question; the other three refer back to the one
        // before.
        if (i == 0 && !first)
            text = QStringLiteral("Retomemos desde la sesión anterior. ¿Cómo llegaste esta semana?");
        t["texto"] = s(text);
        turnos.push_back(t);
    }
    Json j = Json::object();
    j["estado"] = 4;
    j["textoCompleto"] = "";
    j["tramos"] = Json::array();
    j["turnos"] = turnos;
    return j;
}

// A source of an answer: turns of one session, labelled with its number.
Json fuente(const DevSesion &sesion, int desde, int hasta)
{
    const int numero = sesion.numeroSesion.value_or(0);
    Json f = Json::object();
    f["sesionId"] = s(sesion.id);
    f["numeroSesion"] = numero;
    f["etiqueta"] = s(QStringLiteral("Sesión %1").arg(numero));
    f["fuente"] = 1;
    // Both ends are included and count from 1 like the transcript's "orden", so a single turn has
    // the same number twice, as in 14 to 14.
    f["turnoDesde"] = desde;
    f["turnoHasta"] = hasta;
    return f;
}

// Written right after a "(ver 14)" in an answer, it tells which session those turn numbers belong
// to.
QString mark(const DevSesion &sesion)
{
    return QStringLiteral("{s:") + sesion.id + QLatin1Char('}');
}

// The patient's sessions whose transcript is the practice's demo one (the
// turns the answers below quote), oldest first.
QList<DevSesion> transcribedSessions(DevServer &server, const QString &pacienteId)
{
    QList<DevSesion> found;
    // The limit of 26 turns leaves out the 24-turn transcripts made above. A transcript without
    // "turnos" counts as empty and is left out too.
    for (const DevSesion &sesion : server.sessions().all())
        if (sesion.pacienteId == pacienteId && !sesion.esPrueba && sesion.estadoTranscripcion >= 3
            && sesion.transcripcion && sesion.transcripcion->value("turnos", Json::array()).size() >= 26)
            found.append(sesion);
    // A session that has no start time is placed by when it was created.
    std::sort(found.begin(), found.end(), [](const DevSesion &a, const DevSesion &b) {
        return a.iniciadaMs.value_or(a.creadaMs) < b.iniciadaMs.value_or(b.creadaMs);
    });
    return found;
}

// An answer about any other patient, from what their transcribed sessions
// say; without one, the assistant says it has nothing to cite.
std::pair<QString, Json> answerFromTranscripts(DevServer &server, const QString &pacienteId)
{
    const QList<DevSesion> sesiones = transcribedSessions(server, pacienteId);
    if (sesiones.isEmpty())
        return {QStringLiteral("Todavía no tengo sesiones transcriptas de este paciente para responder con citas. "
                               "Cuando haya sesiones grabadas, voy a poder buscar en ellas."),
                Json::array()};
    const DevSesion &latest = sesiones.last();
    // The one before the latest. With a single session both names refer to it, and the whole
    // answer then cites that one.
    const DevSesion &earlier = sesiones.size() > 1 ? sesiones.at(sesiones.size() - 2) : latest;
    QString texto = QStringLiteral("Hoy su apoyo más claro es **su hermana** [F1]: el sábado salieron a caminar y "
                                   "esa noche durmió mejor (ver 5-6)")
                    + mark(latest)
                    + QStringLiteral(".\n\nTambién cuenta con **el registro de pensamientos** que armaron en sesión: "
                                     "lo usó dos veces y le ayudó a ver que el informe tenía solo dos correcciones "
                                     "(ver 17-18)")
                    + mark(earlier)
                    + QStringLiteral(" [F2]. En el trabajo, en cambio, tiende a quedarse sola con lo que siente: "
                                     "“me quedé llorando en el baño” (ver 12)")
                    + mark(latest) + QStringLiteral(".");
    Json fuentes = Json::array({fuente(latest, 5, 6), fuente(earlier, 17, 18)});
    // With two sessions or more, turn 12 of the latest gets a source of its own. With one there
    // are just the two sources above.
    if (latest.id != earlier.id)
        fuentes.push_back(fuente(latest, 12, 12));
    // Only the text is adapted to the patient. The sources hold ids, numbers and labels and stay
    // as they are.
    if (const std::optional<DevPaciente> paciente = server.store().pacienteById(pacienteId))
        texto = devnotes::inPatientsWords(texto, *paciente);
    return {texto, fuentes};
}

// The scripted answer to a question, chosen by its words, with its sources.
std::pair<QString, Json> scriptedAnswer(DevServer &server, const QString &pregunta, const QString &pacienteId)
{
    // Filled in the order of kSessionIds, oldest first, because the answers below pick their
    // sessions by index, 0 to 3.
    QList<const DevSesion *> cited;
    for (const char *id : kSessionIds)
        if (const DevSesion *sesion = server.sessions().find(QString::fromLatin1(id)))
            cited.append(sesion);
    // If even one of the four sessions is gone, the demo answers cannot be cited, so the demo
    // patient is treated like any other.
    if (pacienteId != demoPatientId() || cited.size() < 4)
        return answerFromTranscripts(server, pacienteId);
    // These two hide the functions of the same name to take an index in place of a session; the
    // leading :: reaches the outer ones.
    const auto fuente = [&cited](int index, int desde, int hasta) { return ::fuente(*cited[index], desde, hasta); };
    const auto mark = [&cited](int index) { return ::mark(*cited[index]); };
    const QString q = pregunta.toLower();
    // "Resumen de los últimos 2 meses" matches here. A question with neither word gets the answer
    // about patterns further down.
    if (q.contains(QStringLiteral("resumen")) || q.contains(QStringLiteral("meses"))) {
        // The turn numbers in the text and the ranges in the source list must be kept in step. One
        // source can cover two mentions: turns 12 to 14 of the second session stand for both "(ver
        // 12)" and "(ver 14)". The arg call applies to the last piece of text alone, where the
        // session number goes.
        return {QStringLiteral("En los últimos dos meses hubo **tres ejes**: [F1]\n\n"
                               "1. **Sueño**: duerme peor los días de oficina (ver 9-10)") + mark(0)
                    + QStringLiteral(" y mejora cuando trabaja desde casa (ver 12)") + mark(1)
                    + QStringLiteral(".\n2. **Trabajo**: el pedido de hacerse cargo del equipo nuevo le generó "
                                     "pensamientos de incapacidad (ver 5-6)")
                    + mark(3)
                    + QStringLiteral(" [F2].\n3. **Recursos**: las caminatas con su hermano bajan la ansiedad "
                                     "(ver 17-20)")
                    + mark(2)
                    + QStringLiteral(".\n\nEn la sesión %1 también mencionó su historia escolar (ver 14), "
                                     "sin una sesión indicada.")
                          .arg(cited[1]->numeroSesion.value_or(0)),
                Json::array({fuente(0, 9, 10), fuente(1, 12, 14), fuente(2, 17, 20), fuente(3, 5, 6)})};
    }
    // The source for the oldest session, turns 3 to 8, covers both "(ver 3-4)" and "(ver 8)".
    return {QStringLiteral("El patrón más claro es **la sensación de ser evaluado** [F1]. Martín lo dice con sus "
                           "palabras: “Siento que me evalúan todo el tiempo.” (ver 14)")
                + mark(1)
                + QStringLiteral(". Aparece sobre todo en el trabajo, antes de reuniones (ver 3-4)") + mark(0)
                + QStringLiteral(", y se asocia con **insomnio de conciliación** (ver 8)") + mark(0)
                + QStringLiteral(" [F2].\n\nComo contrapeso, los días sin exigencias externas describe alivio "
                                 "(ver 18-20)")
                + mark(2) + QStringLiteral("."),
            Json::array({fuente(1, 14, 14), fuente(0, 3, 8), fuente(2, 18, 20)})};
}

// The one shape of a message, used in the stored conversations, in the reply to a question and in
// the room's final event. Role 0 is the question and 1 the answer; state 0 is an answer still
// without text and 1 a finished message.
Json message(const QString &id, const QString &conversacionId, int rol, const QString &texto, int estado,
             const Json &fuentes)
{
    Json m = Json::object();
    m["id"] = s(id);
    m["conversacionId"] = s(conversacionId);
    m["rol"] = rol;
    m["texto"] = s(texto);
    m["estado"] = estado;
    m["fuentes"] = fuentes;
    return m;
}

// Adds the starting conversations once, on the first request that needs them and not when the
// routes are registered. Their answers are built from the sessions in the store at that moment, so
// those have to be there first.
void seed(DevServer &server, Assistant &a)
{
    if (a.seeded)
        return;
    a.seeded = true;
    const qint64 now = server.nowUtcMs();
    const auto add = [&](const QString &id, const QString &pacienteId, const QString &titulo, qint64 ultimaMs,
                         const QString &pregunta) {
        Conversation c;
        c.id = id;
        c.pacienteId = pacienteId;
        c.titulo = titulo;
        c.ultimaMs = ultimaMs;
        // The same choice of answer as for a live question, so the history reads like what a user
        // would get. The question decides it: "¿Qué patrones ves?" gives the patterns and
        // "Resumen…" the summary.
        const auto [texto, fuentes] = scriptedAnswer(server, pregunta, pacienteId);
        c.mensajes.append(message(id + QStringLiteral("-q1"), id, 0, pregunta, 1, Json::array()));
        c.mensajes.append(message(id + QStringLiteral("-a1"), id, 1, texto, 1, fuentes));
        a.conversations.append(c);
    };
    add(QStringLiteral("c0a51e7a-0000-4000-8000-000000000001"), demoPatientId(),
        QStringLiteral("Patrones de ansiedad en el trabajo"), now - 2 * 3'600'000, QStringLiteral("¿Qué patrones ves?"));
    add(QStringLiteral("c0a51e7a-0000-4000-8000-000000000002"), demoPatientId(),
        QStringLiteral("Resumen antes de la supervisión"), now - 33 * kDay,
        QStringLiteral("Resumen de los últimos 2 meses"));
    // Not the demo patient, so this answer is put together from whatever transcribed sessions she
    // has.
    add(QStringLiteral("c0a51e7a-0000-4000-8000-000000000003"), secondPatientId(),
        QStringLiteral("Duelo y red de apoyo"), now - 3 * kDay, QStringLiteral("¿Con quién cuenta Ana hoy?"));
}

// Gives the patient when the user is a professional and the patient is theirs. An unknown patient
// and someone else's both come back empty, so callers cannot tell them apart and answer the same.
std::optional<DevPaciente> ownPatient(DevServer &server, const QString &id, const DevUser &user)
{
    const std::optional<DevProfessional> professional = server.store().professionalOfUser(user.id);
    std::optional<DevPaciente> found = server.store().pacienteById(id);
    if (!professional || !found || found->professionalId != professional->id)
        return std::nullopt;
    return found;
}

// The pointer is into the list and holds until a conversation is added, so look it up again after
// an append.
Conversation *findConversation(Assistant &a, const QString &id)
{
    for (Conversation &c : a.conversations)
        if (c.id == id)
            return &c;
    return nullptr;
}

Json resumenJson(const Conversation &c, const QString &nombre)
{
    int preguntas = 0;
    for (const Json &m : c.mensajes)
        if (m["rol"] != 1)
            ++preguntas;
    Json j = Json::object();
    j["id"] = s(c.id);
    j["pacienteId"] = s(c.pacienteId);
    j["pacienteNombre"] = s(nombre);
    j["titulo"] = s(c.titulo);
    j["preguntas"] = preguntas;
    j["ultimaActividadEn"] = s(DevSessions::wireTime(c.ultimaMs));
    return j;
}

// Makes a title from the question: "¿cómo duerme?" becomes "Cómo duerme". One that is too long is
// cut to 47 characters plus an ellipsis, 48 in all.
QString titleFor(const QString &pregunta)
{
    QString t = pregunta.trimmed();
    t.remove(QLatin1Char('?')).remove(QStringLiteral("¿"));
    if (devtext::wholeCharacters(t) > 48)
        t = devtext::firstWholeCharacters(t, 47) + QStringLiteral("…");
    // A question of nothing but question marks is empty by now, and at(0) needs at least one
    // character.
    return t.isEmpty() ? QStringLiteral("Consulta") : t.at(0).toUpper() + t.mid(1);
}

// Finishes a stream in the store and in the consult room.
void finish(DevServer &server, Assistant &a, const Stream &st)
{
    DevHub &hub = devnotes::notesHub(server);
    const QString room = devnotes::consultGroup(st.pacienteId);
    Json final = message(st.mensajeId, st.conversacionId, 1, st.texto, 1, st.fuentes);
    // The store is updated before the room is told, so a client that reloads on "RespuestaLista"
    // finds the finished text. If the conversation is not found, the event is still sent.
    if (Conversation *c = findConversation(a, st.conversacionId)) {
        // The empty answer stored with the question is replaced whole, found by the id the asker
        // already has.
        for (Json &m : c->mensajes)
            if (m["id"] == s(st.mensajeId))
                m = final;
        c->ultimaMs = server.nowUtcMs();
    }
    hub.sendToGroup(room, QStringLiteral("RespuestaLista"), Json::array({final}));
    // Set for a conversation's first question alone. The title is sent after the answer, in an
    // event of its own.
    if (!st.titulo.isEmpty()) {
        if (Conversation *c = findConversation(a, st.conversacionId))
            c->titulo = st.titulo;
        hub.sendToGroup(room, QStringLiteral("ConsultaTitulo"), Json::array({s(st.conversacionId), s(st.titulo)}));
    }
}

// The room messages of one answer before the finished record, in order.
QList<QPair<QString, Json>> streamEvents(const Stream &st)
{
    const std::string id = s(st.mensajeId);
    QList<QPair<QString, Json>> out;
    out.append({QStringLiteral("RespuestaEstado"), Json::array({id, "buscando"})});
    out.append({QStringLiteral("RespuestaEstado"), Json::array({id, "pensando"})});
    out.append({QStringLiteral("RespuestaEstado"), Json::array({id, "escribiendo"})});
    // Pieces of 18 UTF-16 units, the last one shorter: a text of 40 gives 18, 18 and 4, six events
    // with the three states before them. Joined in order they give back the full text.
    constexpr int chunk = 18;
    for (int at = 0; at < st.texto.size(); at += chunk)
        out.append({QStringLiteral("RespuestaParcial"), Json::array({id, s(st.texto.mid(at, chunk))})});
    return out;
}

// Sends an answer's events one at a time, each step starting the timer for the next. With a pace
// of 60 ms and six events, they go out from 60 to 360 ms and the answer is finished at 420. It
// returns before anything is sent, so several answers can run side by side.
void play(DevServer &server, const std::shared_ptr<Assistant> &a, const Stream &st)
{
    // Held by shared pointer because the timers outlive this call.
    const auto events = std::make_shared<QList<QPair<QString, Json>>>(streamEvents(st));
    const auto step = std::make_shared<std::function<void(int)>>();
    // Becomes null when the server is destroyed, so a step can tell before it uses the server.
    QPointer<DevServer> guard(&server);
    *step = [guard, a, st, events, step](int index) {
        if (!guard)
            return;
        if (index < events->size()) {
            devnotes::notesHub(*guard).sendToGroup(devnotes::consultGroup(st.pacienteId), events->at(index).first,
                                                   events->at(index).second);
        } else {
            // One step past the last event. The function holds a shared pointer to itself, which
            // would keep it alive for good.
            finish(*guard, *a, st);
            *step = nullptr; // breaks the cycle
            // Clearing the function above also destroys its captures, so nothing may use them from
            // here on.
            return;
        }
        // The server is the timer's context, so the call is dropped if the server is destroyed
        // while it waits.
        QTimer::singleShot(a->paceMs, guard, [step, index] {
            if (*step)
                (*step)(index + 1);
        });
    };
    // The first event waits as well. Even with a pace of 0 it runs from the event loop, after the
    // route that asked has returned.
    QTimer::singleShot(a->paceMs, &server, [step] {
        if (*step)
            (*step)(0);
    });
}

// The fallback is used when the query has no value for the key.
QString queryOr(const DevRequest &request, const char *key, const QString &fallback = {})
{
    return request.queryValue(QString::fromLatin1(key)).value_or(fallback);
}

} // namespace

void seedAssistantHistory(DevSessions &sessions, const DevStore &store, qint64 nowUtcMs)
{
    // Removing the four first lets this run again without doubling them, and moves them to the
    // weeks before the new date. It happens even if the patient or professional is missing, and
    // then none are added back.
    for (const char *id : kSessionIds)
        sessions.remove(QString::fromLatin1(id));
    const std::optional<DevPaciente> paciente = store.pacienteById(demoPatientId());
    const std::optional<DevProfessional> lucia = store.professionalById(QString::fromLatin1(devdemo::professionalId));
    if (!paciente || !lucia)
        return;
    // His weekly Monday 10:00, two to five weeks back: the weeks before the
    // practice's own fortnight of his appointments.
    const QTimeZone zone(lucia->timeZoneId.toLatin1());
    // The date in the professional's time zone, which near midnight can differ from the UTC one.
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowUtcMs, zone).date();
    // dayOfWeek runs from 1 on Monday to 7 on Sunday, so a Wednesday goes back two days, a Sunday
    // six and a Monday none.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const QStringList titulos = {QStringLiteral("Sueño y reuniones de trabajo"), QStringLiteral("La mirada de los otros"),
                                 QStringLiteral("Caminatas y registro de sueño"), QStringLiteral("Nuevo equipo a cargo")};
    const QStringList resumenes = {
        QStringLiteral("Duerme peor los días de oficina; empezamos el registro de sueño."),
        QStringLiteral("Aparece la sensación de ser evaluado, desde el liceo; alivio al ponerlo en palabras."),
        QStringLiteral("Las caminatas con su hermano bajan la ansiedad; sostiene el registro."),
        QStringLiteral("Le ofrecieron el equipo nuevo: pensamientos de no poder y el pecho apretado."),
    };
    // Goes from oldest to latest, in step with kSessionIds and the two lists above. The answers
    // count on that order when they pick a session by index.
    for (int i = 0; i < 4; ++i) {
        DevSesion sesion;
        sesion.id = QString::fromLatin1(kSessionIds[i]);
        sesion.terapeutaId = QString::fromLatin1(devdemo::therapistId);
        sesion.pacienteId = paciente->id;
        sesion.pacienteNombre = paciente->nombreCompleto();
        sesion.titulo = titulos.at(i);
        sesion.resumen = resumenes.at(i);
        sesion.estadoTranscripcion = 4;
        // i = 0 is 35 days before this week's Monday and i = 3 is 14 days before. Working with
        // local dates and not with fixed milliseconds keeps it at 10:00 when the clocks change in
        // between.
        const qint64 start = QDateTime(monday.addDays(7 * (i - 5)), QTime(10, 0), zone).toMSecsSinceEpoch();
        sesion.creadaMs = start;
        sesion.iniciadaMs = start;
        sesion.finalizadaMs = start + 50 * 60'000;
        // One minute less than the 50 between start and end.
        sesion.duracionGrabadaSeg = 49 * 60;
        sesion.transcripcion = transcript(i == 0);
        nlohmann::ordered_json nota = devnotes::sampleNote(sesion.id);
        // The sample note gets this session's title and summary, so the note and the session list
        // agree.
        nota["estado"] = 4;
        nota["contenido"]["titulo"] = s(sesion.titulo.value_or(QString()));
        nota["contenido"]["resumen"] = s(sesion.resumen.value_or(QString()));
        sesion.nota = nota;
        sessions.add(sesion);
    }
}

// The handlers keep a reference to the server, which must outlive them, and share the state below.
void registerAssistantRoutes(DevServer &server)
{
    const auto a = std::make_shared<Assistant>();

    server.routeWithBearer("GET", QStringLiteral("/api/app/consultas/conversaciones"),
                           [&server, a](const DevRequest &request, const DevUser &user) {
                               // Each route that reads or adds conversations seeds first, so it
                               // does not matter which is called first.
                               seed(server, *a);
                               const QString pacienteId = queryOr(request, "pacienteId");
                               const QString filtro = queryOr(request, "filtro").trimmed();
                               QList<const Conversation *> found;
                               for (const Conversation &c : a->conversations) {
                                   // Without a patient id, the conversations of all the user's
                                   // patients are listed.
                                   if (!pacienteId.isEmpty() && c.pacienteId != pacienteId)
                                       continue;
                                   // Checking the owner here also means the patient exists, which
                                   // the name lookup below relies on.
                                   if (!ownPatient(server, c.pacienteId, user) || c.mensajes.isEmpty())
                                       continue;
                                   if (!filtro.isEmpty() && !c.titulo.contains(filtro, Qt::CaseInsensitive))
                                       continue;
                                   found.append(&c);
                               }
                               std::sort(found.begin(), found.end(), [](const Conversation *x, const Conversation *y) {
                                   return x->ultimaMs > y->ultimaMs;
                               });
                               Json out = Json::array();
                               for (const Conversation *c : found)
                                   out.push_back(resumenJson(*c, server.store().pacienteById(c->pacienteId)->nombreCompleto()));
                               return DevReply::json(out);
                           });

    server.routeWithBearer(
        "GET", QStringLiteral("/api/app/pacientes/{id}/conversacion"), [&server, a](const DevRequest &request, const DevUser &user) {
            seed(server, *a);
            const QString pacienteId = request.pathParams.value(QStringLiteral("id"));
            const std::optional<DevPaciente> paciente = ownPatient(server, pacienteId, user);
            if (!paciente)
                return DevReply::error(404, QStringLiteral("No encontramos ese paciente."));
            const QString wanted = queryOr(request, "conversacionId");
            const Conversation *chosen = nullptr;
            for (const Conversation &c : a->conversations) {
                if (c.pacienteId != pacienteId)
                    continue;
                // With an id, that conversation is wanted; without one, the patient's most recent,
                // the earlier in the list on a tie. Looking among this patient's alone makes
                // another patient's id end in the 404 below.
                if (!wanted.isEmpty() ? c.id == wanted : (!chosen || c.ultimaMs > chosen->ultimaMs))
                    chosen = &c;
            }
            if (!wanted.isEmpty() && !chosen)
                return DevReply::error(404, QStringLiteral("No encontramos esa conversación."));
            // The patient's sessions as his record counts them: those held
            // before he was registered and every recorded one, not only the
            // ones the assistant's answers cite; a test recording is no
            // session of the patient.
            const int total = server.store().sessionsHeld(*paciente);
            Json j = Json::object();
            // A patient with no conversation yet is not an error: the reply has a null id, an
            // empty title and no messages.
            j["id"] = chosen ? Json(s(chosen->id)) : Json(nullptr);
            j["pacienteId"] = s(pacienteId);
            j["titulo"] = chosen ? s(chosen->titulo) : std::string();
            j["pacienteNombre"] = s(paciente->nombreCompleto());
            j["totalSesiones"] = total;
            // The demo patient's latest session is still being indexed.
            j["sesionesIndexadas"] = pacienteId == demoPatientId() ? std::max(0, total - 1) : total;
            Json mensajes = Json::array();
            if (chosen)
                for (const Json &m : chosen->mensajes)
                    mensajes.push_back(m);
            j["mensajes"] = mensajes;
            return DevReply::json(j);
        });

    server.routeWithBearer("POST", QStringLiteral("/api/app/pacientes/{id}/conversacion/preguntas"),
                           [&server, a](const DevRequest &request, const DevUser &user) {
                               seed(server, *a);
                               const QString pacienteId = request.pathParams.value(QStringLiteral("id"));
                               if (!ownPatient(server, pacienteId, user))
                                   return DevReply::error(404, QStringLiteral("No encontramos ese paciente."));
                               // All checks on the text come before anything is stored, so a
                               // refused question leaves no empty conversation behind.
                               if (!request.json || !request.json->is_object() || !(*request.json)["texto"].is_string())
                                   return DevReply::error(400, QStringLiteral("Falta el texto de la pregunta."));
                               const Json &body = *request.json;
                               const QString texto =
                                   QString::fromStdString(body["texto"].get<std::string>()).trimmed();
                               if (texto.isEmpty())
                                   return DevReply::error(400, QStringLiteral("La pregunta está vacía."));
                               QString conversacionId;
                               // A missing id, one that is not a string and an empty one all start
                               // a new conversation.
                               if (body.contains("conversacionId") && body["conversacionId"].is_string())
                                   conversacionId = QString::fromStdString(body["conversacionId"].get<std::string>());
                               Stream st;
                               st.pacienteId = pacienteId;
                               if (conversacionId.isEmpty()) {
                                   Conversation c;
                                   c.id = DevStore::newId();
                                   c.pacienteId = pacienteId;
                                   c.ultimaMs = server.nowUtcMs();
                                   a->conversations.append(c);
                                   conversacionId = c.id;
                                   // The title travels with the answer and is stored when that
                                   // finishes. A question in an existing conversation leaves it
                                   // empty, which keeps the old title.
                                   st.titulo = titleFor(texto);
                               }
                               // Looked up after the append, which may have moved the list's
                               // items. The patient is compared too, so a conversation cannot be
                               // continued under another patient's address.
                               Conversation *c = findConversation(*a, conversacionId);
                               if (!c || c->pacienteId != pacienteId)
                                   return DevReply::error(404, QStringLiteral("No encontramos esa conversación."));
                               st.conversacionId = conversacionId;
                               st.mensajeId = DevStore::newId();
                               // The answer is settled now. If it is held back, changes to the
                               // sessions in the meantime do not alter it.
                               std::tie(st.texto, st.fuentes) = scriptedAnswer(server, texto, pacienteId);
                               c->mensajes.append(message(DevStore::newId(), conversacionId, 0, texto, 1, Json::array()));
                               // A placeholder with no text and state 0, stored after its question
                               // to keep the order. Its id is the one the room events carry, so
                               // the caller can match them to this reply.
                               const Json answer = message(st.mensajeId, conversacionId, 1, QString(), 0, Json::array());
                               c->mensajes.append(answer);
                               c->ultimaMs = server.nowUtcMs();
                               if (a->holding)
                                   a->held.append(st);
                               else
                                   play(server, a, st);
                               return DevReply::json(answer);
                           });

    // Test controls.
    server.route("POST", QStringLiteral("/dev/assistant/pace"), [a](const DevRequest &request) {
        // A missing value gives 60. Text that is no number reads as 0 and negative values are
        // raised to 0, since a timer cannot wait less.
        a->paceMs = std::max(0, queryOr(request, "ms", QStringLiteral("60")).toInt());
        return DevReply::empty(204);
    });
    // Answers to later questions wait until "release" (or "fail").
    server.route("POST", QStringLiteral("/dev/assistant/hold"), [a](const DevRequest &) {
        // Answers already being sent go on to their end.
        a->holding = true;
        return DevReply::empty(204);
    });
    server.route("POST", QStringLiteral("/dev/assistant/release"), [&server, a](const DevRequest &) {
        a->holding = false;
        // The list is emptied as it is taken, so a second release plays nothing and returns an
        // empty array. The released answers all start together and their events interleave.
        const QList<Stream> held = std::exchange(a->held, {});
        for (const Stream &st : held)
            play(server, a, st);
        Json ids = Json::array();
        for (const Stream &st : held)
            ids.push_back(s(st.mensajeId));
        return DevReply::json(ids);
    });
    // Fails the held answers with "RespuestaError" (?error=text).
    server.route("POST", QStringLiteral("/dev/assistant/fail"), [&server, a](const DevRequest &request) {
        a->holding = false;
        const QString error = queryOr(request, "error", QStringLiteral("El asistente no pudo terminar la respuesta."));
        // Taken off the list, so a later release does not play them. Answers already being sent
        // are not in it and carry on.
        const QList<Stream> held = std::exchange(a->held, {});
        for (const Stream &st : held)
            devnotes::notesHub(server).sendToGroup(devnotes::consultGroup(st.pacienteId), QStringLiteral("RespuestaError"),
                                                   Json::array({s(st.mensajeId), s(error)}));
        return DevReply::empty(204);
    });
    // Any consult event: {"pacienteId", "target", "arguments": [...]}.
    server.route("POST", QStringLiteral("/dev/assistant/event"), [&server](const DevRequest &request) {
        if (!request.json || !request.json->is_object() || !(*request.json)["pacienteId"].is_string()
            || !(*request.json)["target"].is_string() || !(*request.json)["arguments"].is_array())
            return DevReply::error(400, QStringLiteral("Se esperaba pacienteId, target y arguments."));
        const Json &body = *request.json;
        // Target and arguments are passed on as given, so a test can send events the assistant
        // itself does not produce. Nothing is stored.
        devnotes::notesHub(server).sendToGroup(
            devnotes::consultGroup(QString::fromStdString(body["pacienteId"].get<std::string>())),
            QString::fromStdString(body["target"].get<std::string>()), body["arguments"]);
        return DevReply::empty(204);
    });
}
