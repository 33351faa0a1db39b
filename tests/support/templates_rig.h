#pragma once

// The note-template and framework screens against the stand-in back-end: the
// signed-in demo therapist, both clients, route tracking with leave guards,
// the dialog and bottom-sheet services over the window's overlay layer, on a page stack that
// starts at "/today-view". Dialogs are answered by their buttons.

#include "core/bottom_sheet_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "services/templates/marcos_terapeuticos_api_service.h"
#include "services/templates/plantillas_nota_api_service.h"
#include "support/app_services.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QPushButton>

namespace testing_support {

struct TemplatesRig {
    TemplatesRig()
    {
        app.signIn(devdemo::therapistEmail);
        core::ServiceLocator &locator = core::locator();
        locator.replace<PlantillasNotaApiService>(new PlantillasNotaApiService(locator.get<ApiService>()));
        locator.replace<MarcosTerapeuticosApiService>(new MarcosTerapeuticosApiService(locator.get<ApiService>()));
        locator.replace<CurrentRouteService>(routes = new CurrentRouteService);
        routes->observe(*app.navigation);
        locator.replace<DesktopDialogService>(desktopDialogs = new DesktopDialogService);
        desktopDialogs->attach(app.overlay, app.navigation);
        locator.replace<core::BottomSheetService>(sheets = new core::BottomSheetService);
        sheets->attach(app.overlay);
        app.navigation->clearStackAndShow(QStringLiteral("/today-view"));
        app.show();
    }

    DevServer &server() { return app.backend.server; }
    DevFaults &faults() { return app.backend.server.faults(); }

    // Requests of one method to a path.
    int count(const QByteArray &method, const QByteArray &path)
    {
        int n = 0;
        for (const DevRequest &request : server().requestsTo(path))
            if (request.method == method)
                ++n;
        return n;
    }
    QByteArray lastBody(const QByteArray &path)
    {
        const auto requests = server().requestsTo(path);
        return requests.isEmpty() ? QByteArray("<none>") : requests.last().body;
    }

    // The plain confirmation dialog on screen, if any.
    QWidget *dialog() const
    {
        // A dialog that was answered may linger until its frame is deleted.
        const auto contents = app.overlay->findChildren<QWidget *>(QStringLiteral("dialog-basic-content"));
        for (qsizetype i = contents.size() - 1; i >= 0; --i)
            if (contents[i]->isVisible() && !contents[i]->property("answered").toBool())
                return contents[i];
        return nullptr;
    }
    QString dialogText() const
    {
        QWidget *content = dialog();
        auto *line = content ? content->findChild<QWidget *>(QStringLiteral("dialog-description")) : nullptr;
        return line ? line->property("text").toString() : QString();
    }
    // Presses "dialog-main" (true) or "dialog-secondary" (false) of the open dialog.
    bool answer(bool confirm)
    {
        if (!spinUntil([this] { return dialog() != nullptr; }))
            return false;
        auto *button = dialog()->findChild<QPushButton *>(confirm ? QStringLiteral("dialog-main")
                                                                  : QStringLiteral("dialog-secondary"));
        if (!button)
            return false;
        QWidget *content = dialog();
        button->click();
        content->setProperty("answered", true);
        settle();
        return true;
    }

    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    AppServices app;
    CurrentRouteService *routes = nullptr;
    DesktopDialogService *desktopDialogs = nullptr;
    core::BottomSheetService *sheets = nullptr;
};

} // namespace testing_support
