#pragma once

// The intake form screens against the in-process stand-in, signed in as the
// demo therapist: the forms client, the overlays (dialogs, desktop dialogs,
// bottom sheets, snackbars) over a window, route tracking with its leave
// guards, and fakes of the clipboard and the date picker. Screens are built
// inside `scope`, whose sidebar flag picks the desktop or compact layouts.

#include "core/bottom_sheet_service.h"
#include "core/dialog_service.h"
#include "core/overlay_host.h"
#include "core/snackbar_service.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_date_picker.h"
#include "services/intake_forms/formularios_admision_service.h"
#include "services/session/api_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "support/run_sync.h"
#include "support/signed_in_app.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QVBoxLayout>

#include <memory>

namespace testing_support {

struct IntakeFormsRig {
    SignedInApp app;
    std::unique_ptr<DesktopShellScope> scope = std::make_unique<DesktopShellScope>();
    QVBoxLayout *layout = nullptr;
    core::OverlayHost *host = nullptr;
    FakeClipboard *clipboard = nullptr;
    FakeDatePicker *datePicker = nullptr;
    core::SnackbarService *snackbar = nullptr;

    explicit IntakeFormsRig(bool desktop, QSize size = QSize(1280, 800))
    {
        core::ServiceLocator &locator = core::locator();
        locator.replace<FormulariosAdmisionService>(new FormulariosAdmisionService(locator.get<ApiService>()));
        locator.replace<Clipboard>(clipboard = new FakeClipboard);
        locator.replace<platform::DatePicker>(datePicker = new FakeDatePicker);
        locator.replace<core::BottomSheetService>(new core::BottomSheetService);
        locator.replace<DesktopDialogService>(new DesktopDialogService);
        locator.replace<CurrentRouteService>(new CurrentRouteService);
        locator.replace<core::SnackbarService>(snackbar = new core::SnackbarService(app.time));
        app.signIn(devdemo::therapistEmail);
        app.navigation().setPageFactory([](const QString &path, const QVariant &) {
            auto *page = new QWidget;
            page->setObjectName(path);
            return page;
        });
        app.navigation().clearStackAndShow(QStringLiteral("/home"));
        locator.get<CurrentRouteService>().observe(app.navigation());

        scope->setHasSidebar(desktop);
        layout = new QVBoxLayout(scope.get());
        layout->setContentsMargins(0, 0, 0, 0);
        scope->resize(size);
        host = new core::OverlayHost(scope.get(), &app.navigation());
        host->setGeometry(scope->rect());
        locator.get<core::DialogService>().attach(host);
        locator.get<core::BottomSheetService>().attach(host);
        locator.get<DesktopDialogService>().attach(host, &app.navigation());
        snackbar->attach(host);
    }

    ~IntakeFormsRig()
    {
        scope.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template<typename W>
    W *put(W *widget)
    {
        layout->addWidget(widget);
        scope->show();
        host->setGeometry(scope->rect());
        host->raise();
        settle();
        return widget;
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return scope->findChild<T *>(name);
    }

    // The newest shown widget of that name (a closed overlay may linger until deleted).
    template<typename T = QWidget>
    T *visible(const QString &name) const
    {
        const QList<T *> all = scope->findChildren<T *>(name);
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->isVisible())
                return *it;
        return nullptr;
    }

    // Waits for a widget by name to appear (an overlay opening) and returns it.
    template<typename T = QWidget>
    T *await(const QString &name) const
    {
        T *found = nullptr;
        spinUntil([&] { return (found = visible<T>(name)) != nullptr; });
        return found;
    }

    int writes(const QByteArray &prefix = "/api/app/formulario-admision") const
    {
        int count = 0;
        for (const DevRequest &r : app.server.requests())
            if (r.path.startsWith(prefix) && r.method != "GET")
                ++count;
        return count;
    }
};

} // namespace testing_support
