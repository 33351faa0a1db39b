/*
 * Builds the two picker results that ask for a management screen, and derives short texts from
 * patient and template names.
 */
#include "models/templates/plantilla_nota_picker_request.h"

#include <QRegularExpression>

namespace models {

PlantillaNotaPickerResult PlantillaNotaPickerResult::gestionarLasPlantillas()
{
    PlantillaNotaPickerResult result;
    result.gestionarPlantillas = true;
    return result;
}

PlantillaNotaPickerResult PlantillaNotaPickerResult::gestionarLosMarcos()
{
    PlantillaNotaPickerResult result;
    result.gestionarMarcos = true;
    return result;
}

std::optional<QString> nombrePropio(const std::optional<QString> &nombre)
{
    if (!nombre)
        return std::nullopt;
    // Trimming comes first because a leading space would make the first split part empty; "  Ana
    // María " gives "Ana".
    const QString trimmed = nombre->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    static const QRegularExpression blank(QStringLiteral("\\s+"));
    return trimmed.split(blank).first();
}

QStringList plantillaSiglas(const QString &nombre)
{
    // The anchors make the whole name count: "DAP" gives D, A, P, while "Dap" and the six-letter
    // "SOAPIE" give no tiles.
    static const QRegularExpression siglas(QStringLiteral("^[A-ZÁÉÍÓÚÑ]{2,5}$"));
    const QString trimmed = nombre.trimmed();
    QStringList letras;
    if (!siglas.match(trimmed).hasMatch())
        return letras;
    for (const QChar c : trimmed)
        letras.append(QString(c));
    return letras;
}

} // namespace models
