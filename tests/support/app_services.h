#pragma once

// The services a signed-out application has in its locator, against an
// in-process stand-in back-end on virtual time: the HTTP frame and session,
// the account-setup and booking calls, the booking flow, the post-sign-in
// routing, navigation on a page stack of plain pages named by their path, and
// the dialog service over an overlay layer with the application's dialogs.
// For screen tests: build the screen inside `window` (or `navigator`) and
// drive it by objectName.

#include "app/dialog_ui.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "fakes/fake_url_launcher.h"
#include "platform/url_launcher.h"
#include "services/session/account_setup_api_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/post_auth_router.h"
#include "support/auth_backend.h"

#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace testing_support {

struct AppServices {
    explicit AppServices(std::function<void(AuthService::Dependencies &)> configure = {}) : backend(std::move(configure))
    {
        core::ServiceLocator &locator = core::locator();
        locator.reset();
        auth = backend.auth.get();
        locator.replace<ApiService>(backend.api.release());
        locator.replace<AuthService>(backend.auth.release());
        locator.replace<platform::UrlLauncher>(launcher = new FakeUrlLauncher);
        locator.replace<core::DialogService>(dialogs = new core::DialogService);
        locator.replace<core::NavigationService>(navigation = new core::NavigationService);
        locator.replace<BookingFlowService>(flow = new BookingFlowService(backend.time));
        locator.replace<BookingApiService>(new BookingApiService(locator.get<ApiService>()));
        locator.replace<AccountSetupApiService>(accountSetup = new AccountSetupApiService(locator.get<ApiService>()));
        locator.replace<PostAuthRouter>(new PostAuthRouter);

        window.resize(1000, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new QStackedWidget(&window);
        layout->addWidget(navigator);
        overlay = new core::OverlayHost(&window, navigation);
        overlay->setGeometry(window.rect());
        dialogs->attach(overlay);
        setupDialogUi();
        navigation->setPageFactory([this](const QString &path, const QVariant &arguments) -> QWidget * {
            if (pages)
                if (QWidget *page = pages(path, arguments))
                    return page;
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("page:") + path);
            return page;
        });
        navigation->attach(navigator);
    }

    ~AppServices()
    {
        window.hide();
        delete navigator;
        core::locator().reset();
    }

    void signIn(const char *email, const char *password = devdemo::password)
    {
        runSync(auth->loginWithPassword(QString::fromLatin1(email), QString::fromLatin1(password)));
    }
    void show()
    {
        window.show();
        overlay->setGeometry(window.rect());
        overlay->raise();
    }

    AuthBackend backend;
    AuthService *auth = nullptr;
    FakeUrlLauncher *launcher = nullptr;
    core::DialogService *dialogs = nullptr;
    core::NavigationService *navigation = nullptr;
    BookingFlowService *flow = nullptr;
    AccountSetupApiService *accountSetup = nullptr;
    // Builds the screens a test wants by path; others are plain pages.
    std::function<QWidget *(const QString &, const QVariant &)> pages;
    QWidget window;
    QStackedWidget *navigator = nullptr;
    core::OverlayHost *overlay = nullptr;
};

} // namespace testing_support
