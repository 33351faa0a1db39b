#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

#include <optional>

namespace platform {

// Notices shown by the program itself while it is in the foreground. The
// desktop build has no such facility (no tray notices): its factory answers none.
class APP_EXPORT LocalNotifications
{
public:
    virtual ~LocalNotifications();

    // Prepares the facility; a failure is thrown and the next call tries again.
    virtual core::Task<> initialize() = 0;
    // `payload` is "chat:<id>" or "nota:<id>" when the notice leads somewhere.
    virtual core::Task<> show(int id, QString title, QString body, std::optional<QString> payload) = 0;

    static LocalNotifications *platformInstance();
};

} // namespace platform
