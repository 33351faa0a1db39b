#include "platform/settings_preferences.h"

#include <QSettings>

#include <stdexcept>

namespace platform {

Preferences::~Preferences() = default;

namespace {

void throwOnFailure(const QSettings &settings, const char *what)
{
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error(std::string("Preferences ") + what + " failed");
}

} // namespace

std::optional<QString> SettingsPreferences::readString(const QString &key) const
{
    QSettings settings;
    throwOnFailure(settings, "read");
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsPreferences::writeString(const QString &key, const QString &value)
{
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    throwOnFailure(settings, "write");
}

} // namespace platform
