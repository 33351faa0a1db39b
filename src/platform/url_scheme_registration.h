#pragma once

#include "app_export.h"

#include <QString>

namespace platform {

// Makes the system hand "halvora:" addresses (the Apple sign-in return) to this
// program: per user, never machine-wide. On Windows the classes key under
// HKEY_CURRENT_USER; elsewhere a desktop entry in the user's applications
// folder plus the default handler in the user's mimeapps.list.
class APP_EXPORT UrlSchemeRegistration
{
public:
    static constexpr const char *scheme = "halvora";

    // The command the system runs with the address: the program, quoted, and
    // the address as one argument.
    static QString windowsCommand(const QString &programPath);
    // The desktop entry's text for the program.
    static QString desktopEntry(const QString &programPath);
    // `mimeapps.list` with the scheme's default handler set to `desktopFile`;
    // every other line stays as it was.
    static QString withDefaultHandler(const QString &mimeAppsList, const QString &desktopFile);

    // Writes the registration for `programPath`. On Linux `dataHome` and
    // `configHome` are the XDG folders (empty = the user's defaults). Returns
    // false when something could not be written; sign-in still works in the
    // browser, only the return to the program is lost.
    static bool registerProgram(const QString &programPath, QString dataHome = {}, QString configHome = {});
};

} // namespace platform
