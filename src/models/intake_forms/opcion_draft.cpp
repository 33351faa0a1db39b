/*
 * Builds an option, drawing its key from the questions' counter.
 */
#include "models/intake_forms/opcion_draft.h"

#include "models/intake_forms/pregunta_draft.h"

OpcionDraft::OpcionDraft(QString texto) : clave(PreguntaDraft::siguienteClave()), texto(std::move(texto))
{
}
