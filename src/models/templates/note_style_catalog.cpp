/*
 * Holds two constant tables, note styles and therapeutic approaches, and answers lookups by
 * integer code. The public functions go through the two private finders, which differ on unknown
 * codes: styles fall back to SOAP, approaches yield nothing. Text is stored as UTF-8 literals and
 * converted to QString on each call.
 */
#include "models/templates/note_style_catalog.h"

namespace models::NoteStyleCatalog {

namespace {

struct Estilo {
    const char *nombre;
    const char *secciones;
};

// The position is the style code, so the rows must stay in the order of kSoap to kGirp: code 2
// reads the BIRP row.
const Estilo kEstilos[] = {
    {"SOAP", "Subjetivo · Objetivo · Análisis · Plan"},
    {"DAP", "Datos · Análisis · Plan"},
    {"BIRP", "Conducta · Intervención · Respuesta · Plan"},
    {"GIRP", "Objetivos · Intervención · Respuesta · Plan"},
};

struct Enfoque {
    const char *etiqueta;
    const char *nombreCorto;
    const char *descripcion;
};

// The position is the approach index; "Integrativo" must stay first to match kIntegrativo.
const Enfoque kEnfoques[] = {
    {"Integrativo", "Integrativo", "combina enfoques sin imponer uno solo"},
    {"Cognitivo-conductual", "TCC", "pensamientos, conductas y tareas"},
    {"Psicodinámico", "Psicodinámico", "conflictos, defensas y vínculo"},
    {"ACT", "ACT", "aceptación, valores y acción comprometida"},
    {"Sistémico", "Sistémico", "relaciones, roles y contexto familiar"},
    {"Humanista", "Humanista", "experiencia, recursos y sentido"},
};

const Estilo &estilo(int code)
{
    return (code >= kDap && code <= kGirp) ? kEstilos[code] : kEstilos[kSoap];
}

const Enfoque *enfoque(int index)
{
    // Index 6 equals the row count and gives nullptr, as does -1; callers turn that into nullopt.
    if (index < 0 || index >= int(std::size(kEnfoques)))
        return nullptr;
    return &kEnfoques[index];
}

} // namespace

QList<int> estilos()
{
    return {kSoap, kDap, kBirp, kGirp};
}

QString estiloNombre(int estiloNota)
{
    return QString::fromUtf8(estilo(estiloNota).nombre);
}

QString estiloSecciones(int estiloNota)
{
    return QString::fromUtf8(estilo(estiloNota).secciones);
}

QList<int> enfoques()
{
    // Written out by hand, so a row added to kEnfoques needs its index added here too.
    return {0, 1, 2, 3, 4, 5};
}

std::optional<QString> enfoqueEtiqueta(int enfoqueTerapeutico)
{
    const Enfoque *e = enfoque(enfoqueTerapeutico);
    return e ? std::optional<QString>(QString::fromUtf8(e->etiqueta)) : std::nullopt;
}

std::optional<QString> enfoqueNombreCorto(int enfoqueTerapeutico)
{
    const Enfoque *e = enfoque(enfoqueTerapeutico);
    return e ? std::optional<QString>(QString::fromUtf8(e->nombreCorto)) : std::nullopt;
}

std::optional<QString> enfoqueDescripcion(int enfoqueTerapeutico)
{
    const Enfoque *e = enfoque(enfoqueTerapeutico);
    return e ? std::optional<QString>(QString::fromUtf8(e->descripcion)) : std::nullopt;
}

} // namespace models::NoteStyleCatalog
