/*
 * Builds the full note record from server JSON and turns it back into JSON, a hash or text,
 * handing nested content, stages, corrections, suggestions and images to their own record types.
 * Reading fills a Fields value and moves it into the note, which has no setters. Changes are made
 * by the with... methods, which copy Fields, replace one member and return a new note, leaving the
 * source as it was. A new member of Fields is compared by operator== at once, but has to be added
 * by hand to reading, writing, hashing and text.
 */
#include "models/notes/nota_clinica_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

NotaClinicaDto NotaClinicaDto::fromJson(const core::Json &json)
{
    // The temporary reader lives until the full expression ends, which covers the whole call.
    // Nested records skip this overload, because the parent already has a reader for them.
    return fromJson(core::JsonReader(json));
}

NotaClinicaDto NotaClinicaDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // These two identify the note and its session, so they have no fallback: reading stops with an
    // exception here, before the rest is parsed.
    f.id = r.req<QString>("id");
    f.sesionId = r.req<QString>("sesionId");
    // Stored without a range check. A state outside 0 to 5, say 7, is neither generating, finished
    // nor failed according to the header's predicates.
    f.estado = r.opt<int>("estado").value_or(0);
    f.estiloNota = r.opt<int>("estiloNota").value_or(0);
    f.enfoqueTerapeutico = r.opt<int>("enfoqueTerapeutico").value_or(0);
    f.marcoTerapeuticoId = r.opt<QString>("marcoTerapeuticoId");
    f.marcoNombre = r.opt<QString>("marcoNombre");
    f.plantillaNotaId = r.opt<QString>("plantillaNotaId");
    f.plantillaNombre = r.opt<QString>("plantillaNombre");
    // Both versions of the content are read independently, so either can be absent without
    // affecting the other.
    f.contenido = readOptional<ContenidoNotaDto>(r, "contenido");
    f.contenidoGenerado = readOptional<ContenidoNotaDto>(r, "contenidoGenerado");
    f.editadaPorTerapeuta = r.optBool("editadaPorTerapeuta");
    f.razonamiento = r.opt<QString>("razonamiento");
    f.modelo = r.opt<QString>("modelo");
    f.duracionMs = r.opt<int>("duracionMs").value_or(0);
    f.error = r.opt<QString>("error");
    f.generadaEn = r.optInstant("generadaEn");
    f.aprobadaEn = r.optInstant("aprobadaEn");
    f.numeroVersion = r.opt<int>("numeroVersion").value_or(0);
    // Items are parsed through the reader overload of their own type, so a value of the wrong kind
    // in one correction makes reading the whole note fail.
    f.correcciones = r.list("correcciones", [](const core::JsonReader &item) { return CorreccionDto::fromJson(item); });
    f.transcripcionIncompleta = r.optBool("transcripcionIncompleta");
    // The member is not optional: without this key the note gets a default record, with five
    // stages at 0 and an estimate of 60000 ms, so callers can read etapas() without a test.
    f.etapas = readOptional<EtapasNotaDto>(r, "etapas").value_or(EtapasNotaDto());
    f.razonamientoPasos = r.list("razonamientoPasos", [](const core::JsonReader &item) { return RazonamientoPasoDto::fromJson(item); });
    f.plantilla = r.list("plantilla", [](const core::JsonReader &item) { return SeccionPlantillaDto::fromJson(item); });
    f.sugerencias = r.list("sugerencias", [](const core::JsonReader &item) { return SugerenciaNotaDto::fromJson(item); });
    f.sugerenciasPendientes = r.optBool("sugerenciasPendientes");
    f.imagenes = r.list("imagenes", [](const core::JsonReader &item) { return NotaImagenDto::fromJson(item); });
    // f is a named variable, so without std::move the constructor's by-value parameter would be a
    // copy of the whole note.
    return NotaClinicaDto(std::move(f));
}

core::Json NotaClinicaDto::toJson() const
{
    // For the two contents, both branches of the conditional must give a core::Json; the default
    // one stands for null, so the key is written even when there is no content. etapas needs no
    // such test, and a note read without stages is written with the default ones.
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("sesionId", _f.sesionId)
        .put("estado", _f.estado)
        .put("estiloNota", _f.estiloNota)
        .put("enfoqueTerapeutico", _f.enfoqueTerapeutico)
        .put("marcoTerapeuticoId", _f.marcoTerapeuticoId)
        .put("marcoNombre", _f.marcoNombre)
        .put("plantillaNotaId", _f.plantillaNotaId)
        .put("plantillaNombre", _f.plantillaNombre)
        .put("contenido", _f.contenido ? _f.contenido->toJson() : core::Json())
        .put("contenidoGenerado", _f.contenidoGenerado ? _f.contenidoGenerado->toJson() : core::Json())
        .put("editadaPorTerapeuta", _f.editadaPorTerapeuta)
        .put("razonamiento", _f.razonamiento)
        .put("modelo", _f.modelo)
        .put("duracionMs", _f.duracionMs)
        .put("error", _f.error)
        .putInstant("generadaEn", _f.generadaEn)
        .putInstant("aprobadaEn", _f.aprobadaEn)
        .put("numeroVersion", _f.numeroVersion)
        .putList("correcciones", _f.correcciones, [](const CorreccionDto &item) { return item.toJson(); })
        .put("transcripcionIncompleta", _f.transcripcionIncompleta)
        .put("etapas", _f.etapas.toJson())
        .putList("razonamientoPasos", _f.razonamientoPasos, [](const RazonamientoPasoDto &item) { return item.toJson(); })
        .putList("plantilla", _f.plantilla, [](const SeccionPlantillaDto &item) { return item.toJson(); })
        .putList("sugerencias", _f.sugerencias, [](const SugerenciaNotaDto &item) { return item.toJson(); })
        .put("sugerenciasPendientes", _f.sugerenciasPendientes)
        .putList("imagenes", _f.imagenes, [](const NotaImagenDto &item) { return item.toJson(); });
    return w.json();
}

std::size_t NotaClinicaDto::hash() const
{
    // Recomputed over the whole note on each call, nested records and lists included. The fields
    // match those operator== compares, so a copy that differs in estado alone is a different key
    // in a QHash.
    return RecordHash("NotaClinicaDto")
        .add(_f.id)
        .add(_f.sesionId)
        .add(_f.estado)
        .add(_f.estiloNota)
        .add(_f.enfoqueTerapeutico)
        .add(_f.marcoTerapeuticoId)
        .add(_f.marcoNombre)
        .add(_f.plantillaNotaId)
        .add(_f.plantillaNombre)
        .add(_f.contenido)
        .add(_f.contenidoGenerado)
        .add(_f.editadaPorTerapeuta)
        .add(_f.razonamiento)
        .add(_f.modelo)
        .add(_f.duracionMs)
        .add(_f.error)
        .add(_f.generadaEn)
        .add(_f.aprobadaEn)
        .add(_f.numeroVersion)
        .add(_f.correcciones)
        .add(_f.transcripcionIncompleta)
        .add(_f.etapas)
        .add(_f.razonamientoPasos)
        .add(_f.plantilla)
        .add(_f.sugerencias)
        .add(_f.sugerenciasPendientes)
        .add(_f.imagenes)
        .value();
}

QString NotaClinicaDto::toString() const
{
    return RecordText("NotaClinicaDto")
        .field("id", _f.id)
        .field("sesionId", _f.sesionId)
        .field("estado", _f.estado)
        .field("estiloNota", _f.estiloNota)
        .field("enfoqueTerapeutico", _f.enfoqueTerapeutico)
        .field("marcoTerapeuticoId", _f.marcoTerapeuticoId)
        .field("marcoNombre", _f.marcoNombre)
        .field("plantillaNotaId", _f.plantillaNotaId)
        .field("plantillaNombre", _f.plantillaNombre)
        .field("contenido", _f.contenido)
        .field("contenidoGenerado", _f.contenidoGenerado)
        .field("editadaPorTerapeuta", _f.editadaPorTerapeuta)
        .field("razonamiento", _f.razonamiento)
        .field("modelo", _f.modelo)
        .field("duracionMs", _f.duracionMs)
        .field("error", _f.error)
        .field("generadaEn", _f.generadaEn)
        .field("aprobadaEn", _f.aprobadaEn)
        .field("numeroVersion", _f.numeroVersion)
        .field("correcciones", _f.correcciones)
        .field("transcripcionIncompleta", _f.transcripcionIncompleta)
        .field("etapas", _f.etapas)
        .field("razonamientoPasos", _f.razonamientoPasos)
        .field("plantilla", _f.plantilla)
        .field("sugerencias", _f.sugerencias)
        .field("sugerenciasPendientes", _f.sugerenciasPendientes)
        .field("imagenes", _f.imagenes)
        .finish();
}

NotaClinicaDto NotaClinicaDto::placeholder(const QString &sesionId)
{
    // Bypasses fromJson, so the requirement for an id does not apply. estado keeps its initial 0,
    // which makes isGenerating() true and isFailed() false for a placeholder.
    Fields f;
    f.sesionId = sesionId;
    return NotaClinicaDto(std::move(f));
}

NotaClinicaDto NotaClinicaDto::withContenido(std::optional<ContenidoNotaDto> contenido) const
{
    // Only contenido changes: contenidoGenerado still holds the generated text, and
    // editadaPorTerapeuta keeps its value even if the new content is an edit.
    Fields f = _f;
    f.contenido = std::move(contenido);
    return NotaClinicaDto(std::move(f));
}

NotaClinicaDto NotaClinicaDto::withError(std::optional<QString> error) const
{
    // Does not touch estado, and isFailed() looks at estado alone, so a note given an error here
    // counts as failed only if its state is 5.
    Fields f = _f;
    f.error = std::move(error);
    return NotaClinicaDto(std::move(f));
}

NotaClinicaDto NotaClinicaDto::withEstado(int estado) const
{
    // The error message is carried over as well: going from 5 to 0 keeps the old text until
    // withError(std::nullopt) removes it.
    Fields f = _f;
    f.estado = estado;
    return NotaClinicaDto(std::move(f));
}

} // namespace models
