/*
 * Passes an address to the desktop's handler, refusing invalid addresses and those without a
 * scheme.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace platform {

UrlLauncher::~UrlLauncher() = default;

bool DesktopUrlLauncher::openExternal(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace platform
