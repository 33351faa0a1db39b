#pragma once

#include "app_export.h"
#include "platform/system_theme.h"

#include <memory>

class QWidget;
class QDBusVariant;

namespace platform {

// The system's light or dark setting on the desktops we run on:
// - HALVORA_COLOR_SCHEME=light|dark wins over everything (and never changes);
// - Windows: the "AppsUseLightTheme" registry value, re-read when Windows
//   announces an "ImmersiveColorSet" setting change;
// - Linux: the desktop portal's "color-scheme" setting over D-Bus, when the
//   build has D-Bus and a portal answers; light otherwise.
class APP_EXPORT DesktopSystemTheme final : public SystemTheme
{
    Q_OBJECT

public:
    explicit DesktopSystemTheme(QObject *parent = nullptr);
    ~DesktopSystemTheme() override;

    Scheme scheme() const override { return _scheme; }

    // Gives a top-level window the dark or light native title bar (Windows 10
    // 20H1 and later; nothing elsewhere). Call again when the native window
    // is recreated.
    static void applyTitleBar(QWidget *window, bool dark);

private slots:
#ifdef HALVORA_HAVE_QTDBUS
    void onPortalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
#endif

private:
    void update(Scheme scheme);
    void readWindowsSetting();
    void startPortal();

    class NativeFilter;
    Scheme _scheme = Scheme::light;
    bool _pinned = false;
    std::unique_ptr<NativeFilter> _filter;
};

} // namespace platform
