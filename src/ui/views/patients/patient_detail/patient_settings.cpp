/*
 * Holds the editable copy of a patient's settings between loading and saving. The struct is filled
 * by of, changed through its setters or fields, compared with the stored values by differsFrom,
 * and turned into a request by updateFor. The setters keep two exclusive pairs consistent,
 * template against style and own framework against standard approach, and updateFor relies on the
 * same precedence when it picks what to send.
 */
#include "ui/views/patients/patient_detail/patient_settings.h"

#include "services/patients/pacientes_api_service.h"
#include "utils/precio_texto.h"

namespace {

// Text of spaces only counts as empty, so a cleared contact field becomes no value, not an empty
// string.
std::optional<QString> blankToNone(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

PatientSettings PatientSettings::of(const models::PacienteListaDto &paciente)
{
    PatientSettings settings;
    settings.telefono = paciente.telefono().value_or(QString());
    settings.email = paciente.email().value_or(QString());
    settings.duracionSesionMinutos = paciente.duracionSesionMinutos();
    settings.precioSesion = paciente.precioSesion();
    settings.precioInvalido = false;
    settings.whatsAppRecordatoriosOptOut = paciente.whatsAppRecordatoriosOptOut();
    settings.estiloNota = models::codeOf(paciente.estiloNota());
    settings.plantillaNotaId = paciente.plantillaNotaId();
    settings.marcoTerapeuticoId = paciente.marcoTerapeuticoId();
    settings.enfoqueTerapeutico = models::codeOf(paciente.enfoqueTerapeutico());
    return settings;
}

void PatientSettings::setPrecioTexto(const QString &text)
{
    // An empty field is a valid way to say "no price", so it is told apart here from text that
    // fails to parse; both leave precioSesion empty, and only the flag separates them.
    if (text.trimmed().isEmpty()) {
        precioSesion.reset();
        precioInvalido = false;
        return;
    }
    const std::optional<double> value = utils::parsearPrecio(text);
    precioSesion = value;
    precioInvalido = !value;
}

bool PatientSettings::differsFrom(const PatientSettings &stored) const
{
    // Contacts are compared trimmed because updateFor trims them too, so stray spaces alone are no
    // change. An unreadable price counts as a difference by itself: it leaves precioSesion empty,
    // which would otherwise equal a stored patient without a price.
    return telefono.trimmed() != stored.telefono.trimmed() || email.trimmed() != stored.email.trimmed()
           || precioInvalido || precioSesion != stored.precioSesion
           || duracionSesionMinutos != stored.duracionSesionMinutos
           || whatsAppRecordatoriosOptOut != stored.whatsAppRecordatoriosOptOut || estiloNota != stored.estiloNota
           || plantillaNotaId != stored.plantillaNotaId || marcoTerapeuticoId != stored.marcoTerapeuticoId
           || enfoqueTerapeutico != stored.enfoqueTerapeutico;
}

void PatientSettings::selectEstilo(int estilo)
{
    estiloNota = estilo;
    // Without this reset the new style would not be sent, since updateFor leaves the style out
    // while a template id is set.
    plantillaNotaId.reset();
}

void PatientSettings::selectMarco(std::optional<int> enfoque, std::optional<QString> marcoId)
{
    marcoTerapeuticoId = marcoId;
    // When both arguments are empty, both fields end up empty, which updateFor reports as
    // limpiarEnfoque.
    enfoqueTerapeutico = marcoId ? std::nullopt : enfoque;
}

PacienteUpdate PatientSettings::updateFor(const QString &nombre, const QString &apellido) const
{
    PacienteUpdate update;
    update.nombre = nombre;
    update.apellido = apellido;
    update.telefono = blankToNone(telefono);
    update.email = blankToNone(email);
    update.duracionSesionMinutos = duracionSesionMinutos;
    update.precioSesion = precioSesion;
    update.whatsAppRecordatoriosOptOut = whatsAppRecordatoriosOptOut;
    // The style goes out only when no own template is chosen; in that case limpiarPlantilla is set
    // as well, so exactly one of the template id and the clearing flag is present.
    if (!plantillaNotaId)
        update.estiloNota = estiloNota;
    update.plantillaNotaId = plantillaNotaId;
    update.limpiarPlantilla = !plantillaNotaId;
    update.marcoTerapeuticoId = marcoTerapeuticoId;
    if (!marcoTerapeuticoId)
        update.enfoqueTerapeutico = enfoqueTerapeutico;
    // Clearing is asked for only when neither framework nor approach is chosen; an approach of 0
    // is still a choice, as the test is on presence and not on the number.
    update.limpiarEnfoque = !marcoTerapeuticoId && !enfoqueTerapeutico;
    return update;
}
