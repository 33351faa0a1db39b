#pragma once

#include "core/async.h"
#include "core/service_locator.h"
#include "models/notes/razonamiento_paso_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>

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
// A leave guard's answer once its screen is gone.
core::Task<bool> leaveAllowed();

} // namespace session_note
