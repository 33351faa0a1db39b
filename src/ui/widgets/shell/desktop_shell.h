#pragma once

#include "app_export.h"
#include "ui/widgets/shell/desktop_shell_model.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class DesktopShellScope;
class ShellRouteSource;
class QVariantAnimation;

// Surrounds every page of the application. On a therapist's shell route in a
// window at least 840 wide it shows the sidebar at the left (the brand, "Iniciar
// sesión", the patient search, the sections with their badges, the credits card
// and the account row) and gives the page the width that is left; elsewhere the
// page has the whole window. The page is the same widget either way, so it
// keeps its state when the window is resized across 840. While a dialog, sheet
// or side panel is open the sidebar dims under the same scrim and takes no
// clicks.
class APP_EXPORT DesktopShell : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSidebarFrom = 840;
    static constexpr int kWideFrom = 1200;
    static constexpr int kSidebarWidth = 248;
    static constexpr int kWideSidebarWidth = 272;
    static constexpr int kScrimMs = 180;

    // Around `page` (taken over), on the given services.
    DesktopShell(QWidget *page, DesktopShellModel::Dependencies dependencies, QWidget *parent = nullptr);
    // Around `page`, on the application's services from the locator.
    explicit DesktopShell(QWidget *page, QWidget *parent = nullptr);
    ~DesktopShell() override;

    DesktopShellModel *model() const { return _model.get(); }
    DesktopShellScope *content() const { return _content; }
    QWidget *page() const { return _page; }
    QWidget *sidebar() const { return _sidebar; }

    bool sidebarShown() const { return _sidebarShown; }
    // 0 while the sidebar is hidden.
    int sidebarWidth() const;
    // How far the sidebar's scrim has faded in (0 to 1).
    double scrimProgress() const { return _scrimProgress; }

    static bool showsSidebar(bool shellActive, double windowWidth);
    static int sidebarWidthFor(double windowWidth);
    // Where back leads from a sidebar page left alone on a window too narrow
    // for the sidebar: the tab screen the compact layout reaches it from
    // ("Más" for the settings). Empty for the tab screens themselves, for the
    // agenda (it shows the tab bar) and for routes outside the shell.
    static QString compactExit(const QString &route);
    // A badge's text: the count, "99+" from 100.
    static QString countLabel(int count);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Sidebar;

    void build(QWidget *page, ShellRouteSource *routes);
    void installLastPageExit(core::NavigationService *navigation);
    void buildSidebar();
    void putSidebarFirstInFocusOrder();
    void refresh();
    void presentSidebar();
    void relayout();
    void updateScrim();
    void setScrimProgress(double progress);

    std::unique_ptr<DesktopShellModel> _model;
    std::unique_ptr<Sidebar> _parts;
    QWidget *_sidebar = nullptr;
    QWidget *_scrim = nullptr;
    DesktopShellScope *_content = nullptr;
    QPointer<QWidget> _page;
    QPointer<QVariantAnimation> _scrimAnimation;
    QPointer<ShellRouteSource> _routes;
    QPointer<core::NavigationService> _navigation;
    bool _sidebarShown = false;
    bool _scrimTarget = false;
    double _scrimProgress = 0;
};
