#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/bottom_sheet_service.h"

class AuthService;
class BookingFlowService;

namespace core {
class DialogService;
class NavigationService;
}

// The patient's profile sheet of the portal pages: their name and e-mail,
// "Cerrar sesión" and "Volver". Signing out goes the way of every sign-out
// (SignOutFlow): the sign-in page replaces everything once it has ended.
namespace client_profile_sheet {

// The stored name and surname that are not blank, joined by a space; "Tu
// perfil" when neither is.
APP_EXPORT QString title(const BookingFlowService &flow);
// The stored e-mail, or "Paciente".
APP_EXPORT QString description(const BookingFlowService &flow);
APP_EXPORT core::SheetRequest request(const BookingFlowService &flow);

// Shows the sheet and, when the patient chooses "Cerrar sesión", signs out
// and shows the sign-in page. `alive` is the caller's guard.
APP_EXPORT core::Task<> open(core::BottomSheetService *sheets, core::DialogService *dialogs, AuthService *auth,
                             core::NavigationService *navigation, core::SheetRequest request);

} // namespace client_profile_sheet
