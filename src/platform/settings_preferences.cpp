/*
 * Reads and writes text preferences through a QSettings object opened afresh for each call, so no
 * store object is shared between calls. A bad store status becomes a std::runtime_error on both
 * paths.
 */
#include "platform/settings_preferences.h"

#include <QSettings>

#include <memory>
#include <stdexcept>

namespace platform {

Preferences::~Preferences() = default;

namespace {

// The program's own store, whatever names the process was started with.
std::unique_ptr<QSettings> openStore()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Halvora"),
                                       QStringLiteral("Halvora"));
}

void throwOnFailure(const QSettings &settings, const char *what)
{
    if (settings.status() != QSettings::NoError)
        throw std::runtime_error(std::string("Preferences ") + what + " failed");
}

} // namespace

std::optional<QString> SettingsPreferences::readString(const QString &key) const
{
    const std::unique_ptr<QSettings> settings = openStore();
    // Checked before the value is looked up, so an unreadable store throws instead of passing for
    // a missing key.
    throwOnFailure(*settings, "read");
    const QVariant value = settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsPreferences::writeString(const QString &key, const QString &value)
{
    const std::unique_ptr<QSettings> settings = openStore();
    settings->setValue(key, value);
    // Writes the change out now; setValue alone may only cache it, and the status check would then
    // miss a failed write.
    settings->sync();
    throwOnFailure(*settings, "write");
}

} // namespace platform
