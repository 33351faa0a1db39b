/*
 * Turns codes, amounts and DTO fields into the Spanish texts shown on screen, holding no state
 * between calls. Amounts pass through precio, which leans on groupThousands, and sesionLabel
 * builds on both. The two template lookups share one order: the own template by id, then the
 * standard one by style code, then a text built in here. Missing values give a dash, a default
 * text or a shorter label instead of an error.
 */
#include "ui/views/patients/patient_detail/patient_record_labels.h"

#include "time/clinic_time.h"
#include "time/date_labels.h"

#include <cmath>

namespace patient_record_labels {

namespace {

// Groups the digits without their sign and puts the minus back last, so the sign never counts as a
// digit: -123456 becomes "-123.456", not "-.123.456" or the like.
QString groupThousands(qint64 whole)
{
    QString digits = QString::number(whole < 0 ? -whole : whole);
    // Walks from the right so that a dot already inserted does not shift the positions still to
    // come: 1234567 gets a dot at 4, then at 1, giving "1.234.567". Stopping above 0 keeps "123"
    // from starting with a dot.
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char('.'));
    return whole < 0 ? QStringLiteral("-") + digits : digits;
}

} // namespace

QString estiloCodigo(int estilo)
{
    switch (estilo) {
    case 1:
        return QStringLiteral("DAP");
    case 2:
        return QStringLiteral("BIRP");
    case 3:
        return QStringLiteral("GIRP");
    default:
        return QStringLiteral("SOAP");
    }
}

QString enfoqueLabel(int enfoque)
{
    // Unlike the note style, 0 is a real choice here; any code outside 0 to 5 reads as the
    // profile's default.
    switch (enfoque) {
    case 0:
        return QStringLiteral("Integrativo");
    case 1:
        return QStringLiteral("Cognitivo-conductual");
    case 2:
        return QStringLiteral("Psicodinámico");
    case 3:
        return QStringLiteral("ACT");
    case 4:
        return QStringLiteral("Sistémico");
    case 5:
        return QStringLiteral("Humanista");
    default:
        return QStringLiteral("Usar el de mi perfil");
    }
}

QString precio(double value)
{
    if (value == std::floor(value))
        return groupThousands(qint64(value));
    // Rounds to whole cents before splitting, so a carry reaches the integer part: 12.999 becomes
    // 1300 cents and reads "13,00". 1234.5 becomes 123450, split into 1234 and 50.
    const qint64 cents = std::llround(value * 100);
    const qint64 whole = cents / 100;
    const qint64 decimals = std::abs(cents % 100);
    // The decimals are padded to two digits, so 5 cents read ",05" and not ",5".
    return groupThousands(whole) + QLatin1Char(',') + QStringLiteral("%1").arg(decimals, 2, 10, QLatin1Char('0'));
}

QString sesionLabel(const std::optional<int> &duracion, const std::optional<double> &precioSesion,
                    const std::optional<int> &modalidad)
{
    QStringList parts;
    if (duracion && *duracion > 0)
        parts.append(QStringLiteral("%1 min").arg(*duracion));
    // Zero counts as not set, for the price as for the duration, so a session priced at 0 shows no
    // amount.
    if (precioSesion && *precioSesion > 0)
        parts.append(QStringLiteral("$ ") + precio(*precioSesion));
    // Only 1 reads as online; any other code that is set reads as in person.
    if (modalidad)
        parts.append(*modalidad == 1 ? QStringLiteral("online") : QStringLiteral("presencial"));
    return parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(" · "));
}

QString plantillaNombre(const models::PlantillasNotaResumenDto &plantillas,
                        const std::optional<QString> &plantillaNotaId, int estiloNota)
{
    // An id that matches none of the own templates is not an error: the search goes on with the
    // standard template of the style.
    if (plantillaNotaId)
        for (const models::PlantillaNotaDto &propia : plantillas.propias())
            if (propia.id() == *plantillaNotaId)
                return propia.nombre();
    for (const models::PlantillaEstandarDto &estandar : plantillas.estandar())
        if (estandar.estiloNota() == estiloNota)
            return estandar.nombre();
    return estiloCodigo(estiloNota);
}

// Follows the same order as plantillaNombre, but a template counts only if it has at least one
// section with a non-blank name. The sections shown can therefore come from a later step than the
// name does.
QString plantillaSecciones(const models::PlantillasNotaResumenDto &plantillas,
                           const std::optional<QString> &plantillaNotaId, int estiloNota)
{
    if (plantillaNotaId)
        for (const models::PlantillaNotaDto &propia : plantillas.propias())
            if (propia.id() == *plantillaNotaId) {
                QStringList nombres;
                for (const models::SeccionPlantillaNotaDto &seccion : propia.secciones())
                    if (!seccion.nombre().trimmed().isEmpty())
                        nombres.append(seccion.nombre().trimmed());
                if (!nombres.isEmpty())
                    return nombres.join(QStringLiteral(" · "));
                // The chosen template was found but has no named section; this leaves the loop and
                // falls through to the standard templates.
                break;
            }
    for (const models::PlantillaEstandarDto &estandar : plantillas.estandar()) {
        if (estandar.estiloNota() != estiloNota)
            continue;
        QStringList titulos;
        for (const models::SeccionPlantillaDto &seccion : estandar.secciones())
            if (!seccion.titulo().trimmed().isEmpty())
                titulos.append(seccion.titulo().trimmed());
        if (!titulos.isEmpty())
            return titulos.join(QStringLiteral(" · "));
    }
    // Last resort when no standard template of this style has a titled section; the codes match
    // those in estiloCodigo, so a new style has to be added in both.
    switch (estiloNota) {
    case 1:
        return QStringLiteral("Datos · Análisis · Plan");
    case 2:
        return QStringLiteral("Conducta · Intervención · Respuesta · Plan");
    case 3:
        return QStringLiteral("Objetivos · Intervención · Respuesta · Plan");
    default:
        return QStringLiteral("Subjetivo · Objetivo · Análisis · Plan");
    }
}

QString formatRespuesta(const models::RespuestaFormularioDto &respuesta, const models::PreguntaAdmision &pregunta)
{
    const QString dash = QStringLiteral("—");
    if (!pregunta.id())
        return dash;
    // The first answer with the question's id decides, even if it turns out blank; later ones with
    // the same id are not looked at.
    for (const models::RespuestaPreguntaDto &answer : respuesta.respuestas()) {
        if (answer.preguntaId() != *pregunta.id())
            continue;
        if (!answer.valores().isEmpty())
            return answer.valores().join(QStringLiteral(", "));
        const QString texto = answer.texto() ? answer.texto()->trimmed() : QString();
        return texto.isEmpty() ? dash : texto;
    }
    return dash;
}

QString admisionRespondidaLabel(const models::RespuestaFormularioDto &respuesta)
{
    // Either part may be missing; with neither, the result is an empty string, not a dash.
    QStringList parts;
    if (respuesta.creationTime()) {
        const core::CivilDateTime wall = ClinicTime::wall(*respuesta.creationTime());
        parts.append(QStringLiteral("Respondido el ") + date_labels::dayMonth(wall) + QLatin1Char(' ')
                     + QString::number(wall.date().year()));
    }
    if (!respuesta.reservationId().trimmed().isEmpty())
        parts.append(QStringLiteral("con su solicitud de turno"));
    return parts.join(QStringLiteral(" · "));
}

QString preguntasLabel(int count)
{
    return count == 1 ? QStringLiteral("1 pregunta") : QStringLiteral("%1 preguntas").arg(count);
}

} // namespace patient_record_labels
