#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <optional>

class AuthService;
class TramoUploadQueueService;

namespace core {
class DialogService;
class NavigationService;
}

// The one way a person signs out, wherever they start it ("Tu cuenta", the
// patient's profile sheet, the role chooser, the pages of an application in
// review or waiting for a therapist, the privacy cover): the pages asked
// first, then the question about what the account would leave or lose here,
// then the end of the session and the sign-in page, shown without asking the
// pages again (the session has ended; they were asked before it). Only the
// place the question is shown differs (the privacy cover shows it above
// itself, where the page's own dialogs cannot reach, and asks no page).
class APP_EXPORT SignOutFlow
{
public:
    static QString questionTitle() { return QStringLiteral("¿Cerrar sesión?"); }
    // Recordings of this account not yet sent.
    // `inMemory`: how many of them hold audio the disk would not take.
    static QString questionText(int pendingRecordings, bool keyForThisRunOnly, int inMemory = 0);
    // The same for what `queue` holds of this account; empty when nothing waits.
    static QString questionTextFor(const TramoUploadQueueService &queue, bool keyForThisRunOnly);
    // Intake answers kept for this account and not yet sent: the sign-out
    // removes them from this computer.
    static QString intakeDraftQuestionText();

    // Asks in `dialogs` when recordings of this account still wait to be
    // sent (they stay on this computer for the account) or intake answers
    // are kept for it (the sign-out removes them). True when there is
    // nothing to ask or the person still wants to sign out.
    static core::Task<bool> confirm(core::DialogService &dialogs);
    // The pages' questions, the one above, then the session's end and the
    // sign-in page. False when the person chose to stay.
    static core::Task<bool> signOut(core::DialogService &dialogs);
    static core::Task<bool> signOut(core::DialogService &dialogs, AuthService &auth,
                                    core::NavigationService *navigation);

private:
    static core::Task<bool> confirmFor(core::DialogService &dialogs, std::optional<QString> account);
};
