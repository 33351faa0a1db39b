#pragma once

#include "app_export.h"
#include "ui/widgets/common/shell_route_source.h"

#include <QPointer>

namespace core {
class NavigationService;
}

// Route tracking read straight from the navigation service's route events.
// Many events of one step (a cleared stack: one push and a removal per page)
// reach the shell as one change, on the next turn of the event loop. It keeps
// no leave guards of its own: leaving is always allowed.
class APP_EXPORT NavigationRouteSource : public ShellRouteSource
{
    Q_OBJECT

public:
    explicit NavigationRouteSource(core::NavigationService *navigation, QObject *parent = nullptr);

    QString current() const override;
    QStringList stack() const override;
    int popupCount() const override;
    core::Task<bool> confirmLeave() override;

private:
    void scheduleChanged();

    QPointer<core::NavigationService> _navigation;
    bool _notifyPending = false;
};
