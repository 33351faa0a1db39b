#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/overlay_host_ref.h"

#include <QPointer>
#include <QVariant>

#include <optional>

class QWidget;

namespace core {
class NavigationService;
class OverlayHost;
} // namespace core

// Opens the desktop layouts' own overlays for view models of any screen: a
// centred dialog and a full-height panel against the right edge. Both are
// popup routes (the shell's Ctrl+K stays quiet while one is open), both close
// without a value on Esc or a click beside them, and both answer exactly once
// with the value their content closes them with (`pop(value)`).
class APP_EXPORT DesktopDialogService
{
public:
    static constexpr int kPanelWidth = 520;
    static constexpr const char *kDialogRoute = "desktop-dialog";
    static constexpr const char *kSidePanelRoute = "desktop-side-panel";

    DesktopDialogService() = default;

    void attach(core::OverlayHost *host, core::NavigationService *navigation);

    // Shows `content` (taken over) centred at its own size. nullopt when it is
    // dismissed, or at once when there is no window to show it in.
    core::Task<std::optional<QVariant>> showDialog(QWidget *content);
    // Shows `content` (taken over) against the right edge at full height,
    // `width` wide but never wider than the window.
    core::Task<std::optional<QVariant>> showSidePanel(QWidget *content, int width = kPanelWidth);

    // Closes the topmost route (the open overlay, else the top page) without a value.
    void close();
    // Closes the topmost route with `value`; what an overlay's content calls
    // to answer. False when there was nothing to close.
    bool pop(QVariant value);

private:
    core::Task<std::optional<QVariant>> present(QWidget *content, bool panel, int width);

    core::OverlayHostRef _host;
    QPointer<core::NavigationService> _navigation;
};
