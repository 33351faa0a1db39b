/*
 * Condenses a patient list entry into two optional texts: a note label, from the template name or
 * else the note style, and a session summary, from the patient or else the recent sessions. Blank
 * text counts as absent throughout.
 */
#include "ui/views/recording/session_recording/patient_recap.h"

#include <QStringList>

namespace {

std::optional<QString> nonEmpty(const std::optional<QString> &text)
{
    if (text && !text->trimmed().isEmpty())
        return text->trimmed();
    return std::nullopt;
}

} // namespace

PatientRecap PatientRecap::of(const models::PacienteListaDto &paciente)
{
    PatientRecap recap;
    if (const std::optional<QString> plantilla = nonEmpty(paciente.plantillaNombre())) {
        recap.noteStyleLabel = plantilla;
    } else {
        static const QStringList styles{QStringLiteral("SOAP"), QStringLiteral("DAP"), QStringLiteral("BIRP"),
                                        QStringLiteral("GIRP")};
        const int style = int(paciente.estiloNota());
        // The list order has to match the numeric values of estiloNota; a value outside 0 to 3
        // falls back to SOAP, so the label is always set.
        recap.noteStyleLabel = style >= 0 && style < styles.size() ? styles.at(style) : styles.first();
    }
    recap.lastSessionSummary = nonEmpty(paciente.resumenUltimaSesion());
    if (!recap.lastSessionSummary) {
        // The first summary with real text wins, in the order the sessions arrive; nothing here
        // sorts them.
        for (const auto &reciente : paciente.sesionesRecientes()) {
            if (const std::optional<QString> resumen = nonEmpty(reciente.resumen())) {
                recap.lastSessionSummary = resumen;
                break;
            }
        }
    }
    return recap;
}
