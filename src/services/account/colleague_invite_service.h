#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <functional>
#include <optional>

// The therapist's personal invitation for colleagues: the web app's base
// address, "/invitacion/" and the therapist's own slug from the server. It
// hands the invitation to the system share sheet, or copies the link when
// there is none. Keeps no state.
//
// A link is built only from the slug the server gave the signed-in therapist:
// a slug made up from a name could be another therapist's page and credit
// the invitation to them. Without a slug the invitation is the bare address.
class APP_EXPORT ColleagueInviteService
{
public:
    // Hands a text to the share sheet; false when none could be opened.
    using ShareAction = std::function<core::Task<bool>(QString text)>;
    // Puts a text on the clipboard.
    using CopyAction = std::function<void(QString text)>;

    ColleagueInviteService(ShareAction share, CopyAction copy);

    // Shares the invitation; with no slug given it finds the signed-in
    // therapist's own. Completes once the sheet opened or the link was copied.
    core::Task<> compartir(std::optional<QString> slug = std::nullopt);
    // "Te invito a unirte a Halvora. Completá tu registro acá: " + link.
    static QString mensaje(const QString &link);
    // The invitation of that slug, or the web app's base address without one.
    static QString urlFor(const QString &slug);

private:
    core::Task<QString> _resolverUrl();
    core::Task<bool> _compartirConSistema(QString text);
    void _copiarAlPortapapeles(const QString &text);

    ShareAction _share;
    CopyAction _copy;
};
