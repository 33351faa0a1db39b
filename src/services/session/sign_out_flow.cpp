#include "services/session/sign_out_flow.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/auth_service.h"

QString SignOutFlow::questionText(int pendingRecordings, bool keyForThisRunOnly)
{
    const bool one = pendingRecordings == 1;
    QString text = one ? QStringLiteral("Hay una grabación que todavía no terminó de enviarse. Queda guardada y cifrada "
                                        "en esta computadora y se va a enviar cuando vuelvas a ingresar con esta "
                                        "cuenta. Otra cuenta que ingrese acá no la va a ver.")
                       : QStringLiteral("Hay ") + QString::number(pendingRecordings) +
            QStringLiteral(" grabaciones que todavía no terminaron de enviarse. Quedan guardadas y cifradas en esta "
                           "computadora y se van a enviar cuando vuelvas a ingresar con esta cuenta. Otra cuenta que "
                           "ingrese acá no las va a ver.");
    if (keyForThisRunOnly)
        text += QStringLiteral(" Esta compu no tiene un llavero del sistema: si cerrás Halvora antes de volver a "
                               "ingresar, ese audio no se va a poder recuperar.");
    return text;
}

core::Task<bool> SignOutFlow::confirm(core::DialogService &dialogs)
{
    core::ServiceLocator &locator = core::locator();
    if (!locator.isRegistered<TramoUploadQueueService>())
        co_return true;
    const int pending = int(locator.get<TramoUploadQueueService>().pendingSessions().size());
    if (pending == 0)
        co_return true;
    bool keyForThisRunOnly = false;
    if (locator.isRegistered<SessionAudioStore>()) {
        try {
            keyForThisRunOnly = co_await locator.get<SessionAudioStore>().keyKeptForThisRunOnly();
        } catch (...) {
        }
    }
    core::DialogRequest request;
    request.title = questionTitle();
    request.description = questionText(pending, keyForThisRunOnly);
    request.mainButtonTitle = QStringLiteral("Cerrar sesión");
    request.secondaryButtonTitle = QStringLiteral("Cancelar");
    request.customData.insert(QStringLiteral("mainButtonDanger"), true);
    request.barrierDismissible = true;
    const std::optional<core::DialogResponse> answer = co_await dialogs.showDialog(request);
    co_return answer && answer->confirmed;
}

core::Task<bool> SignOutFlow::signOut(core::DialogService &dialogs)
{
    if (!co_await confirm(dialogs))
        co_return false;
    core::ServiceLocator &locator = core::locator();
    co_await locator.get<AuthService>().logout();
    if (locator.isRegistered<core::NavigationService>())
        // The pages were asked before the sign-out's own question.
        locator.get<core::NavigationService>().clearStackAndShow(QStringLiteral("/login-view"), {},
                                                                 core::Leaving::decided);
    co_return true;
}
