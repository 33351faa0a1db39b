#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <optional>

class PacientesApiService;

namespace core {
class BaseViewModel;
class DialogService;
class NavigationService;
} // namespace core

// How the staff agenda's screens carry out an action on an appointment: the
// back-end call runs with the screen's model busy, a refusal of the back-end
// is told in the dialog "No se pudo completar", and "Preparar sesión" opens
// the note of the patient's last session. Held by the model it serves
// (`owner`); after each step the owner may be gone, and nothing of it is
// touched then. The owner shows busy under `busyKey`, or as a whole when
// none is given.
class APP_EXPORT StaffAppointmentActions
{
public:
    // What a back-end call came to: its value, or the back-end's refusal in
    // words for the therapist.
    template<class T>
    struct Answer {
        std::optional<T> value;
        std::optional<QString> refusal;
    };

    StaffAppointmentActions(core::BaseViewModel &owner, core::DialogService &dialogs, PacientesApiService &pacientes,
                            core::NavigationService &navigation, QString busyKey = QString());

    // Awaits `call` with the owner busy. A refusal of the back-end comes back
    // as its text; any other failure reaches the caller.
    core::Task<std::optional<QString>> callWhileBusy(core::Task<> call);
    template<class T>
    core::Task<Answer<T>> callWhileBusy(core::Task<T> call);

    // "No se pudo completar", the reason and "Entendido".
    core::Task<> showFailure(QString message);

    // Opens the note of the patient's last session (read from the patient's
    // record), or says that there is none yet. From an overlay (the desktop
    // side panel) the overlay closes first, ending its owner: the note would
    // otherwise open behind the overlay's scrim.
    core::Task<> openLastSessionNote(QString pacienteId, bool closeOverlayFirst = false);

private:
    template<class T>
    static core::Task<> _storeInto(core::Task<T> call, std::optional<T> *out)
    {
        *out = co_await std::move(call);
    }

    core::BaseViewModel &_owner;
    core::DialogService &_dialogs;
    PacientesApiService &_pacientes;
    core::NavigationService &_navigation;
    QString _busyKey;
};

template<class T>
core::Task<StaffAppointmentActions::Answer<T>> StaffAppointmentActions::callWhileBusy(core::Task<T> call)
{
    Answer<T> answer;
    core::Task<> store = _storeInto(std::move(call), &answer.value);
    const std::optional<QString> refusal = co_await callWhileBusy(std::move(store));
    answer.refusal = refusal;
    co_return answer;
}
