#include "dev_patient_notes.h"

#include "dev_store.h"

#include <QRegularExpression>

namespace devnotes {

using Json = nlohmann::ordered_json;

namespace {

// The demo's words about the patient that say she is a woman, and his.
struct GenderedWord {
    const char *feminine;
    const char *masculine;
};
constexpr GenderedWord kGenderedWords[] = {
    {"Cansada", "Cansado"},     {"cansada", "cansado"},     {"liviana", "liviano"},
    {"tranquila", "tranquilo"}, {"evaluada", "evaluado"},   {"sola", "solo"},
    {"la paciente", "el paciente"}, {"que la dejó", "que lo dejó"},
};

const QList<QPair<QRegularExpression, QString>> &masculineForms()
{
    static const QList<QPair<QRegularExpression, QString>> forms = [] {
        QList<QPair<QRegularExpression, QString>> built;
        for (const GenderedWord &word : kGenderedWords)
            built.append({QRegularExpression(QStringLiteral("\\b%1\\b").arg(QString::fromUtf8(word.feminine)),
                                             QRegularExpression::UseUnicodePropertiesOption),
                          QString::fromUtf8(word.masculine)});
        return built;
    }();
    return forms;
}

// The sections of each standard note style, from the demo's SOAP sections:
// what the patient said (S), what was seen (O), the reading (A) and the plan (P).
Json sectionsInStyle(const Json &soap, int estilo)
{
    QHash<QString, QString> body;
    for (const Json &s : soap)
        body.insert(QString::fromStdString(s.value("codigo", std::string())),
                    QString::fromStdString(s.value("cuerpo", std::string())));
    const QString said = body.value(QStringLiteral("S"));
    const QString seen = body.value(QStringLiteral("O"));
    const QString intervention =
        QStringLiteral("Exploración de lo que trajo a la sesión y revisión de las tareas acordadas.");
    const auto section = [](const char *codigo, const char *titulo, const QString &cuerpo) {
        Json s = Json::object();
        s["codigo"] = codigo;
        s["titulo"] = titulo;
        s["cuerpo"] = cuerpo.toStdString();
        return s;
    };
    const auto both = [](const QString &a, const QString &b) {
        return a.isEmpty() ? b : (b.isEmpty() ? a : a + QStringLiteral("\n\n") + b);
    };
    switch (estilo) {
    case 1: // DAP
        return Json::array({section("D", "Datos", both(said, seen)),
                            section("A", "Análisis", body.value(QStringLiteral("A"))),
                            section("P", "Plan", body.value(QStringLiteral("P")))});
    case 2: // BIRP
        return Json::array({section("B", "Conducta", seen), section("I", "Intervención", intervention),
                            section("R", "Respuesta", said), section("P", "Plan", body.value(QStringLiteral("P")))});
    case 3: // GIRP
        return Json::array({section("G", "Objetivos",
                                    QStringLiteral("Sostener los objetivos acordados y revisar la tarea de la semana.")),
                            section("I", "Intervención", intervention), section("R", "Respuesta", both(said, seen)),
                            section("P", "Plan", body.value(QStringLiteral("P")))});
    default:
        return soap;
    }
}

void contentInStyle(Json &nota, const char *key, int estilo)
{
    if (!nota.contains(key) || !nota[key].is_object() || !nota[key].contains("secciones"))
        return;
    Json &secciones = nota[key]["secciones"];
    bool soap = secciones.is_array() && !secciones.empty();
    for (const Json &s : secciones)
        soap = soap && s.is_object() && QByteArray("SOAP").contains(s.value("codigo", std::string("?")).c_str());
    if (soap)
        secciones = sectionsInStyle(secciones, estilo);
}

} // namespace

QString inPatientsWords(const QString &text, const DevPaciente &paciente)
{
    if (!paciente.masculino)
        return text;
    QString result = text;
    for (const auto &[feminine, masculine] : masculineForms())
        result.replace(feminine, masculine);
    return result;
}

Json inPatientsWords(const Json &value, const DevPaciente &paciente)
{
    if (!paciente.masculino)
        return value;
    if (value.is_string())
        return inPatientsWords(QString::fromStdString(value.get<std::string>()), paciente).toStdString();
    if (!value.is_structured())
        return value;
    Json result = value;
    for (auto it = result.begin(); it != result.end(); ++it)
        *it = inPatientsWords(*it, paciente);
    return result;
}

void writeInNoteStyle(Json &nota)
{
    const int estilo = nota.value("estiloNota", 0);
    contentInStyle(nota, "contenido", estilo);
    contentInStyle(nota, "contenidoGenerado", estilo);
}

void fitNoteToPatient(Json &nota, const DevPaciente &paciente)
{
    nota["estiloNota"] = paciente.estiloNota;
    nota["plantillaNotaId"] = paciente.plantillaNotaId ? Json(paciente.plantillaNotaId->toStdString()) : Json();
    nota["plantillaNombre"] = paciente.plantillaNombre ? Json(paciente.plantillaNombre->toStdString()) : Json();
    writeInNoteStyle(nota);
    nota = inPatientsWords(nota, paciente);
}

} // namespace devnotes
