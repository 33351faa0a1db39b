#pragma once

#include "app_export.h"

#include <QObject>

#include <optional>

namespace platform {

// Whether the operating system asks applications for light or dark colours.
// Qt 6.4 cannot tell, so each desktop has its own reader; tests use a fake.
class APP_EXPORT SystemTheme : public QObject
{
    Q_OBJECT

public:
    enum class Scheme { light, dark };
    Q_ENUM(Scheme)

    using QObject::QObject;
    ~SystemTheme() override;

    virtual Scheme scheme() const = 0;

    // Windows' "AppsUseLightTheme" value: 0 is dark, any other value light;
    // a missing value leaves the scheme as it was (nullopt).
    static std::optional<Scheme> fromAppsUseLightTheme(std::optional<quint32> value);
    // The desktop portal's "color-scheme": 1 prefers dark, 2 prefers light,
    // 0 (no preference) and anything else are light.
    static Scheme fromPortalColorScheme(quint32 value);
    // HALVORA_COLOR_SCHEME: "light" or "dark" (any case) overrides the
    // system; anything else does not.
    static std::optional<Scheme> fromEnvironment(const QByteArray &value);

signals:
    void schemeChanged(platform::SystemTheme::Scheme scheme);
};

} // namespace platform
