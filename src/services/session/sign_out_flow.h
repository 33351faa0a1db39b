#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

namespace core {
class DialogService;
}

// The one way a person signs out, wherever they start it ("Tu cuenta", the
// privacy cover): the same question about work not yet sent, then the end of
// the session. Only the place the question is shown differs (the privacy
// cover shows it above itself, where the page's own dialogs cannot reach).
class APP_EXPORT SignOutFlow
{
public:
    static QString questionTitle() { return QStringLiteral("¿Cerrar sesión?"); }
    static QString questionText(int pendingRecordings, bool keyForThisRunOnly);

    // Asks in `dialogs` when recordings of this account still wait to be
    // sent: they stay on this computer for the account. True when there is
    // nothing to ask or the therapist still wants to sign out.
    static core::Task<bool> confirm(core::DialogService &dialogs);
    // The question, then the session's end and the sign-in page. False when
    // the therapist chose to stay.
    static core::Task<bool> signOut(core::DialogService &dialogs);
};
