// The demo therapist's intake forms: the general one of her link (every kind
// of question, four completed intakes), one for children and adolescents not
// used yet, and a short follow-up form.
#include "dev_store.h"

namespace {

using Json = nlohmann::ordered_json;

// Pads both numbers to two digits, so seedId(61, 1) ends in 0e1f2a3d6101. The group keeps kinds
// apart: 60 for forms, 61 for questions, 62 for answers to the general form and 63 for follow-up
// answers. Both numbers have to stay below 100, as a third digit would make the last UUID block
// too long. The ids are the same on every run.
QString seedId(int group, int index)
{
    return QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3d%1%2")
        .arg(group, 2, 10, QLatin1Char('0'))
        .arg(index, 2, 10, QLatin1Char('0'));
}

// The index becomes part of the question's id, and all forms share group 61, so it must be unique
// across forms: 1 to 8, 11 to 14 and 21 to 22 are taken. Limits and scale labels are not
// parameters; seedIntakeForms sets them afterwards by position.
DevIntakeQuestion question(int index, const char *pregunta, int tipo, bool obligatoria, const char *descripcion = "",
                           QStringList opciones = {})
{
    DevIntakeQuestion q;
    q.id = seedId(61, index);
    q.pregunta = QString::fromUtf8(pregunta);
    q.descripcion = QString::fromUtf8(descripcion);
    q.tipo = tipo;
    q.obligatoria = obligatoria;
    q.opciones = std::move(opciones);
    return q;
}

// An unset value becomes JSON null, while a set but empty text stays an empty string.
Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace

// The answer count and the link flag are passed in by the caller and copied as they are. Keys keep
// the order in which they are assigned, because Json is an ordered_json.
Json intakeFormJson(const DevIntakeForm &form, bool enLink, int respuestas)
{
    Json questions = Json::array();
    for (const DevIntakeQuestion &q : form.preguntas) {
        Json item;
        // Questions of older forms have no id.
        item["id"] = q.id.isEmpty() ? Json(nullptr) : Json(q.id.toStdString());
        item["pregunta"] = q.pregunta.toStdString();
        // Descriptions are plain strings, so an empty one is what counts as missing and is sent as
        // null.
        item["descripcion"] = q.descripcion.isEmpty() ? Json(nullptr) : Json(q.descripcion.toStdString());
        item["tipo"] = q.tipo;
        item["obligatoria"] = q.obligatoria;
        Json opciones = Json::array();
        for (const QString &opcion : q.opciones)
            opciones.push_back(opcion.toStdString());
        item["opciones"] = opciones;
        // Tests whether a limit is set, not its value: the minimum of 0 for hours of sleep goes
        // out as 0, not as null.
        item["minimo"] = q.minimo ? Json(*q.minimo) : Json(nullptr);
        item["maximo"] = q.maximo ? Json(*q.maximo) : Json(nullptr);
        item["etiquetaMinimo"] = optionalText(q.etiquetaMinimo);
        item["etiquetaMaximo"] = optionalText(q.etiquetaMaximo);
        questions.push_back(item);
    }
    Json body;
    body["id"] = form.id.toStdString();
    body["nombre"] = form.nombre.toStdString();
    body["descripcion"] = form.descripcion.isEmpty() ? Json(nullptr) : Json(form.descripcion.toStdString());
    body["preguntas"] = questions;
    body["respuestas"] = respuestas;
    body["enLink"] = enLink;
    body["esInfantojuvenil"] = form.esInfantojuvenil;
    return body;
}

// Adds three forms, puts the general one in the link, then adds intakes for the general and the
// follow-up form. The professional has to exist already, or nothing is seeded. Reservations have
// to be there too, since the intakes take their creation times and first sessions from them.
void DevStore::seedIntakeForms()
{
    const auto lucia = professionalById(QString::fromLatin1(devdemo::professionalId));
    if (!lucia)
        return;

    DevIntakeForm general;
    general.id = QString::fromLatin1(devdemo::intakeFormId);
    general.professionalId = lucia->id;
    general.nombre = QStringLiteral("Admisión general");
    general.descripcion = QStringLiteral("Unas preguntas para conocerte antes de la primera sesión. "
                                         "Lo que escribas queda entre vos y tu terapeuta.");
    general.preguntas = {
        question(1, "¿Qué te trae a consulta?", 1, true, "Contalo con tus palabras, no hace falta que sea largo."),
        question(2, "¿Hiciste terapia antes?", 2, true, "", {"Sí, hace poco", "Sí, hace años", "No, nunca"}),
        question(3, "¿Cómo preferís las sesiones?", 4, false, "", {"Presencial", "Videollamada", "Me da igual"}),
        question(4, "¿Qué te gustaría trabajar?", 3, false, "Podés marcar varias.",
                 {"Ansiedad", "Estado de ánimo", "Vínculos", "Trabajo o estudio", "Duelo"}),
        question(5, "Fecha de nacimiento", 5, true),
        question(6, "¿Cuántas horas dormís por noche?", 6, false),
        question(7, "¿Cuánto te afecta hoy en tu día a día?", 7, true),
        question(8, "¿Cómo llegaste a mí?", 0, false, "Una recomendación, redes, una búsqueda…"),
    };
    // Positions count from 0, so preguntas[5] is question 6, hours of sleep from 0 to 24, and
    // preguntas[6] is question 7, the scale from 1 to 10. Inserting a question earlier in the list
    // shifts these indexes and the ones used for the answers below.
    general.preguntas[5].minimo = 0;
    general.preguntas[5].maximo = 24;
    general.preguntas[6].minimo = 1;
    general.preguntas[6].maximo = 10;
    general.preguntas[6].etiquetaMinimo = QStringLiteral("Casi nada");
    general.preguntas[6].etiquetaMaximo = QStringLiteral("Muchísimo");
    addIntakeForm(general);

    DevIntakeForm infantil;
    infantil.id = seedId(60, 2);
    infantil.professionalId = lucia->id;
    infantil.nombre = QStringLiteral("Niños y adolescentes");
    infantil.descripcion = QStringLiteral("Lo completa la madre, el padre o el adulto a cargo.");
    infantil.esInfantojuvenil = true;
    infantil.preguntas = {
        question(11, "¿Qué edad tiene?", 6, true),
        question(12, "¿Qué les preocupa en este momento?", 1, true),
        question(13, "¿Cómo le va en la escuela o el liceo?", 2, false, "",
                 {"Bien", "Con algunas dificultades", "Con muchas dificultades"}),
        question(14, "¿Tuvo otros tratamientos?", 0, false, "Psicología, psicopedagogía, fonoaudiología…"),
    };
    // Position 0 is question 11, the age, limited to 3 to 17.
    infantil.preguntas[0].minimo = 3;
    infantil.preguntas[0].maximo = 17;
    addIntakeForm(infantil);

    DevIntakeForm seguimiento;
    seguimiento.id = seedId(60, 3);
    seguimiento.professionalId = lucia->id;
    seguimiento.nombre = QStringLiteral("Retomar terapia");
    seguimiento.descripcion = QStringLiteral("Para pacientes que vuelven después de un tiempo.");
    seguimiento.preguntas = {
        question(21, "¿Qué cambió desde la última vez?", 1, true),
        question(22, "¿Cómo estás hoy?", 7, false),
    };
    addIntakeForm(seguimiento);
    setIntakeFormInLink(lucia->id, general.id);

    // Four intakes answered the general form: Martín's, with his first
    // session, and the three booking requests waiting for an answer.
    const auto answers = [&](int index, const QString &pacienteId, const QString &reservationId, const char *motivo,
                             const char *antes, const char *modalidad, QStringList temas, const char *nacimiento,
                             const char *horas, const char *afecta) {
        DevIntakeAnswer answer;
        answer.id = seedId(62, index);
        answer.formularioId = general.id;
        answer.pacienteId = pacienteId;
        answer.reservationId = reservationId;
        const auto reservation = reservationById(reservationId);
        // The intake is dated like the booking it came with; without a matching reservation it
        // gets the current time.
        answer.createdUtcMs = reservation ? reservation->createdUtcMs : _nowUtcMs();
        const QList<DevIntakeQuestion> &q = general.preguntas;
        // Answers are paired with questions by position in the general form. Question 4 is the one
        // that takes several options, so it has no text and carries the list instead. Question 8
        // is optional and gets no entry, which leaves seven answers for eight questions.
        answer.respuestas = {{q[0].id, QString::fromUtf8(motivo), {}},
                             {q[1].id, QString::fromUtf8(antes), {}},
                             {q[2].id, QString::fromUtf8(modalidad), {}},
                             {q[3].id, std::nullopt, std::move(temas)},
                             {q[4].id, QString::fromUtf8(nacimiento), {}},
                             {q[5].id, QString::fromUtf8(horas), {}},
                             {q[6].id, QString::fromUtf8(afecta), {}}};
        addIntakeAnswer(answer);
    };
    const QString martin = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1001");
    // Finds the patient's reservation with the earliest start. The isEmpty test accepts the first
    // match whatever its start, because comparing with the initial 0 would reject it. With starts
    // 300, 100 and 200 it takes 300, changes to 100 and keeps that. A patient without reservations
    // gives an empty id.
    const auto firstOf = [&](const QString &pacienteId) {
        QString id;
        qint64 start = 0;
        for (const DevReservation &r : _reservations)
            if (r.pacienteId == pacienteId && (id.isEmpty() || r.startUtcMs < start)) {
                id = r.id;
                start = r.startUtcMs;
            }
        return id;
    };
    answers(1, martin, firstOf(martin), "Ando con mucha ansiedad por el trabajo y me cuesta dormir.", "Sí, hace años",
            "Presencial", {QStringLiteral("Ansiedad"), QStringLiteral("Trabajo o estudio")}, "1991-06-14", "5", "7");
    // Intakes 2 and 3 belong to booking requests: they have no patient id and are tied to their
    // reservation only.
    answers(2, {}, QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4001"),
            "Me separé hace unos meses y no logro ordenarme.", "No, nunca", "Videollamada",
            {QStringLiteral("Vínculos"), QStringLiteral("Estado de ánimo")}, "1987-02-03", "6", "8");
    // Tomás left his date of birth empty, though the form asks for it.
    _intakeAnswers.last().respuestas.removeAt(4);
    // Has to come after the removal above, which edits whichever intake was added last. That
    // intake now has six answers, with question 6 at position 4, so answers must be matched to
    // questions by id and not by position.
    answers(3, {}, QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c4002"), "Es mi primera consulta, quiero empezar.",
            "No, nunca", "Me da igual", {QStringLiteral("Ansiedad")}, "1999-11-21", "7", "4");
    // Julieta's request came without an intake; this one is Federico's, before his first session.
    const QString federico = QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1003");
    answers(4, federico, firstOf(federico), "Falleció mi padre y me está costando.",
            "Sí, hace poco", "Presencial", {QStringLiteral("Duelo")}, "1979-08-30", "6", "9");

    // The patient record's intakes with the follow-up form: Federico sent it
    // four times (one answer left blank), Ana and Carolina once.
    const auto seguimientoAnswer = [&](int index, const QString &pacienteId, int daysAgo, const char *cambio,
                                       const char *hoy) {
        DevIntakeAnswer answer;
        // Group 63 lets the index start at 1 again without clashing with the intakes of group 62.
        answer.id = seedId(63, index);
        answer.formularioId = seguimiento.id;
        answer.pacienteId = pacienteId;
        // The cast makes the product 64-bit. In a 32-bit int it would overflow from 25 days on,
        // and 700 days are 60,480,000,000 ms.
        answer.createdUtcMs = _nowUtcMs() - qint64(daysAgo) * 86'400'000;
        answer.respuestas = {{seguimiento.preguntas[0].id, QString::fromUtf8(cambio), {}},
                             {seguimiento.preguntas[1].id, QString::fromUtf8(hoy), {}}};
        addIntakeAnswer(answer);
    };
    seguimientoAnswer(1, federico, 20, "Cambié de trabajo y duermo mejor.", "7");
    seguimientoAnswer(2, federico, 200, "Volví a tener insomnio después de las fiestas.", "5");
    // The required first question is answered with spaces only, so the entry exists but has
    // nothing to show.
    seguimientoAnswer(3, federico, 420, "   ", "6");
    seguimientoAnswer(4, federico, 700, "Se mudó mi hermana y me quedé solo.", "4");
    seguimientoAnswer(5, QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1002"), 30,
                      "Falleció mi abuela hace unos meses y me vine a vivir con mi hermana.", "6");
    seguimientoAnswer(6, QStringLiteral("7b2d4c1a-5e3f-4a6b-8c9d-0e1f2a3c1004"), 60,
                      "Me cuesta poner límites en el trabajo.", "");
}
