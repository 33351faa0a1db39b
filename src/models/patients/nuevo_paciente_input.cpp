#include "models/patients/nuevo_paciente_input.h"

namespace models {

core::Json NuevoPacienteInput::toJson() const
{
    core::JsonWriter body;
    body.put("nombre", nombre);
    body.put("apellido", apellido);
    body.putIfPresent("telefono", telefono);
    body.putIfPresent("email", email);
    if (enTerapiaDesde && enTerapiaDesde->isValid())
        body.put("enTerapiaDesde", QStringLiteral("%1-%2-01")
                                       .arg(enTerapiaDesde->year(), 4, 10, QLatin1Char('0'))
                                       .arg(enTerapiaDesde->month(), 2, 10, QLatin1Char('0')));
    body.put("sesionesPrevias", sesionesPrevias);
    body.putIfPresent("duracionSesionMinutos", duracionSesionMinutos);
    body.putIfPresent("precioSesion", precioSesion);
    body.put("whatsAppRecordatoriosOptOut", whatsAppRecordatoriosOptOut);
    body.put("modalidadHabitual", modalidadHabitual);
    body.putIfPresent("plantillaNotaId", plantillaNotaId);
    if (!plantillaNotaId)
        body.putIfPresent("estiloNota", estiloNota);
    body.putIfPresent("marcoTerapeuticoId", marcoTerapeuticoId);
    if (!marcoTerapeuticoId)
        body.putIfPresent("enfoqueTerapeutico", enfoqueTerapeutico);
    if (notaGeneral && !notaGeneral->trimmed().isEmpty())
        body.put("notaGeneral", notaGeneral->trimmed());
    return body.json();
}

} // namespace models
