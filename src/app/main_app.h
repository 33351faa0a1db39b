#pragma once

#include "app_export.h"

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class DesktopShell;
class QStackedWidget;
class SystemBackKeys;

namespace core {
class OverlayHost;
}

// The root of the application inside the main window: the page area (the
// navigator every route is shown in) with the overlay layer above it, where
// dialogs, sheets and the snackbar appear. Opens the start-up screen.
class APP_EXPORT MainApp : public QWidget
{
    Q_OBJECT

public:
    static QString initialRoute() { return QStringLiteral("/startup-view"); }

    explicit MainApp(QWidget *parent = nullptr);
    ~MainApp() override;

    QStackedWidget *navigator() const { return _navigator; }
    core::OverlayHost *overlayHost() const { return _overlayHost; }
    DesktopShell *shell() const { return _shell; }

    // The page of a route. Until the screens are in place every route shows a
    // plain page with its path.

protected:
    void showEvent(QShowEvent *event) override;

private:
    QStackedWidget *_navigator;
    DesktopShell *_shell;
    core::OverlayHost *_overlayHost;
    SystemBackKeys *_backKeys;
    std::function<void()> _removeCloseGuard;
};
