#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <functional>
#include <optional>

// The therapist's personal invitation for colleagues: the web app's base
// address, "/invitacion/" and the therapist's slug: the one the server gave
// her, else the slug of her name. It hands the invitation to the system share
// sheet, or copies the link when there is none. Keeps no state.
class APP_EXPORT ColleagueInviteService
{
public:
    // Hands a text to the share sheet; false when none could be opened.
    using ShareAction = std::function<core::Task<bool>(QString text)>;
    // Puts a text on the clipboard.
    using CopyAction = std::function<void(QString text)>;

    ColleagueInviteService(ShareAction share, CopyAction copy);

    // Shares the invitation of that slug, else of that name; with neither
    // (or both empty) it finds the signed-in therapist's own. Completes once
    // the sheet opened or the link was copied, or once it said that her link
    // could not be found (the server or her profile did not answer: a link
    // guessed then could be another therapist's, and the bare address is
    // nobody's invitation).
    core::Task<> compartir(std::optional<QString> slug = std::nullopt, std::optional<QString> name = std::nullopt);
    // "Te invito a unirte a Halvora. Completá tu registro acá: " + link.
    static QString mensaje(const QString &link);
    // The invitation of that slug, else of the slug of that name, else the
    // web app's base address.
    static QString urlFor(const QString &slug, const QString &name = {});
    // Lower case, á é í ó ú ü ñ folded, every run of other characters outside
    // a-z and 0-9 one "-", none at either end: "José Núñez" is "jose-nunez".
    static QString slugFrom(const QString &text);
    // The present, trimmed, non-empty parts of a name, joined by one space.
    static QString displayName(const std::optional<QString> &name, const std::optional<QString> &surname);
    // Said when the signed-in therapist's link could not be found.
    static QString linkUnknownText();

private:
    core::Task<std::optional<QString>> _resolverUrl();
    core::Task<bool> _compartirConSistema(QString text);
    void _copiarAlPortapapeles(const QString &text);

    ShareAction _share;
    CopyAction _copy;
};
