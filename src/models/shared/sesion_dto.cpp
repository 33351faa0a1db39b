/*
 * Converts one recorded session between JSON and typed fields, and derives its hash and text form
 * from them. The Json overload wraps its argument in a reader and passes it to the other, which
 * fills a local Fields and moves it into the record. The JSON keys equal the member names, so a
 * renamed member leaves the wire format alone only if its key string is kept.
 */
#include "models/shared/sesion_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

SesionDto SesionDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

SesionDto SesionDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // Only this id and the therapist's are required; either one missing throws before any optional
    // field is read.
    f.id = r.req<QString>("id");
    f.terapeutaId = r.req<QString>("terapeutaId");
    f.reservationId = r.opt<QString>("reservationId");
    f.pacienteId = r.opt<QString>("pacienteId");
    f.pacienteNombre = r.opt<QString>("pacienteNombre");
    f.titulo = r.opt<QString>("titulo");
    f.resumen = r.opt<QString>("resumen");
    // A plain list has no absent state, unlike the optional title and summary above it.
    f.hitos = r.stringList("hitos");
    f.esPrueba = r.optBool("esPrueba");
    f.esArchivo = r.optBool("esArchivo");
    // A missing state is read as code 0, whatever initial value Fields gives the member.
    // hasFinalTranscript decides from this field alone, so the fallback also settles its answer.
    f.estadoTranscripcion = static_cast<EstadoTranscripcion>(r.opt<int>("estadoTranscripcion").value_or(0));
    f.grabacionIniciadaEn = r.optInstant("grabacionIniciadaEn");
    f.grabacionFinalizadaEn = r.optInstant("grabacionFinalizadaEn");
    // This count and the next two stay optional, so unknown differs from zero: a missing
    // totalTramos is none, while a sent 0 is stored as 0.
    f.duracionGrabadaSeg = r.opt<int>("duracionGrabadaSeg");
    f.totalTramos = r.opt<int>("totalTramos");
    f.numeroSesion = r.opt<int>("numeroSesion");
    f.cerradaAutomaticamente = r.optBool("cerradaAutomaticamente");
    // The constructor takes Fields by value, so the move spares a copy of its strings and list; f
    // is finished with after this.
    return SesionDto(std::move(f));
}

core::Json SesionDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("terapeutaId", _f.terapeutaId)
        .put("reservationId", _f.reservationId)
        .put("pacienteId", _f.pacienteId)
        .put("pacienteNombre", _f.pacienteNombre)
        .put("titulo", _f.titulo)
        .put("resumen", _f.resumen)
        .put("hitos", _f.hitos)
        .put("esPrueba", _f.esPrueba)
        .put("esArchivo", _f.esArchivo)
        .put("estadoTranscripcion", codeOf(_f.estadoTranscripcion))
        .putInstant("grabacionIniciadaEn", _f.grabacionIniciadaEn)
        .putInstant("grabacionFinalizadaEn", _f.grabacionFinalizadaEn)
        .put("duracionGrabadaSeg", _f.duracionGrabadaSeg)
        .put("totalTramos", _f.totalTramos)
        .put("numeroSesion", _f.numeroSesion)
        .put("cerradaAutomaticamente", _f.cerradaAutomaticamente);
    return w.json();
}

std::size_t SesionDto::hash() const
{
    // Every member of Fields is added, matching what equality compares. Leaving one out would
    // still be correct but would make records that differ only there collide.
    return RecordHash("SesionDto")
        .add(_f.id)
        .add(_f.terapeutaId)
        .add(_f.reservationId)
        .add(_f.pacienteId)
        .add(_f.pacienteNombre)
        .add(_f.titulo)
        .add(_f.resumen)
        .add(_f.hitos)
        .add(_f.esPrueba)
        .add(_f.esArchivo)
        .add(_f.estadoTranscripcion)
        .add(_f.grabacionIniciadaEn)
        .add(_f.grabacionFinalizadaEn)
        .add(_f.duracionGrabadaSeg)
        .add(_f.totalTramos)
        .add(_f.numeroSesion)
        .add(_f.cerradaAutomaticamente)
        .value();
}

QString SesionDto::toString() const
{
    return RecordText("SesionDto")
        .field("id", _f.id)
        .field("terapeutaId", _f.terapeutaId)
        .field("reservationId", _f.reservationId)
        .field("pacienteId", _f.pacienteId)
        .field("pacienteNombre", _f.pacienteNombre)
        .field("titulo", _f.titulo)
        .field("resumen", _f.resumen)
        .field("hitos", _f.hitos)
        .field("esPrueba", _f.esPrueba)
        .field("esArchivo", _f.esArchivo)
        .field("estadoTranscripcion", codeOf(_f.estadoTranscripcion))
        .field("grabacionIniciadaEn", _f.grabacionIniciadaEn)
        .field("grabacionFinalizadaEn", _f.grabacionFinalizadaEn)
        .field("duracionGrabadaSeg", _f.duracionGrabadaSeg)
        .field("totalTramos", _f.totalTramos)
        .field("numeroSesion", _f.numeroSesion)
        .field("cerradaAutomaticamente", _f.cerradaAutomaticamente)
        .finish();
}

} // namespace models
