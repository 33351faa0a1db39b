#include "services/shell/desktop_dialog_service.h"

#include "core/navigation_service.h"
#include "core/overlay_host.h"

#include <QWidget>

void DesktopDialogService::attach(core::OverlayHost *host, core::NavigationService *navigation)
{
    _host = host;
    _navigation = navigation;
}

core::Task<std::optional<QVariant>> DesktopDialogService::showDialog(QWidget *content)
{
    return present(content, false, kPanelWidth);
}

core::Task<std::optional<QVariant>> DesktopDialogService::showSidePanel(QWidget *content, int width)
{
    return present(content, true, width);
}

core::Task<std::optional<QVariant>> DesktopDialogService::present(QWidget *content, bool panel, int width)
{
    if (!_host) {
        // Nothing to show it in yet: the caller hears "no value" at once.
        delete content;
        co_return std::nullopt;
    }
    core::OverlayOptions options;
    options.routeName = QString::fromLatin1(panel ? kSidePanelRoute : kDialogRoute);
    options.frameName = options.routeName;
    options.placement = panel ? core::OverlayPlacement::Right : core::OverlayPlacement::Center;
    options.dismissible = true;
    options.panelWidth = width;
    // The host's task is named before it is awaited: GCC 12 destroys twice a
    // temporary that lives inside a co_await expression. Nothing of this
    // service is read after the await, so the service may go meanwhile.
    core::Task<std::optional<QVariant>> shown = _host->present(content, std::move(options));
    std::optional<QVariant> value = co_await std::move(shown);
    co_return value;
}

void DesktopDialogService::close()
{
    pop(QVariant());
}

bool DesktopDialogService::pop(QVariant value)
{
    if (_navigation)
        return _navigation->back(std::move(value));
    return _host && _host->closeTop();
}
