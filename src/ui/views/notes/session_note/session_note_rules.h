#pragma once

#include "core/async.h"
#include "core/service_locator.h"
#include "models/notes/contenido_nota_dto.h"
#include "models/notes/nota_clinica_dto.h"
#include "models/notes/razonamiento_paso_dto.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>

class NotaHubEvent;

namespace core {
class DialogService;
struct DialogRequest;
}

// The rules the note screen's model applies in all of its parts: which note
// states are being written or finished, the texts it derives from records,
// the session an event of the notes hub belongs to.
namespace session_note {

template<typename T>
T *fromLocatorOrNull()
{
    core::ServiceLocator &locator = core::locator();
    return locator.isRegistered<T>() ? &locator.get<T>() : nullptr;
}

// Estado 0, 1 and 2: the note is being written.
bool isGenerating(int estado);
// Estado 3 (draft) and 4 (approved).
bool isFinal(int estado);
// "lun 3 mar · 09:05" in the clinic's wall-clock time.
QString fechaHora(const QDateTime &instant);
// The trimmed text, none when it is missing or blank.
std::optional<QString> nonBlank(const std::optional<QString> &text);
// The reasoning steps as the text shown, one step a line.
QString visibleText(const QList<models::RazonamientoPasoDto> &pasos);
// The session id an event belongs to; none for the assistant's answer events.
std::optional<QString> sesionOf(const NotaHubEvent &event);
core::Task<> showFailure(core::DialogService *dialogs, core::DialogRequest request);
// The codes of the sections whose text differs between two contents (blanks
// around a body do not count; a section in only one of them does).
QSet<QString> seccionesCambiadas(const models::ContenidoNotaDto &desde, const models::ContenidoNotaDto &hasta);
// `base` with the bodies of the sections `codigos` taken from `propias`: a
// therapist's sections written over a note as it stands, the other sections
// as they are. A section `base` lacks is added at its end.
models::ContenidoNotaDto conSecciones(const models::ContenidoNotaDto &base, const models::ContenidoNotaDto &propias,
                                      const QSet<QString> &codigos);
// The body of a section, none when the content has no such section.
std::optional<QString> cuerpoDe(const models::ContenidoNotaDto &contenido, const QString &codigo);
// What the note page says under "No se pudo cargar la nota.": the request's
// own reason, or that the answer could not be read.
QString textoDeFalloDeCarga(const std::exception_ptr &failure);
// The server answered that what was asked for is not there (404): the
// session was deleted, from this copy of the program or another.
bool esNoEncontrado(const std::exception_ptr &failure);
// Whether the note as the server has it now shows a regeneration asked for
// over `antes` (the note as it was when it was asked; none when there was
// no note) begun: a note where there was none, a newer version, a run under
// way, or a run started other than the one the note had.
bool regeneracionEmpezada(const std::optional<models::NotaClinicaDto> &antes, const models::NotaClinicaDto &ahora);
// A section's plain text as a person reads it: each photo named "(foto)".
QString textoLeido(QString plainText);
// A leave guard's answer once its screen is gone.
core::Task<bool> leaveAllowed();

} // namespace session_note
