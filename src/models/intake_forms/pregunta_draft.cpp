/*
 * Turns a question into an editable draft and back. Both from and copia go through the Values
 * constructor, which hands out the keys, and toModel builds the cleaned question without changing
 * the draft.
 */
#include "models/intake_forms/pregunta_draft.h"

namespace {

// Shared by every draft of the process; keys are never reused.
int _siguienteClave = 1;

} // namespace

using models::TipoPregunta;

bool esTipoConOpciones(TipoPregunta tipo)
{
    return tipo == TipoPregunta::opcionUnica || tipo == TipoPregunta::casillas || tipo == TipoPregunta::lista;
}

int PreguntaDraft::siguienteClave()
{
    return _siguienteClave++;
}

PreguntaDraft::PreguntaDraft() : PreguntaDraft(Values())
{
}

// Members are initialised in declaration order, so the question draws its key before the body
// creates the options: as the first draft of the process, one with two options takes 1, and its
// options 2 and 3.
PreguntaDraft::PreguntaDraft(Values values)
    : clave(siguienteClave()), id(std::move(values.id)), pregunta(std::move(values.pregunta)),
      descripcion(std::move(values.descripcion)), tipo(values.tipo), obligatoria(values.obligatoria),
      minimo(values.minimo), maximo(values.maximo), etiquetaMinimo(std::move(values.etiquetaMinimo)),
      etiquetaMaximo(std::move(values.etiquetaMaximo))
{
    for (const QString &texto : values.opciones)
        opciones.append(OpcionDraft(texto));
}

PreguntaDraft PreguntaDraft::from(const models::PreguntaAdmision &p)
{
    // The braces fill Values by position: swapping two of its QString members would still compile
    // but mix up the texts here and in copia.
    return PreguntaDraft({p.id(), p.pregunta(), p.descripcion(), p.tipo(), p.obligatoria(), p.opciones(), p.minimo(),
                          p.maximo(), p.etiquetaMinimo().value_or(QString()), p.etiquetaMaximo().value_or(QString())});
}

PreguntaDraft PreguntaDraft::copia() const
{
    QStringList textos;
    for (const OpcionDraft &opcion : opciones)
        textos.append(opcion.texto);
    return PreguntaDraft({std::nullopt, pregunta, descripcion, tipo, obligatoria, textos, minimo, maximo,
                          etiquetaMinimo, etiquetaMaximo});
}

models::PreguntaAdmision PreguntaDraft::toModel() const
{
    models::PreguntaAdmision::Fields f;
    f.id = id;
    f.pregunta = pregunta.trimmed();
    f.descripcion = descripcion.trimmed();
    f.tipo = tipo;
    f.obligatoria = obligatoria;
    if (esTipoConOpciones(tipo)) {
        for (const OpcionDraft &opcion : opciones) {
            // Options that are blank after trimming are dropped: "Sí", " " and "No" give two
            // options.
            const QString texto = opcion.texto.trimmed();
            if (!texto.isEmpty())
                f.opciones.append(texto);
        }
    }
    if (tipo == TipoPregunta::numero || tipo == TipoPregunta::escala) {
        f.minimo = minimo;
        f.maximo = maximo;
    }
    if (tipo == TipoPregunta::escala) {
        const QString bajo = etiquetaMinimo.trimmed();
        const QString alto = etiquetaMaximo.trimmed();
        // A blank label stays unset instead of becoming empty text; from maps an unset one back to
        // an empty string for editing.
        if (!bajo.isEmpty())
            f.etiquetaMinimo = bajo;
        if (!alto.isEmpty())
            f.etiquetaMaximo = alto;
    }
    return models::PreguntaAdmision(std::move(f));
}
