#pragma once

#include "app_export.h"

#include <QStringList>
#include <QUrl>

namespace platform {

// The address the application was opened with, where an intake link can name
// a therapist or a form. On the desktop only two things count: an explicit
// "--launch-url=<address>" (or "--launch-url <address>") argument, and an
// argument that is a "halvora:" address (the link handler the installer
// registers). The working folder never counts: a folder such as "/opt" reads
// like a therapist's page and would send a new account down the patient side.
class APP_EXPORT LaunchAddress
{
public:
    // Empty when the arguments carry no launch address. A "halvora://x/y"
    // address is read as the path "/x/y", so "halvora://intake/F1" and
    // "halvora://lucia-fernandez" name what the web links name.
    static QUrl fromArguments(const QStringList &arguments);
    // From the process's own arguments.
    static QUrl current();
};

} // namespace platform
