#pragma once

#include "app_export.h"
#include "platform/preferences.h"

namespace platform {

// Preferences in the program's QSettings store (the registry on Windows, an
// INI file elsewhere), under the organisation and application names set at
// start-up.
class APP_EXPORT SettingsPreferences final : public Preferences
{
public:
    std::optional<QString> readString(const QString &key) const override;
    void writeString(const QString &key, const QString &value) override;
};

} // namespace platform
