#pragma once

#include "app_export.h"
#include "ui/common/app_tab.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppBottomNavModel;
class ShellServices;
class TapSurface;

// The tab bar at the foot of the therapist's compact screens: "Hoy" with the
// pending booking requests, "Pacientes", "Comunidad", "Chat" with the unread
// messages, and "Más". Beside the desktop sidebar it takes no room at all, so
// every compact screen can include it.
class APP_EXPORT AppBottomNav : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        // No tab is lit without it (the agenda has no tab of its own).
        std::optional<AppTab> currentTab;
        std::function<void(AppTab)> onTap;
    };

    // On the given services (none: no badges).
    AppBottomNav(Params params, ShellServices *services, QWidget *parent = nullptr);
    // On the application's services from the locator.
    explicit AppBottomNav(Params params);
    ~AppBottomNav() override;

    AppBottomNavModel *model() const { return _model.get(); }
    // The system's bottom inset (none on the desktop); the bar keeps at least 10.
    void setBottomInset(int inset);
    bool isCollapsed() const { return _collapsed; }
    TapSurface *tabItem(AppTab tab) const;
    // The badge text of a tab ("" when it shows none).
    QString badgeText(AppTab tab) const;
    // How many times the bar was repainted for new counts.
    int refreshCount() const { return _refreshes; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void build();
    void refresh();
    void updateCollapsed();
    void watchScope();

    Params _params;
    std::unique_ptr<AppBottomNavModel> _model;
    QWidget *_row = nullptr;
    QList<TapSurface *> _items;
    QPointer<QObject> _scope;
    int _bottomInset = 0;
    bool _collapsed = false;
    int _refreshes = 0;
};
