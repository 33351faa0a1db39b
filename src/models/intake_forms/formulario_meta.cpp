/*
 * Joins the question count and the answer count of a form into one Spanish line, choosing singular
 * or plural for each.
 */
#include "models/intake_forms/formulario_meta.h"

QString formularioMeta(const models::FormularioAdmision &formulario)
{
    const int preguntas = int(formulario.preguntas().size());
    const QString conteo = preguntas == 1 ? QStringLiteral("1 pregunta") : QStringLiteral("%1 preguntas").arg(preguntas);
    const int respuestas = formulario.respuestas();
    QString answers;
    // Only answers have a wording for zero; a form without questions reads "0 preguntas".
    if (respuestas == 0)
        answers = QStringLiteral("sin respuestas aún");
    else if (respuestas == 1)
        answers = QStringLiteral("1 respuesta");
    else
        answers = QStringLiteral("%1 respuestas").arg(respuestas);
    return conteo + QStringLiteral(" · ") + answers;
}
