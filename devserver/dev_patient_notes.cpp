#include "dev_patient_notes.h"

#include "dev_sessions.h"
#include "dev_store.h"

#include <QHash>
#include <QRegularExpression>

namespace devnotes {

using Json = nlohmann::ordered_json;

namespace {

// The demo's words about the patient that say she is a woman, and his. The
// demo's texts use the feminine ones only of the patient (a calmer week is
// "más llevadera", never "más tranquila"), so each one turns as a whole.
// Longer phrases come first: "de la paciente" is "del paciente".
struct GenderedWord {
    const char *feminine;
    const char *masculine;
};
constexpr GenderedWord kGenderedWords[] = {
    {"de la paciente", "del paciente"}, {"a la paciente", "al paciente"}, {"la paciente", "el paciente"},
    {"que la dejó", "que lo dejó"},     {"Cansada", "Cansado"},           {"cansada", "cansado"},
    {"liviana", "liviano"},             {"Tranquila", "Tranquilo"},       {"tranquila", "tranquilo"},
    {"evaluada", "evaluado"},           {"Sola", "Solo"},                 {"sola", "solo"},
    {"Preocupada", "Preocupado"},       {"preocupada", "preocupado"},     {"angustiada", "angustiado"},
    {"agotada", "agotado"},             {"nerviosa", "nervioso"},         {"ansiosa", "ansioso"},
    {"contenta", "contento"},           {"enojada", "enojado"},           {"asustada", "asustado"},
    {"aliviada", "aliviado"},
};

// Every feminine word as one pattern (the longer phrases first, so "de la
// paciente" is taken whole), and the masculine form of each: a text is
// scanned once, and most texts have nothing to turn.
struct MasculineForms {
    QRegularExpression feminine;
    QHash<QString, QString> masculine;
};

const MasculineForms &masculineForms()
{
    static const MasculineForms forms = [] {
        MasculineForms built;
        QStringList alternatives;
        for (const GenderedWord &word : kGenderedWords) {
            alternatives.append(QRegularExpression::escape(QString::fromUtf8(word.feminine)));
            built.masculine.insert(QString::fromUtf8(word.feminine), QString::fromUtf8(word.masculine));
        }
        built.feminine = QRegularExpression(QStringLiteral("\\b(?:%1)\\b").arg(alternatives.join(QLatin1Char('|'))),
                                            QRegularExpression::UseUnicodePropertiesOption);
        built.feminine.optimize();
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

QStringList feminineWords()
{
    QStringList words;
    for (const GenderedWord &word : kGenderedWords)
        words.append(QString::fromUtf8(word.feminine));
    return words;
}

QString inPatientsWords(const QString &text, const DevPaciente &paciente)
{
    if (!paciente.masculino)
        return text;
    const MasculineForms &forms = masculineForms();
    if (!forms.feminine.match(text).hasMatch())
        return text;
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = forms.feminine.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        result += forms.masculine.value(match.captured());
        copied = match.capturedEnd();
    }
    result += QStringView(text).mid(copied);
    return result;
}

namespace {

// Every text inside `value` in a man's words, in place.
void turnToMasculine(Json &value, const DevPaciente &paciente)
{
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string &>());
        const QString turned = inPatientsWords(text, paciente);
        if (turned != text)
            value = turned.toStdString();
    } else if (value.is_structured()) {
        for (Json &inner : value)
            turnToMasculine(inner, paciente);
    }
}

} // namespace

Json inPatientsWords(const Json &value, const DevPaciente &paciente)
{
    if (!paciente.masculino)
        return value;
    Json result = value;
    turnToMasculine(result, paciente);
    return result;
}

void tramoInPatientsWords(DevTramo &tramo, const DevPaciente &paciente)
{
    if (tramo.texto)
        tramo.texto = inPatientsWords(*tramo.texto, paciente);
    tramo.turnos = inPatientsWords(tramo.turnos, paciente);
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
