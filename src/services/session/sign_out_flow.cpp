/*
 * Collects what the account would leave behind or lose on this computer, puts it into one dialog
 * and, when the person agrees, ends the session. Both confirm and signOut end up in confirmFor,
 * which returns true at once when there is nothing to ask. The order in signOut matters: the pages
 * are asked, then the dialog, then comes the logout and last the sign-in page, so a refusal at
 * either question leaves the session as it was. The services come from the locator, and several
 * may be absent, in which case their step is skipped.
 */
#include "services/session/sign_out_flow.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "models/recording/audio_place.h"
#include "services/patient_side/intake_draft_store.h"
#include "services/recording/session_audio_store.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/auth_service.h"
#include "services/shell/current_route_service.h"

QString SignOutFlow::questionText(int pendingRecordings, bool keyForThisRunOnly, int inMemory)
{
    const bool one = pendingRecordings == 1;
    // The key sentence below speaks only of audio that reached the disk. With 3 recordings pending
    // and 1 in memory, 1 < 3 holds and a key kept for this run only adds it; with all 3 in memory
    // nothing was saved and it is left out.
    if (inMemory > 0) {
        // Not all of it is on this computer: nothing says it is kept here.
        QString text = one ? QStringLiteral("Hay una grabación que todavía no terminó de enviarse. Se va a enviar "
                                            "cuando vuelvas a ingresar con esta cuenta; otra cuenta que ingrese acá "
                                            "no la va a ver.")
                           : QStringLiteral("Hay ") + QString::number(pendingRecordings) +
                QStringLiteral(" grabaciones que todavía no terminaron de enviarse. Se van a enviar cuando vuelvas a "
                               "ingresar con esta cuenta; otra cuenta que ingrese acá no las va a ver.");
        text += QLatin1Char(' ') + AudioPlaceTexts::notAllOnDisk(AudioPlaceTexts::whoseAudio(pendingRecordings, inMemory),
                                                                 QStringLiteral("volver a ingresar"));
        if (keyForThisRunOnly && inMemory < pendingRecordings)
            text += QStringLiteral(" Esta compu no tiene un llavero del sistema: si cerrás Halvora antes de volver a "
                                   "ingresar, tampoco se va a poder recuperar el audio guardado.");
        return text;
    }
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

QString SignOutFlow::questionTextFor(const TramoUploadQueueService &queue, bool keyForThisRunOnly)
{
    // The empty string returned for an empty queue is what confirmFor tests to leave recordings
    // out of the dialog.
    const qsizetype pending = queue.pendingSessions().size();
    if (pending == 0)
        return QString();
    return questionText(int(pending), keyForThisRunOnly, queue.pendingHeldInMemoryCount());
}

QString SignOutFlow::intakeDraftQuestionText()
{
    return QStringLiteral("Tenés respuestas del formulario que todavía no enviaste. Al cerrar sesión se borran de "
                          "esta computadora y, cuando vuelvas a ingresar, vas a tener que completarlo de nuevo.");
}

core::Task<bool> SignOutFlow::confirm(core::DialogService &dialogs)
{
    core::ServiceLocator &locator = core::locator();
    // Stays empty without an AuthService; confirmFor then skips the question about intake answers
    // but still asks about recordings.
    std::optional<QString> account;
    if (locator.isRegistered<AuthService>())
        account = locator.get<AuthService>().userId();
    co_return co_await confirmFor(dialogs, account);
}

// The account is taken by value, so the coroutine keeps its own copy across its waits; the dialog
// service is a reference and has to outlive the task.
core::Task<bool> SignOutFlow::confirmFor(core::DialogService &dialogs, std::optional<QString> account)
{
    core::ServiceLocator &locator = core::locator();
    QStringList texts;
    const bool pending = locator.isRegistered<TramoUploadQueueService>() &&
                         !locator.get<TramoUploadQueueService>().pendingSessions().isEmpty();
    if (pending) {
        // Remains false when there is no audio store or the lookup below throws. A failed lookup
        // therefore costs only the extra sentence about the key, and the question itself is still
        // asked.
        bool keyForThisRunOnly = false;
        if (locator.isRegistered<SessionAudioStore>()) {
            try {
                keyForThisRunOnly = co_await locator.get<SessionAudioStore>().keyKeptForThisRunOnly();
            } catch (...) {
            }
        }
        // Read again after the wait: a recording may have gone out meanwhile.
        if (locator.isRegistered<TramoUploadQueueService>())
            if (const QString text = questionTextFor(locator.get<TramoUploadQueueService>(), keyForThisRunOnly);
                !text.isEmpty())
                texts << text;
    }
    // A computer someone signed out of keeps none of their unsent answers
    // (the sign-out removes them): said before, as the pages promise to keep them.
    if (account && locator.isRegistered<IntakeDraftStore>() && locator.get<IntakeDraftStore>().holds(*account))
        texts << intakeDraftQuestionText();
    if (texts.isEmpty())
        co_return true;
    core::DialogRequest request;
    request.title = questionTitle();
    // Both reasons can hold at once; they become one description separated by a space, so the
    // person answers a single time.
    request.description = texts.join(QLatin1Char(' '));
    request.mainButtonTitle = QStringLiteral("Cerrar sesión");
    request.secondaryButtonTitle = QStringLiteral("Cancelar");
    request.customData.insert(QStringLiteral("mainButtonDanger"), true);
    request.barrierDismissible = true;
    const std::optional<core::DialogResponse> answer = co_await dialogs.showDialog(request);
    // A dialog that ends without an answer counts as staying, the same as one answered without
    // confirming.
    co_return answer && answer->confirmed;
}

core::Task<bool> SignOutFlow::signOut(core::DialogService &dialogs)
{
    core::ServiceLocator &locator = core::locator();
    // Navigation is optional and becomes null when not registered, while the AuthService is
    // fetched without a check: this overload needs it registered.
    core::NavigationService *navigation =
        locator.isRegistered<core::NavigationService>() ? &locator.get<core::NavigationService>() : nullptr;
    co_return co_await signOut(dialogs, locator.get<AuthService>(), navigation);
}

core::Task<bool> SignOutFlow::signOut(core::DialogService &dialogs, AuthService &auth,
                                      core::NavigationService *navigation)
{
    core::ServiceLocator &locator = core::locator();
    // Signing out drops every page: a page with typed, unsent text asks first.
    if (locator.isRegistered<CurrentRouteService>()) {
        // Asked before the dialog so that someone who wants to keep a page's text is not first
        // asked about recordings. No state has been changed here yet, so returning false needs
        // nothing undone.
        const bool mayLeave = co_await locator.get<CurrentRouteService>().confirmLeave();
        if (!mayLeave)
            co_return false;
    }
    // Read while the session still exists, because the question about intake answers looks them up
    // by this account.
    const std::optional<QString> account = auth.userId();
    if (!co_await confirmFor(dialogs, account))
        co_return false;
    co_await auth.logout();
    // Without navigation the session has still ended and the result is still true; showing the
    // sign-in page is then left to the caller.
    if (navigation)
        // The pages were asked before the session ended; nothing they ask
        // now could keep it.
        navigation->clearStackAndShow(QStringLiteral("/login-view"), {}, core::Leaving::decided);
    co_return true;
}
