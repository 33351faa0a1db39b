#pragma once

#include "app_export.h"

#include <QUrl>

namespace platform {

// Opens an address in another application: the browser for web pages, the
// store for store pages. The answer says only whether the system accepted the
// request (a handler can exist and still fail); callers that show nothing
// either way ignore it. Addresses are never logged: authorization and checkout
// addresses carry codes.
class APP_EXPORT UrlLauncher
{
public:
    virtual ~UrlLauncher();
    virtual bool openExternal(const QUrl &url) = 0;
};

// The product launcher over the desktop's URL handlers.
class APP_EXPORT DesktopUrlLauncher final : public UrlLauncher
{
public:
    bool openExternal(const QUrl &url) override;
};

} // namespace platform
