#pragma once

#include "app_export.h"
#include "ui/widgets/shell/shell_route_source.h"

#include <QPointer>

class CurrentRouteService;

// The shell's view of the application's route tracking: its stack, its popup
// count, its change signal and the leave guards of editors with unsaved changes.
class APP_EXPORT CurrentRouteSource : public ShellRouteSource
{
    Q_OBJECT

public:
    explicit CurrentRouteSource(CurrentRouteService *routes, QObject *parent = nullptr);

    QString current() const override;
    QStringList stack() const override;
    int popupCount() const override;
    core::Task<bool> confirmLeave() override;

private:
    QPointer<CurrentRouteService> _routes;
};
