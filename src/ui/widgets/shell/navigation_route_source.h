#pragma once

#include "app_export.h"
#include "ui/widgets/shell/shell_route_source.h"

#include <QPointer>

namespace core {
class NavigationService;
}

// Route tracking read straight from the navigation service's route events,
// each passed on at once (the service's stack is already final when it
// reports). It keeps no leave guards of its own: leaving is always allowed.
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
    QPointer<core::NavigationService> _navigation;
};
