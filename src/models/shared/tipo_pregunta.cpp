/*
 * Maps the question types to their labels, placeholders, text names and wire integers, and reads
 * them back from JSON. The enum's order ties these together: the list, the name table and the
 * integer conversion use an enumerator's position as its value. Reading is strict, so a value that
 * does not match throws TipoPreguntaError instead of falling back to a default.
 */
#include "models/shared/tipo_pregunta.h"

#include <cmath>

namespace models {

const QList<TipoPregunta> &allTiposPregunta()
{
    // tipoPreguntaFromJson() uses the wire integer as an index into this list and its size as the
    // upper bound, so the entries must stay in enum order without gaps.
    static const QList<TipoPregunta> all = {
        TipoPregunta::textoCorto, TipoPregunta::parrafo, TipoPregunta::opcionUnica, TipoPregunta::casillas,
        TipoPregunta::lista,      TipoPregunta::fecha,   TipoPregunta::numero,      TipoPregunta::escala,
    };
    return all;
}

QString tipoPreguntaLabel(TipoPregunta tipo)
{
    switch (tipo) {
    case TipoPregunta::textoCorto:
        return QStringLiteral("Texto corto");
    case TipoPregunta::parrafo:
        return QStringLiteral("Párrafo");
    case TipoPregunta::opcionUnica:
        return QStringLiteral("Opción única");
    case TipoPregunta::casillas:
        return QStringLiteral("Casillas (varias opciones)");
    case TipoPregunta::lista:
        return QStringLiteral("Lista desplegable");
    case TipoPregunta::fecha:
        return QStringLiteral("Fecha");
    case TipoPregunta::numero:
        return QStringLiteral("Número");
    case TipoPregunta::escala:
        return QStringLiteral("Escala");
    }
    // Reached only by a value that is no enumerator, such as one made by a cast; the label is then
    // a null string.
    return {};
}

QString pistaRespuesta(TipoPregunta tipo)
{
    switch (tipo) {
    case TipoPregunta::textoCorto:
        return QStringLiteral("Respuesta corta");
    case TipoPregunta::parrafo:
        return QStringLiteral("Respuesta larga");
    case TipoPregunta::fecha:
        return QStringLiteral("dd/mm/aaaa");
    case TipoPregunta::numero:
        return QStringLiteral("0");
    case TipoPregunta::opcionUnica:
    case TipoPregunta::casillas:
    case TipoPregunta::lista:
    case TipoPregunta::escala:
        return {};
    }
    return {};
}

QString tipoPreguntaText(TipoPregunta tipo)
{
    // Indexed by toJsonValue(), so the names must match the enum in order and number, and the
    // argument must be a real enumerator. For example, fecha is 5 and picks the sixth name.
    static const char *const names[] = {
        "textoCorto", "parrafo", "opcionUnica", "casillas", "lista", "fecha", "numero", "escala",
    };
    return QStringLiteral("TipoPregunta.") + QString::fromLatin1(names[toJsonValue(tipo)]);
}

int toJsonValue(TipoPregunta tipo)
{
    return static_cast<int>(tipo);
}

// toStdString() encodes as UTF-8, so what() returns UTF-8 bytes.
TipoPreguntaError::TipoPreguntaError(const QString &message) : std::invalid_argument(message.toStdString())
{
}

TipoPregunta tipoPreguntaFromJson(const core::Json &value, const QString &path)
{
    const core::JsonDocument document(value);
    return tipoPreguntaFromJson(document.root(), path);
}

TipoPregunta tipoPreguntaFromJson(const core::JsonValue &value, const QString &path)
{
    if (value.is_number()) {
        // Reading as double lets 2.0 pass as 2, while 2.5 fails the trunc test, and -1 and 8 fail
        // the range test. The range is checked before the conversion to qsizetype, which would be
        // undefined for a double too large for it.
        const double number = value.get<double>();
        if (std::isfinite(number) && number == std::trunc(number) && number >= 0
            && number < double(allTiposPregunta().size()))
            return allTiposPregunta().at(qsizetype(number));
    }
    // Numbers are named; any other value only by its kind, so that the message
    // never carries text a patient or therapist typed.
    const QString shown = value.is_number() ? core::jsonScalarText(value) : core::jsonKindName(value);
    // With the path "tipo" this gives ` (JSON key "tipo")`; an empty path leaves the message
    // without a location.
    const QString where = path.isEmpty() ? QString() : QStringLiteral(" (JSON key \"%1\")").arg(path);
    // The two-argument arg() fills both places in one pass, so a percent sequence inside the path
    // is not expanded again. The list of supported values is plain text and must be edited along
    // with the enum.
    throw TipoPreguntaError(QStringLiteral("`%1`%2 is not one of the supported values: 0, 1, 2, 3, 4, 5, 6, 7")
                                .arg(shown, where));
}

} // namespace models
