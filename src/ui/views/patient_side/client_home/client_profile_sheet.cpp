#include "ui/views/patient_side/client_home/client_profile_sheet.h"

#include "services/session/sign_out_flow.h"
#include "core/navigation_service.h"
#include "routing/routes.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/auth_service.h"
#include "ui/bottom_sheets/bottom_sheet_type.h"

namespace client_profile_sheet {

QString title(const BookingFlowService &flow)
{
    QStringList parts;
    for (const QString &part : {flow.patientName, flow.patientSurname})
        if (!part.trimmed().isEmpty())
            parts << part;
    const QString joined = parts.join(QLatin1Char(' '));
    return joined.isEmpty() ? QStringLiteral("Tu perfil") : joined;
}

QString description(const BookingFlowService &flow)
{
    return flow.patientEmail && !flow.patientEmail->isEmpty() ? *flow.patientEmail : QStringLiteral("Paciente");
}

core::SheetRequest request(const BookingFlowService &flow)
{
    core::SheetRequest sheet;
    sheet.title = title(flow);
    sheet.description = description(flow);
    sheet.mainButtonTitle = QStringLiteral("Cerrar sesión");
    sheet.secondaryButtonTitle = QStringLiteral("Volver");
    return sheet;
}

core::Task<> open(core::BottomSheetService *sheets, core::DialogService *dialogs, AuthService *auth,
                  core::NavigationService *navigation, core::SheetRequest request)
{
    const int type = int(BottomSheetType::confirmation);
    core::Task<std::optional<core::SheetResponse>> shown = sheets->showCustomSheet(type, std::move(request));
    const std::optional<core::SheetResponse> response = co_await std::move(shown);
    if (!response || !response->confirmed)
        co_return;
    // As every sign-out: the question about unsent answers, then the sign-in
    // page without asking the pages once the session has ended.
    co_await SignOutFlow::signOut(*dialogs, *auth, navigation);
}

} // namespace client_profile_sheet
