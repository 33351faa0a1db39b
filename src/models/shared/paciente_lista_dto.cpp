/*
 * Reads a patient record from JSON, writes it back, and gives it a hash and a text form. The
 * reader fills the record's fields in place, and the start of therapy has a rule of its own that
 * can depend on the clinic's time zone. Enums travel as integer codes. Equality follows Fields by
 * itself, but the reader, writer, hash and text each list the fields by hand, so a new field has
 * to be added in all four.
 */
#include "models/shared/paciente_lista_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"
#include "time/clinic_time.h"

namespace models {

namespace {

// When therapy began. Usually a bare date, or a date the server wrote at
// midnight: that calendar day, as written. An instant with another time of day
// names a moment, and its day is the clinic's (02:00 UTC on 1 May is still
// 30 April in Montevideo).
std::optional<QDate> therapyStart(const core::JsonReader &r)
{
    // Read outside the try below, so an error from reading the date reaches the caller. This is
    // also the day that both fallbacks further down return.
    const std::optional<QDate> written = r.optDate("enTerapiaDesde");
    if (!written)
        return std::nullopt;
    std::optional<QDateTime> instant;
    // The same key is read a second time, now with its time of day. A failure here only means that
    // the value is no instant; the date read above still stands, so the exception ends here
    // instead of failing the whole patient.
    try {
        instant = r.optInstant("enTerapiaDesde");
    } catch (const std::exception &) {
        return written;
    }
    // Midnight is tested before any zone conversion. Midnight UTC on 1 May stays 1 May, whereas
    // converting it to Montevideo time, three hours behind, would give 21:00 on 30 April, a day
    // early.
    if (!instant || instant->time() == QTime(0, 0))
        return written;
    // Uses the clinic zone in force at the time of reading and keeps only the day, so a later
    // change of zone does not move a record already read.
    return ClinicTime::wall(*instant).date();
}

} // namespace

PacienteListaDto PacienteListaDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

PacienteListaDto PacienteListaDto::fromJson(const core::JsonReader &r)
{
    // Filled where it is returned from: a page moves each record once, into
    // its list, and never copies its fields on the way.
    PacienteListaDto record;
    Fields &f = record._f;
    f.id = r.req<QString>("id");
    f.nombre = r.req<QString>("nombre");
    // A missing surname is tolerated, while the required texts around it throw.
    f.apellido = r.str("apellido");
    f.nombreCompleto = r.req<QString>("nombreCompleto");
    f.telefono = r.opt<QString>("telefono");
    f.email = r.opt<QString>("email");
    f.duracionSesionMinutos = r.opt<int>("duracionSesionMinutos");
    f.precioSesion = r.opt<double>("precioSesion");
    f.whatsAppRecordatoriosOptOut = r.optBool("whatsAppRecordatoriosOptOut");
    // An absent style reads as code 0. The cast checks no range, so an integer without a named
    // enumerator is kept, and code that switches on the style has to cope with it.
    f.estiloNota = static_cast<EstiloNota>(r.opt<int>("estiloNota").value_or(0));
    f.plantillaNotaId = r.opt<QString>("plantillaNotaId");
    f.plantillaNombre = r.opt<QString>("plantillaNombre");
    f.marcoTerapeuticoId = r.opt<QString>("marcoTerapeuticoId");
    f.marcoNombre = r.opt<QString>("marcoNombre");
    // Stays empty when absent instead of falling to code 0 as the style does, because no value has
    // its own meaning here: the approach of the therapist's profile applies.
    f.enfoqueTerapeutico = codeFrom<EnfoqueTerapeutico>(r.opt<int>("enfoqueTerapeutico"));
    f.ultimaSesionId = r.opt<QString>("ultimaSesionId");
    f.ultimaSesionEn = r.optInstant("ultimaSesionEn");
    f.resumenUltimaSesion = r.opt<QString>("resumenUltimaSesion");
    f.hitosUltimaSesion = r.stringList("hitosUltimaSesion");
    f.enTerapiaDesde = therapyStart(r);
    // The count falls back to 0, but the last session's number stays empty, so "no number sent"
    // remains distinct from a real one.
    f.cantidadSesiones = r.opt<int>("cantidadSesiones").value_or(0);
    f.ultimaSesionNumero = r.opt<int>("ultimaSesionNumero");
    f.sesionesRecientes = r.list("sesionesRecientes",
                                 [](const core::JsonReader &item) { return SesionRecienteDto::fromJson(item); });
    f.sesionesPrevias = r.opt<int>("sesionesPrevias").value_or(0);
    f.modalidadHabitual = codeFrom<Modality>(r.opt<int>("modalidadHabitual"));
    f.notaGeneral = r.opt<QString>("notaGeneral");
    f.notaGeneralActualizadaEn = r.optInstant("notaGeneralActualizadaEn");
    f.consentimientoNotas = r.optBool("consentimientoNotas");
    f.consentimientoNotasEn = r.optInstant("consentimientoNotasEn");
    // Taken from the server as it is, not worked out from the counts above: a patient with
    // cantidadSesiones 8 and no proximaSesionNumero still reads as 1.
    f.proximaSesionNumero = r.opt<int>("proximaSesionNumero").value_or(1);
    f.tieneCuenta = r.optBool("tieneCuenta");
    return record;
}

core::Json PacienteListaDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("nombre", _f.nombre)
        .put("apellido", _f.apellido)
        .put("nombreCompleto", _f.nombreCompleto)
        .put("telefono", _f.telefono)
        .put("email", _f.email)
        .put("duracionSesionMinutos", _f.duracionSesionMinutos)
        .put("precioSesion", _f.precioSesion)
        .put("whatsAppRecordatoriosOptOut", _f.whatsAppRecordatoriosOptOut)
        .put("estiloNota", codeOf(_f.estiloNota))
        .put("plantillaNotaId", _f.plantillaNotaId)
        .put("plantillaNombre", _f.plantillaNombre)
        .put("marcoTerapeuticoId", _f.marcoTerapeuticoId)
        .put("marcoNombre", _f.marcoNombre)
        .put("enfoqueTerapeutico", codeOf(_f.enfoqueTerapeutico))
        .put("ultimaSesionId", _f.ultimaSesionId)
        .putInstant("ultimaSesionEn", _f.ultimaSesionEn)
        .put("resumenUltimaSesion", _f.resumenUltimaSesion)
        .put("hitosUltimaSesion", _f.hitosUltimaSesion)
        .putRecordDate("enTerapiaDesde", _f.enTerapiaDesde)
        .put("cantidadSesiones", _f.cantidadSesiones)
        .put("ultimaSesionNumero", _f.ultimaSesionNumero)
        .putList("sesionesRecientes", _f.sesionesRecientes,
                 [](const SesionRecienteDto &sesion) { return sesion.toJson(); })
        .put("sesionesPrevias", _f.sesionesPrevias)
        .put("modalidadHabitual", codeOf(_f.modalidadHabitual))
        .put("notaGeneral", _f.notaGeneral)
        .putInstant("notaGeneralActualizadaEn", _f.notaGeneralActualizadaEn)
        .put("consentimientoNotas", _f.consentimientoNotas)
        .putInstant("consentimientoNotasEn", _f.consentimientoNotasEn)
        .put("proximaSesionNumero", _f.proximaSesionNumero)
        .put("tieneCuenta", _f.tieneCuenta);
    return w.json();
}

std::size_t PacienteListaDto::hash() const
{
    // Walks the whole record on each call, as nothing is cached. The qHash wrapper is noexcept, so
    // an exception thrown from here through it would end the program.
    return RecordHash("PacienteListaDto")
        .add(_f.id)
        .add(_f.nombre)
        .add(_f.apellido)
        .add(_f.nombreCompleto)
        .add(_f.telefono)
        .add(_f.email)
        .add(_f.duracionSesionMinutos)
        .add(_f.precioSesion)
        .add(_f.whatsAppRecordatoriosOptOut)
        .add(_f.estiloNota)
        .add(_f.plantillaNotaId)
        .add(_f.plantillaNombre)
        .add(_f.marcoTerapeuticoId)
        .add(_f.marcoNombre)
        .add(_f.enfoqueTerapeutico)
        .add(_f.ultimaSesionId)
        .add(_f.ultimaSesionEn)
        .add(_f.resumenUltimaSesion)
        .add(_f.hitosUltimaSesion)
        .add(_f.enTerapiaDesde)
        .add(_f.cantidadSesiones)
        .add(_f.ultimaSesionNumero)
        .add(_f.sesionesRecientes)
        .add(_f.sesionesPrevias)
        .add(_f.modalidadHabitual)
        .add(_f.notaGeneral)
        .add(_f.notaGeneralActualizadaEn)
        .add(_f.consentimientoNotas)
        .add(_f.consentimientoNotasEn)
        .add(_f.proximaSesionNumero)
        .add(_f.tieneCuenta)
        .value();
}

QString PacienteListaDto::toString() const
{
    // The name given here must come first in the text: PagedResultDto::itemTypeName cuts the text
    // of a default record at its first "(" and uses the rest as the item type's name.
    return RecordText("PacienteListaDto")
        .field("id", _f.id)
        .field("nombre", _f.nombre)
        .field("apellido", _f.apellido)
        .field("nombreCompleto", _f.nombreCompleto)
        .field("telefono", _f.telefono)
        .field("email", _f.email)
        .field("duracionSesionMinutos", _f.duracionSesionMinutos)
        .field("precioSesion", _f.precioSesion)
        .field("whatsAppRecordatoriosOptOut", _f.whatsAppRecordatoriosOptOut)
        .field("estiloNota", codeOf(_f.estiloNota))
        .field("plantillaNotaId", _f.plantillaNotaId)
        .field("plantillaNombre", _f.plantillaNombre)
        .field("marcoTerapeuticoId", _f.marcoTerapeuticoId)
        .field("marcoNombre", _f.marcoNombre)
        .field("enfoqueTerapeutico", codeOf(_f.enfoqueTerapeutico))
        .field("ultimaSesionId", _f.ultimaSesionId)
        .field("ultimaSesionEn", _f.ultimaSesionEn)
        .field("resumenUltimaSesion", _f.resumenUltimaSesion)
        .field("hitosUltimaSesion", _f.hitosUltimaSesion)
        .field("enTerapiaDesde", _f.enTerapiaDesde)
        .field("cantidadSesiones", _f.cantidadSesiones)
        .field("ultimaSesionNumero", _f.ultimaSesionNumero)
        .field("sesionesRecientes", _f.sesionesRecientes)
        .field("sesionesPrevias", _f.sesionesPrevias)
        .field("modalidadHabitual", codeOf(_f.modalidadHabitual))
        .field("notaGeneral", _f.notaGeneral)
        .field("notaGeneralActualizadaEn", _f.notaGeneralActualizadaEn)
        .field("consentimientoNotas", _f.consentimientoNotas)
        .field("consentimientoNotasEn", _f.consentimientoNotasEn)
        .field("proximaSesionNumero", _f.proximaSesionNumero)
        .field("tieneCuenta", _f.tieneCuenta)
        .finish();
}

} // namespace models
