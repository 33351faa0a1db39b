// Clinical notes of the demo practice: a draft worth reading, approved notes
// with earlier versions, a failed note and a session without audio, each with
// a transcript whose turns the notes cite; and the paced generation played
// after a recording is finished.
#include "dev_hub.h"
#include "dev_patient_notes.h"
#include "dev_routes.h"
#include "dev_server.h"
#include "dev_sessions.h"
#include "dev_store.h"
#include "notes_hub.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace devnotes {

using Json = nlohmann::ordered_json;

namespace {

// Each row is a speaker code and what is said, with "1" for the therapist and any other code read
// as the patient. A row's position is its turn number, counted from 1, and the scripted draft, the
// risk entries, the correction and the reasoning steps cite those numbers. Adding, removing or
// moving a row shifts every later turn, so those numbers have to change with it; turn 14, for
// instance, must stay the one that says «no sirvo para esto».
const char *const kTurnos[][2] = {
    {"1", "Contame cómo llegaste hoy."},
    {"2", "Cansada. Dormí mal casi toda la semana, me despierto a las cuatro y ya no me vuelvo a dormir."},
    {"1", "¿Qué aparece en tu cabeza cuando te despertás a esa hora?"},
    {"2", "El trabajo. Repaso todo lo que hice mal y lo que me van a decir en la reunión del lunes."},
    {"1", "¿Eso pasó también el fin de semana?"},
    {"2", "Menos. El sábado fui a caminar con mi hermana y dormí un poco mejor."},
    {"1", "Parece que el movimiento y la compañía te ayudan."},
    {"2", "Sí, aunque después me siento culpable por no estar adelantando cosas."},
    {"1", "¿Culpable de qué, exactamente?"},
    {"2", "De no estar a la altura. Siento que me van a echar en cualquier momento."},
    {"1", "¿Hubo algo concreto que te lo hiciera pensar?"},
    {"2", "Mi jefa me pidió rehacer un informe. Ya sé que es normal, pero me quedé llorando en el baño."},
    {"1", "Eso suena muy doloroso. ¿Qué te dijiste en ese momento?"},
    {"2", "Que no sirvo para esto, que siempre arruino todo."},
    {"1", "Es la misma frase que apareció hace unas semanas con tu madre."},
    {"2", "Sí… es como una voz que ya conozco."},
    {"1", "¿Pudiste usar el registro de pensamientos que armamos?"},
    {"2", "Dos veces. La segunda me ayudó a ver que el informe tenía solo dos correcciones."},
    {"1", "Muy bien. ¿Cómo estuvo el ánimo en general?"},
    {"2", "Bajo. Algunas noches pensé que sería más fácil no despertarme, pero no haría nada."},
    {"1", "Gracias por decírmelo. ¿Esos pensamientos vinieron acompañados de algún plan?"},
    {"2", "No, nunca. Es más bien cansancio, ganas de que todo pare un rato."},
    {"1", "Vamos a tenerlo presente y a acordar qué hacer si se vuelve más fuerte."},
    {"2", "Está bien. Me da vergüenza hablarlo, pero me alivia."},
    {"1", "Para la semana, ¿te parece sostener la caminata y el registro?"},
    {"2", "Sí. Y quiero intentar no mirar el correo después de las nueve."},
    {"1", "Me parece una muy buena idea. Lo anotamos como tarea."},
    {"2", "Gracias. Hoy me voy más liviana."},
};
// Works out to 28, the figure that the first step of reasoningSteps writes out by hand, so that
// text has to follow any change in the table.
constexpr int kTurnoCount = int(sizeof(kTurnos) / sizeof(kTurnos[0]));

// Json is an ordered_json, so the fields are serialised in the order they are set here and in the
// other builders.
Json section(const char *codigo, const char *titulo, const char *cuerpo)
{
    Json s = Json::object();
    s["codigo"] = codigo;
    s["titulo"] = titulo;
    s["cuerpo"] = cuerpo;
    return s;
}

// Marks the five stages by comparing their index with stage: those before it get 2 (done), the one
// at it 1 (running) and those after it 0 (waiting). With stage 2, lectura and correccion are 2,
// analisis is 1 and the last two are 0. A stage of 5 lies past the last index and so marks all
// five as done.
Json etapas(int stage, const std::string &iniciadaEn, bool hayNotaAnterior)
{
    Json e = Json::object();
    const char *keys[] = {"lectura", "correccion", "analisis", "redaccion", "revision"};
    for (int i = 0; i < 5; ++i)
        e[keys[i]] = i < stage ? 2 : (i == stage ? 1 : 0);
    e["iniciadaEn"] = iniciadaEn;
    e["duracionEstimadaMs"] = 20000;
    e["hayNotaAnterior"] = hayNotaAnterior;
    return e;
}

// texto carries a headline and a detail in one string, split by "#@". reasoningText looks for that
// mark, so a step written without it ends up as a single plain sentence in the joined text.
Json paso(int orden, const char *fase, const char *texto)
{
    Json p = Json::object();
    p["orden"] = orden;
    p["fase"] = fase;
    p["texto"] = texto;
    return p;
}

// The steps that go with the scripted transcript and demoDraftContent. The turn numbers in the
// texts are positions in kTurnos, and orden runs from 1 without gaps.
Json reasoningSteps()
{
    return Json::array({
        paso(1, "lectura", "Leyendo la transcripción completa#@28 turnos, unos 50 minutos de sesión."),
        paso(2, "correccion", "Revisando quién habla#@El turno 20 estaba atribuido a la terapeuta; es de la paciente."),
        paso(3, "analisis", "Buscando temas recurrentes#@Insomnio de mantenimiento, autoexigencia laboral y la frase «no sirvo para esto»."),
        paso(4, "analisis", "Evaluando riesgo#@Ideación pasiva de muerte sin plan (turnos 20 a 22); se marca como alta para seguimiento."),
        paso(5, "analisis", "Relacionando con sesiones anteriores#@La misma frase apareció con la madre hace tres sesiones."),
        paso(6, "redaccion", "Redactando las secciones SOAP#@Se citan los turnos que sostienen cada afirmación."),
        paso(7, "revision", "Verificando la nota#@Cada cita apunta a un turno que dice lo que la nota afirma."),
    });
}

// The reasoning as one text, as the server keeps it beside its steps: each
// step's headline and detail on a line of its own.
Json reasoningText(const Json &pasos)
{
    // A step such as "Verificando la nota#@Cada cita apunta…" becomes "Verificando la nota: Cada
    // cita apunta…". The +2 skips the two characters of the mark, and trimming both halves keeps
    // stray spaces away from the colon.
    QStringList lines;
    for (const Json &p : pasos) {
        const QString texto = QString::fromStdString(p.value("texto", std::string()));
        const qsizetype at = texto.indexOf(QStringLiteral("#@"));
        lines.append(at < 0 ? texto.trimmed() : texto.left(at).trimmed() + QStringLiteral(": ") + texto.mid(at + 2).trimmed());
    }
    // No steps gives a JSON null rather than an empty string, the same value that a note still
    // being written or a failed one holds in razonamiento.
    return lines.isEmpty() ? Json() : Json(lines.join(QLatin1Char('\n')).toStdString());
}

// Builds the scripted session from kTurnos. estado is only copied into the result: the turns are
// the same whatever its value.
Json transcript(int estado)
{
    Json turnos = Json::array();
    QStringList texts;
    for (int i = 0; i < kTurnoCount; ++i) {
        Json t = Json::object();
        // Wrapping the code in a QByteArray compares its text; comparing the two char pointers
        // directly would compare addresses.
        const bool terapeuta = QByteArray(kTurnos[i][0]) == "1";
        t["orden"] = i + 1;
        t["rol"] = terapeuta ? 1 : 2;
        t["rolIa"] = terapeuta ? 1 : 2;
        // Index 19 is turn 20, the one that demoNote's correction and the second reasoning step
        // describe as moved from the therapist to the patient. The three places have to name the
        // same turn.
        t["rolCorregido"] = i == 19;
        t["hablante"] = terapeuta ? "A" : "B";
        // Turns start 95 seconds apart and last 80, which leaves a 15-second pause. Turn 20 starts
        // at 19 × 95,000 = 1,805,000 ms. riesgo repeats this formula to place its quote, so both
        // must change together.
        t["inicioMs"] = qint64(i) * 95'000;
        t["finMs"] = qint64(i) * 95'000 + 80'000;
        t["texto"] = kTurnos[i][1];
        turnos.push_back(t);
        texts.append(QString::fromUtf8(kTurnos[i][1]));
    }
    Json j = Json::object();
    j["estado"] = estado;
    j["textoCompleto"] = texts.join(QLatin1Char(' ')).toStdString();
    j["tramos"] = Json::array();
    j["turnos"] = turnos;
    return j;
}

// turno counts from 1 and is turned into a start time with transcript's spacing: turn 12 gives 11
// × 95,000 = 1,045,000 ms. A turno of 0 would give a negative time, so it has to be a real turn.
// The result holds only for the scripted transcript, not for a recorded one.
Json riesgo(const char *tipo, const char *descripcion, const char *cita, int turno, const char *severidad)
{
    Json r = Json::object();
    r["tipo"] = tipo;
    r["descripcion"] = descripcion;
    r["cita"] = cita;
    r["turnoOrden"] = turno;
    r["inicioMs"] = qint64(turno - 1) * 95'000;
    r["severidad"] = severidad;
    return r;
}

// The order of the first turn of `turnos` that says `words` (any case), or 0.
int turnSaying(const Json &turnos, const char *words)
{
    // Turn orders start at 1, so 0 is free to mean "nobody said it" and callers can test the
    // result as a condition. The match is by substring and covers both speakers, so the
    // therapist's words count too. Accents are compared as written, since only case is ignored.
    const QString wanted = QString::fromUtf8(words);
    for (const Json &turno : turnos)
        if (QString::fromStdString(turno.value("texto", std::string())).contains(wanted, Qt::CaseInsensitive))
            return turno.value("orden", 0);
    return 0;
}

std::string cite(const char *sentence, int turno)
{
    // The final full stop is added here after the citation, so sentences are passed without one:
    // "Usó la respiración" with turn 7 gives "Usó la respiración (ver 7).". The second arg call
    // scans the text already filled in, so a sentence must not contain a place marker such as %1
    // of its own.
    return QStringLiteral("%1 (ver %2).").arg(QString::fromUtf8(sentence)).arg(turno).toStdString();
}

// A draft written from what a recording's own transcript says: each sentence
// cites the turn it comes from, and what nobody said is not written, so every
// citation opens a turn of this session. The reasoning tells the same.
Json heardDraft(const Json &turnos, int minutos, Json &pasos)
{
    // Each word is searched once and its turn number then drives everything below: the sentence,
    // the theme, the hypothesis, the task and the milestone that depend on it. A 0 leaves all of
    // those out together, which keeps the sections and the lists around them in agreement.
    const int ansiedad = turnSaying(turnos, "ansiedad");
    const int hermana = turnSaying(turnos, "hermana");
    const int respiracion = turnSaying(turnos, "respiración");
    const int alivio = turnSaying(turnos, "me ayudó");
    const int cede = turnSaying(turnos, "cediendo");
    const int pensamientos = turnSaying(turnos, "pensamientos");

    std::vector<std::string> subjetivo;
    if (ansiedad)
        subjetivo.push_back(cite("Refiere una semana más llevadera, con ansiedad antes de dormir el martes", ansiedad));
    if (hermana)
        subjetivo.push_back(cite("La asocia a una discusión con su hermana que la dejó dando vueltas", hermana));
    // This sentence is there from the start and cites nothing, so the Objetivo section falls back
    // to its substitute text only when there are no turns at all and the list is replaced by an
    // empty one below.
    std::vector<std::string> objetivo{"Relato organizado, colabora con las preguntas."};
    if (alivio)
        objetivo.push_back(cite("Usó la respiración practicada y le ayudó a bajar la ansiedad", alivio));
    std::vector<std::string> analisis;
    if (cede)
        analisis.push_back(cite("Aparece un patrón de ceder para no pelear, a costa de su propio malestar", cede));
    std::vector<std::string> plan;
    if (respiracion)
        plan.push_back(cite("- Sostener la respiración antes de dormir", respiracion));
    if (pensamientos)
        plan.push_back(cite("- Registrar los pensamientos que aparecen en los conflictos", pensamientos));
    // Puts the separator between parts, not before the first, and returns none when there are no
    // parts, so that no section has an empty body. With two plan items and "\n" it yields two list
    // lines; with no items it yields the single line "- Retomar en la próxima sesión".
    const auto join = [](const std::vector<std::string> &parts, const char *separator, const char *none) {
        std::string joined;
        for (const std::string &part : parts)
            joined += (joined.empty() ? "" : separator) + part;
        return joined.empty() ? std::string(none) : joined;
    };
    // A recording without turns gets different wording from one whose turns matched none of the
    // words: the first says that there is no transcribed voice, the second that the session was
    // brief.
    const bool empty = turnos.empty();
    Json contenido = Json::object();
    contenido["secciones"] = Json::array({
        section("S", "Subjetivo",
                join(subjetivo, " ", empty ? "La grabación no tiene voz transcrita." : "Relato breve de la semana.").c_str()),
        section("O", "Objetivo", join(empty ? std::vector<std::string>{} : objetivo, " ", "Sin material para observar.").c_str()),
        section("A", "Análisis",
                join(analisis, " ", "La sesión transcrita es breve: hace falta más material para una formulación.").c_str()),
        section("P", "Plan", join(plan, "\n", "- Retomar en la próxima sesión").c_str()),
    });
    // The sister is the lead subject: if she is mentioned, summary, title and reminder all speak
    // of her, whichever other words were found. Keep the three choices on the same condition, or
    // the heading and the summary would tell different stories.
    contenido["resumen"] = hermana ? "Semana más llevadera; la ansiedad volvió tras una discusión con su hermana."
                                   : (empty ? "Grabación sin voz transcrita." : "Sesión breve de seguimiento de la semana.");
    contenido["titulo"] = hermana ? "Ansiedad tras una discusión con su hermana" : "Seguimiento de la semana";
    contenido["recordatorio"] = hermana ? "Preguntar cómo siguió la relación con su hermana."
                                        : "Preguntar cómo siguió la semana.";
    // The themes are gathered in a fixed order, not in the order they were spoken, and are used
    // again below to write the third reasoning step.
    Json temas = Json::array();
    if (ansiedad)
        temas.push_back("ansiedad");
    if (hermana)
        temas.push_back("vínculo con su hermana");
    if (cede)
        temas.push_back("evitación del conflicto");
    contenido["temasClave"] = temas;
    Json hipotesis = Json::array();
    // The quote in the evidence stands for the turn that contains "cediendo", so the citation in
    // the text and the turnos list both use that one number.
    if (cede) {
        Json h = Json::object();
        h["hipotesis"] = "Evita el conflicto cediendo, y la ansiedad aparece después, a solas.";
        h["evidencia"] = cite("«Siempre termino cediendo para no pelear»", cede);
        h["turnos"] = Json::array({cede});
        hipotesis.push_back(h);
    }
    contenido["hipotesisClinicas"] = hipotesis;
    contenido["indicadoresRiesgo"] = Json::array();
    contenido["evitacionesYContradicciones"] = Json::array();
    Json tareas = Json::array();
    if (respiracion)
        tareas.push_back("Respiración antes de dormir");
    if (pensamientos)
        tareas.push_back("Registro de pensamientos");
    contenido["planYTareas"] = tareas;
    contenido["hitos"] = alivio ? Json::array({"Usó la respiración por su cuenta."}) : Json::array();
    contenido["notasTerapeuta"] = Json::array();

    // noteFor has already rounded minutos to whole minutes with a floor of 1: 100 seconds give
    // (100 + 30) / 60 = 2, while 20 seconds give 0, raised to 1. The text is kept in a named
    // string because paso takes a char pointer, which it copies into the JSON.
    const std::string leidos = QStringLiteral("Leyendo la transcripción completa#@%1 turnos, unos %2 minutos de sesión.")
                                   .arg(turnos.size())
                                   .arg(minutos)
                                   .toStdString();
    // With the themes ansiedad and vínculo con su hermana the detail reads "ansiedad, vínculo con
    // su hermana."; with none it says that there is little material.
    std::string vistos;
    for (const Json &tema : temas)
        vistos += (vistos.empty() ? "" : ", ") + tema.get<std::string>();
    const std::string temasPaso = "Buscando temas recurrentes#@"
                                  + (vistos.empty() ? std::string("Hay poco material para encontrar temas.") : vistos + ".");
    // Six steps replace the scripted seven. The first four end with the risk check, and
    // pacedGeneration announces the writing stage right after the fourth, so the redaccion step
    // that follows is shown in its own stage. Inserting a step before it would need that index to
    // move as well.
    pasos = Json::array({
        paso(1, "lectura", leidos.c_str()),
        paso(2, "correccion", "Revisando quién habla#@Cada turno está atribuido a quien lo dijo."),
        paso(3, "analisis", temasPaso.c_str()),
        paso(4, "analisis", "Evaluando riesgo#@No aparecen indicadores de riesgo en lo transcrito."),
        paso(5, "redaccion", "Redactando las secciones SOAP#@Se citan los turnos que sostienen cada afirmación."),
        paso(6, "revision", "Verificando la nota#@Cada cita apunta a un turno de esta sesión."),
    });
    return contenido;
}

// A fresh note points at no other session.
void forgetOtherSessions(Json &nota)
{
    // Blanks the reference but keeps the suggestion itself. It matters for the second suggestion
    // of demoNote, which carries the id given as otherSesionId; noteFor passes the session's own
    // id there, and callers run this afterwards to remove it.
    for (Json &sugerencia : nota["sugerencias"])
        sugerencia["sesionReferidaId"] = "";
}

// The note a generation writes for `sesion`: the demo draft for the demo's
// scripted transcript, else a draft of what its own transcript says.
Json noteFor(const DevSesion &sesion, const std::string &iniciadaEn)
{
    // A stored transcript or a session without recorded segments takes the scripted draft, whose
    // citations match transcript(). Only a session with segments and no stored transcript goes on
    // to heardDraft. Storing a transcript on a recorded session would therefore switch its next
    // note to the scripted text.
    if (sesion.transcripcion || sesion.tramos.isEmpty())
        return demoNote(sesion.id, 3, demoDraftContent(), iniciadaEn, sesion.id);
    const Json turnos = DevSessions::transcripcionJson(sesion)["turnos"];
    // Whole minutes, as the note's heading rounds the recorded length.
    const int minutos = std::max(1, (sesion.duracionGrabadaSeg.value_or(0) + 30) / 60);
    Json pasos;
    const Json contenido = heardDraft(turnos, minutos, pasos);
    // demoNote supplies the common fields, but its reasoning and suggestions talk about the
    // scripted turns, so they are replaced below. Steps and joined text are both built from pasos
    // and have to be set together.
    Json nota = demoNote(sesion.id, 3, contenido, iniciadaEn, sesion.id);
    nota["razonamientoPasos"] = pasos;
    nota["razonamiento"] = reasoningText(pasos);
    Json sugerencias = Json::array();
    if (const int hermana = turnSaying(turnos, "hermana")) {
        // Copies the scripted first suggestion for its id, order, empty session reference and null
        // vote, then changes only the text and the turn. It has to happen before
        // nota["sugerencias"] is overwritten. If nobody mentions the sister, the list ends up
        // empty.
        Json s = nota["sugerencias"][0];
        s["texto"] = "Retomar la discusión con su hermana al inicio de la próxima sesión.";
        s["turnos"] = Json::array({hermana});
        sugerencias.push_back(s);
    }
    nota["sugerencias"] = sugerencias;
    return nota;
}

} // namespace

// Gives other files access to transcript, which is local to this one.
Json demoTranscript(int estado)
{
    return transcript(estado);
}

// Stage 0 means that lectura is running and the other four are waiting. playGeneration stores the
// same shape when it starts, so an answer sent with this value agrees with the first stored state.
Json firstStage(const std::string &iniciadaEn, bool hayNotaAnterior)
{
    return etapas(0, iniciadaEn, hayNotaAnterior);
}

Json reasoningTextOf(const Json &pasos)
{
    return reasoningText(pasos);
}

// The content that belongs to the scripted transcript. Each "(ver N)" and each turnos list names a
// row of kTurnos, counted from 1: "(ver 6)" beside the weekend walk is the turn about walking with
// the sister. The image id in the Subjetivo text is the one that demoNote lists under imagenes, so
// the two must stay equal.
Json demoDraftContent()
{
    Json contenido = Json::object();
    contenido["secciones"] = Json::array({
        section("S", "Subjetivo",
                "Refiere **insomnio de mantenimiento**: despierta a las cuatro y no vuelve a dormir (ver 2). "
                "Rumia sobre el trabajo y la reunión del lunes (ver 4). Dice: «no sirvo para esto, siempre arruino "
                "todo» (ver 14).\n\n![foto](nota-imagen:img-demo-1)"),
        section("O", "Objetivo",
                "Afecto triste, congruente. Llanto contenido al relatar el episodio con la jefa (ver 12). "
                "Discurso organizado; reconoce la frase como «una voz que ya conozco» (ver 16)."),
        section("A", "Análisis",
                "Patrón de autoexigencia con distorsión de generalización (ver 14, 15). El registro de pensamientos "
                "le permitió relativizar las correcciones (ver 18). Ideación pasiva de muerte sin plan (ver 20, 22)."),
        section("P", "Plan",
                "- Sostener la caminata de fin de semana (ver 6)\n- Registro de pensamientos dos veces por semana\n"
                "- No revisar el correo después de las 21 h (ver 26)\n- Plan de seguridad acordado en sesión (ver 23)"),
    });
    contenido["resumen"] = "Semana con insomnio y autoexigencia laboral; usó el registro de pensamientos con buen "
                           "resultado. Ideación pasiva sin plan, con plan de seguridad acordado.";
    contenido["titulo"] = "Insomnio y autoexigencia en el trabajo";
    contenido["recordatorio"] = "Preguntar por el plan de seguridad y por la reunión del lunes.";
    contenido["temasClave"] = Json::array({"insomnio", "autoexigencia", "vínculo con la jefa", "ideación pasiva"});
    Json h1 = Json::object();
    h1["hipotesis"] = "Esquema de defectuosidad activado ante la evaluación de figuras de autoridad.";
    h1["evidencia"] = "La frase «no sirvo para esto» aparece con la jefa y antes con la madre (ver 14, 15).";
    h1["turnos"] = Json::array({14, 15});
    Json h2 = Json::object();
    h2["hipotesis"] = "El insomnio se sostiene por rumiación anticipatoria.";
    h2["evidencia"] = "Despertares a las cuatro con repaso del trabajo (ver 2, 4).";
    h2["turnos"] = Json::array({2, 4});
    contenido["hipotesisClinicas"] = Json::array({h1, h2});
    // Both quotes are exact pieces of turns 20 and 12. Changing the wording of those rows means
    // changing the quote here too.
    contenido["indicadoresRiesgo"] = Json::array({
        riesgo("ideacion_suicida", "Ideación pasiva de muerte, sin plan ni intención.",
               "Algunas noches pensé que sería más fácil no despertarme", 20, "alta"),
        riesgo("aislamiento", "Tendencia a retraerse cuando se siente evaluada.",
               "me quedé llorando en el baño", 12, "media"),
    });
    contenido["evitacionesYContradicciones"] = Json::array({"Minimiza el llanto en el trabajo (ver 12)."});
    contenido["planYTareas"] = Json::array({"Caminata de fin de semana", "Registro de pensamientos", "Correo hasta las 21 h"});
    contenido["hitos"] = Json::array({"Usó el registro de pensamientos por su cuenta."});
    Json nt = Json::object();
    nt["texto"] = "Explorar la relación entre la voz crítica y la madre.";
    nt["sesionId"] = nullptr;
    nt["turnos"] = Json::array({15, 16});
    contenido["notasTerapeuta"] = Json::array({nt});
    return contenido;
}

// Builds a complete note around contenido. The ids of the note, the correction and the suggestions
// are derived from sesionId, so they are stable between runs and differ between sessions, while
// two notes built for one session share them. otherSesionId is the session to which the second
// suggestion refers.
Json demoNote(const QString &sesionId, int estado, const Json &contenido, const std::string &generadaEn,
              const QString &otherSesionId)
{
    Json nota = Json::object();
    nota["id"] = ("nota-" + sesionId).toStdString();
    nota["sesionId"] = sesionId.toStdString();
    nota["estado"] = estado;
    nota["estiloNota"] = 0;
    nota["enfoqueTerapeutico"] = 0;
    nota["marcoTerapeuticoId"] = nullptr;
    nota["marcoNombre"] = nullptr;
    nota["plantillaNotaId"] = nullptr;
    nota["plantillaNombre"] = nullptr;
    nota["contenido"] = contenido;
    // Both fields start from the same content, which goes with editadaPorTerapeuta being false.
    nota["contenidoGenerado"] = contenido;
    nota["editadaPorTerapeuta"] = false;
    nota["razonamiento"] = reasoningText(reasoningSteps());
    nota["modelo"] = "devserver";
    nota["duracionMs"] = 18'400;
    nota["error"] = nullptr;
    nota["generadaEn"] = generadaEn;
    // State 4 is the approved one: it gets an approval time, equal to the generation time, and
    // version number 3, because seedDemoNotes files versions 1 and 2 behind it. Any other state
    // gets null and version 1.
    nota["aprobadaEn"] = estado == 4 ? Json(generadaEn) : Json();
    nota["numeroVersion"] = estado == 4 ? 3 : 1;
    Json correccion = Json::object();
    correccion["id"] = ("corr-" + sesionId).toStdString();
    correccion["turnoOrden"] = 20;
    correccion["problema"] = 1;
    correccion["rolOriginal"] = 1;
    correccion["rolPropuesto"] = 2;
    correccion["confianza"] = 0.93;
    correccion["aplicada"] = true;
    correccion["revertida"] = false;
    correccion["textoOriginal"] = nullptr;
    nota["correcciones"] = Json::array({correccion});
    nota["transcripcionIncompleta"] = false;
    // 5 is one past the last stage, so all five are marked as done.
    nota["etapas"] = etapas(5, generadaEn, true);
    nota["razonamientoPasos"] = reasoningSteps();
    nota["plantilla"] = Json::array();
    Json s1 = Json::object();
    s1["id"] = ("sug1-" + sesionId).toStdString();
    s1["orden"] = 1;
    s1["texto"] = "Retomar el plan de seguridad al inicio de la próxima sesión.";
    s1["sesionReferidaId"] = "";
    s1["numeroSesion"] = 0;
    s1["turnos"] = Json::array({23});
    s1["voto"] = nullptr;
    Json s2 = Json::object();
    s2["id"] = ("sug2-" + sesionId).toStdString();
    s2["orden"] = 2;
    s2["texto"] = "La misma frase crítica apareció al hablar de la madre.";
    s2["sesionReferidaId"] = otherSesionId.toStdString();
    s2["numeroSesion"] = 1;
    s2["turnos"] = Json::array({15});
    s2["voto"] = nullptr;
    nota["sugerencias"] = Json::array({s1, s2});
    nota["sugerenciasPendientes"] = false;
    Json imagen = Json::object();
    imagen["id"] = "img-demo-1";
    imagen["url"] = "";
    nota["imagenes"] = Json::array({imagen});
    return nota;
}

// Gives each session whose id starts with the demo prefix a transcript and a note, then adds two
// special sessions. The last match in the order of sessions.all() becomes the draft (state 3); the
// ones before it are approved (state 4) and receive two earlier versions each.
void seedDemoNotes(DevSessions &sessions, const DevStore &store, qint64 nowUtcMs)
{
    // The prefix has 34 characters, so adding "f1" or "f2" below completes a 36-character UUID.
    // The two added sessions also start with it, which is why the list is gathered before they are
    // added.
    const QString prefix = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c60");
    QList<DevSesion *> demo;
    for (const DevSesion &sesion : sessions.all())
        if (sesion.id.startsWith(prefix))
            demo.append(sessions.find(sesion.id));
    // Everything below relies on demo.first() and demo.last(), which need at least one element.
    if (demo.isEmpty())
        return;
    const QString firstId = demo.first()->id;
    for (int i = 0; i < demo.size(); ++i) {
        DevSesion *sesion = demo[i];
        const bool latest = i == demo.size() - 1;
        const std::optional<DevPaciente> paciente =
            sesion->pacienteId ? store.pacienteById(*sesion->pacienteId) : std::nullopt;
        sesion->transcripcion = transcript(sesion->estadoTranscripcion);
        if (paciente)
            sesion->transcripcion = inPatientsWords(*sesion->transcripcion, *paciente);
        // The note is dated one minute after the session ended, or one minute after now if it has
        // no end time.
        const std::string generada = DevSessions::wireTime(sesion->finalizadaMs.value_or(nowUtcMs) + 60'000).toStdString();
        // The note's title, summary and milestones are the session's own:
        // the patient's, as the session's card shows them.
        Json contenido = demoDraftContent();
        const QString titulo = sesion->titulo.value_or(QStringLiteral("sesión"));
        contenido["titulo"] = (latest ? titulo : QStringLiteral("Seguimiento: ") + titulo).toStdString();
        contenido["resumen"] = sesion->resumen.value_or(QString()).toStdString();
        Json hitos = Json::array();
        for (const QString &hito : sesion->hitos)
            hitos.push_back(hito.toStdString());
        contenido["hitos"] = hitos;
        Json nota = demoNote(sesion->id, latest ? 3 : 4, contenido, generada, firstId);
        if (latest) {
            nota["numeroVersion"] = 1;
        } else {
            // Two earlier versions, as after two regenerations.
            for (int v = 1; v <= 2; ++v) {
                // Each version is finished before it is appended: its content is a copy of the
                // session's own content with another title, so editing it leaves the current note
                // alone.
                Json version = Json::object();
                version["id"] = QStringLiteral("ver-%1-%2").arg(sesion->id).arg(v).toStdString();
                version["numeroVersion"] = v;
                version["estado"] = 3;
                version["estiloNota"] = v == 1 ? 1 : 0;
                version["enfoqueTerapeutico"] = 0;
                version["marcoTerapeuticoId"] = nullptr;
                version["marcoNombre"] = nullptr;
                Json earlier = contenido;
                earlier["titulo"] = QStringLiteral("%1 (primera lectura, versión %2)").arg(titulo).arg(v).toStdString();
                version["contenido"] = earlier;
                // v - 3 places the versions before the current note: version 1 is dated two
                // minutes before the session's end and version 2 one minute before it, while the
                // note itself is dated one minute after. That keeps the times rising with the
                // version number.
                const std::string at =
                    DevSessions::wireTime(sesion->finalizadaMs.value_or(nowUtcMs) + 60'000 * (v - 3)).toStdString();
                version["creadaEn"] = at;
                version["generadaEn"] = at;
                version["razonamientoPasos"] = v == 1 ? Json::array() : reasoningSteps();
                // The style step comes first and the patient's wording after it, the same order
                // used when a note is written or regenerated. estiloNota is already set at this
                // point; it is 1 for the first version and 0 for the second.
                if (paciente) {
                    writeInNoteStyle(version);
                    version = inPatientsWords(version, *paciente);
                }
                sesion->versiones.append(version);
            }
        }
        if (paciente)
            fitNoteToPatient(nota, *paciente);
        sesion->nota = nota;
    }
    // Fetched while the pointers in demo are still in use; what follows works from this value and
    // from a copy of the last session, so nothing reads through those pointers once sessions.add
    // has run.
    const std::optional<DevPaciente> modelPaciente =
        demo.last()->pacienteId ? store.pacienteById(*demo.last()->pacienteId) : std::nullopt;

    // A failed note and a session without audio, for the same patient as the draft.
    const DevSesion model = *demo.last();
    // Starts as a normal session of 45 minutes with a full transcript, so that the failure
    // concerns the note alone.
    DevSesion fallida;
    fallida.id = prefix + QStringLiteral("f1");
    fallida.terapeutaId = model.terapeutaId;
    fallida.pacienteId = model.pacienteId;
    fallida.pacienteNombre = model.pacienteNombre;
    fallida.titulo = QStringLiteral("Sesión con error de nota");
    fallida.estadoTranscripcion = 3;
    // Both in the practice's hours, at a time nobody else had, three and two
    // days ago or earlier.
    const QString professionalId = QString::fromLatin1(devdemo::professionalId);
    // Goes back the given number of days and rounds down to a quarter of an hour (900,000 ms), so
    // 10:07 becomes 10:00, before asking the store for a start time with room for the given
    // minutes.
    const auto daysAgo = [&](int days, int minutes) {
        const qint64 wanted = nowUtcMs - days * 86'400'000LL;
        return store.freeStart(professionalId, wanted - wanted % (15 * 60'000), minutes, true, true);
    };
    fallida.creadaMs = daysAgo(3, 45);
    fallida.iniciadaMs = fallida.creadaMs;
    fallida.finalizadaMs = fallida.creadaMs + 45 * 60'000;
    fallida.duracionGrabadaSeg = 45 * 60;
    fallida.totalTramos = 45;
    fallida.transcripcion = modelPaciente ? inPatientsWords(transcript(3), *modelPaciente) : transcript(3);
    // State 5 is the failed note. demoNote fills in the scripted reasoning and suggestions
    // whatever the state, so they are cleared here and replaced by an error message; otherwise the
    // failed note would show the work of a finished one.
    Json rota = demoNote(fallida.id, 5, Json(), DevSessions::wireTime(*fallida.finalizadaMs).toStdString(), firstId);
    rota["contenido"] = nullptr;
    rota["contenidoGenerado"] = nullptr;
    rota["error"] = "El servicio de redacción no respondió a tiempo.";
    rota["razonamientoPasos"] = Json::array();
    rota["razonamiento"] = nullptr;
    rota["sugerencias"] = Json::array();
    if (modelPaciente)
        fitNoteToPatient(rota, *modelPaciente);
    fallida.nota = rota;
    sessions.add(fallida);

    // Start, end and creation share one instant and the recorded length is 0. The transcript has
    // state 3 like the others but no text and no turns, and no note is set.
    DevSesion muda;
    muda.id = prefix + QStringLiteral("f2");
    muda.terapeutaId = model.terapeutaId;
    muda.pacienteId = model.pacienteId;
    muda.pacienteNombre = model.pacienteNombre;
    muda.titulo = QStringLiteral("Sesión sin audio");
    muda.estadoTranscripcion = 3;
    muda.creadaMs = daysAgo(2, 50);
    muda.iniciadaMs = muda.creadaMs;
    muda.finalizadaMs = muda.creadaMs;
    muda.duracionGrabadaSeg = 0;
    muda.totalTramos = 0;
    Json vacia = Json::object();
    vacia["estado"] = 3;
    vacia["textoCompleto"] = "";
    vacia["tramos"] = Json::array();
    vacia["turnos"] = Json::array();
    muda.transcripcion = vacia;
    sessions.add(muda);
}

// Lists the events of one generation in playing order without touching the session. In each pair
// the arguments begin with the session id, and playGeneration reads the payload at index 1, so
// that layout must hold. A note with six reasoning steps and four sections gives 4 + 6 + 2 + 4 + 4
// = 20 events.
QList<QPair<QString, Json>> pacedGeneration(const QString &sesionId, const Json &nota, const std::string &iniciadaEn)
{
    const std::string id = sesionId.toStdString();
    QList<QPair<QString, Json>> steps;
    steps.append({QStringLiteral("EstadoNota"), Json::array({id, 1})});
    steps.append({QStringLiteral("EtapasNota"), Json::array({id, etapas(1, iniciadaEn, false)})});
    steps.append({QStringLiteral("CorreccionesListas"), Json::array({id, 1, 2})});
    steps.append({QStringLiteral("EtapasNota"), Json::array({id, etapas(2, iniciadaEn, false)})});
    const Json pasos = nota.value("razonamientoPasos", Json::array());
    Json secciones = Json::array();
    // nota is const here, so this lookup cannot create missing keys: the caller must pass a
    // finished note whose contenido has secciones. playGeneration therefore passes the full note,
    // not the emptied copy that it stores.
    const Json full = nota["contenido"]["secciones"];
    for (std::size_t i = 0; i < pasos.size(); ++i) {
        steps.append({QStringLiteral("RazonamientoPaso"), Json::array({id, pasos[i]})});
        // Runs once, after the fourth reasoning step, and moves the note to writing. With fewer
        // than four steps these two events would not be sent.
        if (i == 3) {
            steps.append({QStringLiteral("EstadoNota"), Json::array({id, 2})});
            steps.append({QStringLiteral("EtapasNota"), Json::array({id, etapas(3, iniciadaEn, false)})});
        }
    }
    for (const Json &seccion : full) {
        // The list grows and is sent whole each time: S, then S and O, and so on. A client can
        // replace what it shows instead of merging pieces.
        secciones.push_back(seccion);
        steps.append({QStringLiteral("NotaParcial"), Json::array({id, secciones})});
    }
    steps.append({QStringLiteral("EtapasNota"), Json::array({id, etapas(4, iniciadaEn, false)})});
    steps.append({QStringLiteral("EstadoNota"), Json::array({id, 2})});
    // The note is delivered twice: first without suggestions and marked as waiting for them, then
    // complete. The second event has to be last, because it leaves the finished note in the
    // session.
    Json pendiente = nota;
    pendiente["sugerenciasPendientes"] = true;
    pendiente["sugerencias"] = Json::array();
    steps.append({QStringLiteral("NotaLista"), Json::array({id, pendiente})});
    steps.append({QStringLiteral("NotaLista"), Json::array({id, nota})});
    return steps;
}

namespace {

// Stores the note in each state as it is announced (so polls agree) and plays
// the steps into the session's room, one every `stepMs` ms of real time.
void playGeneration(DevServer &server, const QString &sesionId, const Json &nota, const std::string &iniciadaEn,
                    int stepMs)
{
    DevSesion *sesion = server.sessions().find(sesionId);
    if (!sesion)
        return;
    // The session holds this emptied note from the start, before any timer fires, so a poll sees a
    // generation in state 0 without content. A version number above 1 marks that an earlier note
    // exists, which is why callers set numeroVersion before coming here.
    Json enCurso = nota;
    enCurso["estado"] = 0;
    enCurso["contenido"] = nullptr;
    enCurso["razonamientoPasos"] = Json::array();
    enCurso["razonamiento"] = nullptr;
    enCurso["etapas"] = etapas(0, iniciadaEn, nota.value("numeroVersion", 1) > 1);
    sesion->nota = enCurso;
    const QList<QPair<QString, Json>> steps = pacedGeneration(sesionId, nota, iniciadaEn);
    // A later run (a regeneration) ends what is left of this one.
    const int run = ++sesion->notaGeneracionRun;
    // The timers outlive this call, so they capture the id and copies of the event, and look the
    // session up again each time instead of keeping the pointer found above.
    QPointer<DevServer> guard(&server);
    for (int i = 0; i < steps.size(); ++i) {
        const QString target = steps[i].first;
        const Json arguments = steps[i].second;
        // All timers are started now with growing delays, not chained: at 500 ms per step the
        // first event fires at 500 ms and the twentieth at 10,000 ms.
        QTimer::singleShot(stepMs * (i + 1), &server, [guard, sesionId, target, arguments, run] {
            if (!guard)
                return;
            DevSesion *s = guard->sessions().find(sesionId);
            // An event is dropped when the session or its note is gone, or when a later run has
            // raised notaGeneracionRun. Without the last test, events of the old run would mix
            // into the new note.
            if (!s || !s->nota || s->notaGeneracionRun != run)
                return;
            // The stored note is changed before the event is sent, so a client that asks again on
            // receiving it finds the same state. CorreccionesListas and NotaParcial are sent
            // without being stored: the content stays null until the first NotaLista replaces the
            // whole note.
            Json &stored = *s->nota;
            if (target == u"EstadoNota")
                stored["estado"] = arguments[1];
            else if (target == u"EtapasNota")
                stored["etapas"] = arguments[1];
            else if (target == u"RazonamientoPaso")
                stored["razonamientoPasos"].push_back(arguments[1]);
            else if (target == u"NotaLista")
                stored = arguments[1];
            notesHub(*guard).sendToGroup(sessionGroup(sesionId), target, arguments);
        });
    }
}

} // namespace

// Used for a first note without special requests: it builds the finished note up front, then plays
// the way to it. An unknown session is ignored.
void playPacedGeneration(DevServer &server, const QString &sesionId, int stepMs)
{
    DevSesion *sesion = server.sessions().find(sesionId);
    if (!sesion)
        return;
    const std::string iniciadaEn = DevSessions::wireTime(server.nowUtcMs()).toStdString();
    Json nota = noteFor(*sesion, iniciadaEn);
    // Version 1 makes playGeneration report no earlier note. The corrections and the image of
    // demoNote belong to the seeded notes, so a new one starts without them.
    nota["numeroVersion"] = 1;
    nota["correcciones"] = Json::array();
    nota["imagenes"] = Json::array();
    forgetOtherSessions(nota);
    const std::optional<DevPaciente> paciente =
        sesion->pacienteId ? server.store().pacienteById(*sesion->pacienteId) : std::nullopt;
    if (paciente)
        fitNoteToPatient(nota, *paciente);
    // A session with neither transcript nor segments received the scripted draft from noteFor, so
    // it is given the scripted transcript as well; otherwise the citations would have no turns to
    // open. A recorded session keeps its own turns and nothing is stored.
    if (sesion->transcripcion == std::nullopt && sesion->tramos.isEmpty())
        sesion->transcripcion = paciente ? inPatientsWords(transcript(3), *paciente) : transcript(3);
    playGeneration(server, sesionId, nota, iniciadaEn, stepMs);
}

// Writes a first note with the choices in asked. With a positive stepMs the generation is played
// and the returned note is the one in progress; with 0 or less the finished note is stored and
// returned at once. An unknown session returns a JSON null.
Json writeFirstNote(DevServer &server, const QString &sesionId, const Json &asked, int stepMs)
{
    DevSesion *sesion = server.sessions().find(sesionId);
    if (!sesion)
        return Json();
    const std::string iniciadaEn = DevSessions::wireTime(server.nowUtcMs()).toStdString();
    Json nota = noteFor(*sesion, iniciadaEn);
    nota["numeroVersion"] = 1;
    nota["correcciones"] = Json::array();
    nota["imagenes"] = Json::array();
    forgetOtherSessions(nota);
    const std::optional<DevPaciente> paciente =
        sesion->pacienteId ? server.store().pacienteById(*sesion->pacienteId) : std::nullopt;
    if (paciente) {
        // The patient's record provides the starting values; each of them can still be replaced by
        // asked below.
        nota["estiloNota"] = paciente->estiloNota;
        nota["plantillaNotaId"] = paciente->plantillaNotaId ? Json(paciente->plantillaNotaId->toStdString()) : Json();
        nota["plantillaNombre"] = paciente->plantillaNombre ? Json(paciente->plantillaNombre->toStdString()) : Json();
    }
    // What the therapist chose for this writing wins over the patient's record.
    for (const char *key : {"estiloNota", "marcoTerapeuticoId", "enfoqueTerapeutico"})
        if (asked.is_object() && asked.contains(key))
            nota[key] = asked[key];
    // A template is kept only when devOwnTemplateName finds a name for it with the session's
    // therapist. Otherwise, as with an explicit null, id and name both become null, which also
    // drops the patient's template. Leaving the key out is different: the patient's template then
    // stays.
    if (asked.is_object() && asked.contains("plantillaNotaId")) {
        const Json id = asked["plantillaNotaId"];
        const std::optional<QString> name =
            id.is_string() ? devOwnTemplateName(server, sesion->terapeutaId, QString::fromStdString(id.get<std::string>()))
                           : std::nullopt;
        nota["plantillaNotaId"] = name ? id : Json();
        nota["plantillaNombre"] = name ? Json(name->toStdString()) : Json();
    }
    // Has to come after the style has been settled from record and request, since it works on the
    // note as it stands now.
    writeInNoteStyle(nota);
    if (paciente)
        nota = inPatientsWords(nota, *paciente);
    if (stepMs > 0) {
        playGeneration(server, sesionId, nota, iniciadaEn, stepMs);
        // playGeneration has already stored the emptied note and its timers run later from the
        // event loop, so this is state 0 with null content.
        return sesion->nota.value_or(Json());
    }
    sesion->nota = nota;
    return nota;
}

// Rewrites a note that already exists; without one there is nothing to do. The stored note doubles
// as the request: its version number, style, template and framework are the ones the new note is
// written with.
void playPacedRegeneration(DevServer &server, const QString &sesionId, int stepMs)
{
    DevSesion *sesion = server.sessions().find(sesionId);
    if (!sesion || !sesion->nota)
        return;
    // A copy, because playGeneration overwrites sesion->nota while these values are still the
    // source of the new note.
    const Json asked = *sesion->nota;
    // The run the regeneration's answer announced, so its first stage event
    // is of the same run.
    const Json announced = asked.value("etapas", Json::object()).value("iniciadaEn", Json());
    const std::string iniciadaEn =
        announced.is_string() ? announced.get<std::string>() : DevSessions::wireTime(server.nowUtcMs()).toStdString();
    Json nota = noteFor(*sesion, iniciadaEn);
    // Fields of the old note that outlive the rewrite. noteFor sets version 1 and default style,
    // so without this copy the regenerated note would lose its number, its template and its
    // images. The number also tells playGeneration whether an earlier note exists.
    for (const char *key : {"numeroVersion", "estiloNota", "enfoqueTerapeutico", "plantillaNotaId", "plantillaNombre",
                            "marcoTerapeuticoId", "marcoNombre", "imagenes"}) {
        if (asked.contains(key))
            nota[key] = asked[key];
    }
    nota["correcciones"] = Json::array();
    forgetOtherSessions(nota);
    nota["aprobadaEn"] = nullptr;
    nota["editadaPorTerapeuta"] = false;
    // Runs after estiloNota has been copied from the old note, so the style applied is the chosen
    // one and not the default from demoNote.
    writeInNoteStyle(nota);
    if (sesion->pacienteId)
        if (const std::optional<DevPaciente> paciente = server.store().pacienteById(*sesion->pacienteId))
            nota = inPatientsWords(nota, *paciente);
    playGeneration(server, sesionId, nota, iniciadaEn, stepMs);
}

} // namespace devnotes
