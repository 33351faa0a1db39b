/*
 * Builds the Spanish labels and reading text of a risk indicator. Codes are trimmed and lowercased
 * before matching, and unlisted ones fall back to a readable form of themselves.
 */
#include "text/risk_text.h"

#include <QStringList>

namespace ui {

namespace {

QString capitalised(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

} // namespace

QString etiquetaTipoRiesgo(const QString &tipo)
{
    const QString codigo = tipo.trimmed().toLower();
    if (codigo == u"ideacion_suicida")
        return QStringLiteral("Ideación suicida");
    if (codigo == u"intento_suicida_atribuido")
        return QStringLiteral("Intento suicida atribuido");
    if (codigo == u"autolesion_ambigua")
        return QStringLiteral("Autolesión ambigua");
    // Skipping empty parts means a code of underscores alone also ends as "Riesgo".
    const QStringList parts = codigo.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("Riesgo");
    QStringList words = parts;
    words[0] = capitalised(words[0]);
    return words.join(QLatin1Char(' '));
}

QString etiquetaSeveridad(const QString &severidad)
{
    const QString valor = severidad.trimmed().toLower();
    if (valor == u"alta")
        return QStringLiteral("Alta");
    if (valor == u"baja")
        return QStringLiteral("Baja");
    if (valor.isEmpty() || valor == u"media")
        return QStringLiteral("Media");
    return capitalised(valor);
}

QString textoRiesgo(const models::IndicadorRiesgoDto &riesgo)
{
    const QString descripcion = riesgo.descripcion().trimmed();
    QString cita = riesgo.cita().trimmed();
    // When the description already contains the quotation, the turn reference is left out too.
    if (cita.isEmpty() || descripcion.contains(cita))
        return descripcion;
    // Only the opening mark is checked, so a quotation that already has one is not wrapped twice.
    if (!cita.startsWith(QLatin1Char('"')) && !cita.startsWith(QChar(0x201C)) && !cita.startsWith(QChar(0x00AB)))
        cita = QChar(0x201C) + cita + QChar(0x201D);
    // Placed after the closing mark, where parseNoteText can attach it to the quote: “no quiero”
    // (ver 12).
    if (riesgo.turnoOrden())
        cita += QStringLiteral(" (ver ") + QString::number(*riesgo.turnoOrden()) + QLatin1Char(')');
    return descripcion.isEmpty() ? cita : descripcion + QLatin1Char(' ') + cita;
}

} // namespace ui
