#pragma once

// The patient list's services against an in-process stand-in back-end over
// loopback, on virtual time, signed in as the demo therapist: the patients and
// booking clients, and a window in miniature for the screens: a page stack
// inside the shell's page area (with or without its sidebar), the overlay host
// with the dialog, bottom-sheet and desktop-dialog services, and recording
// fakes of the clipboard, the URL launcher and the share sheet. The
// stand-in's practice is seeded again at the virtual "now".

#include "core/bottom_sheet_service.h"
#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"
#include "core/service_locator.h"
#include "dev_server.h"
#include "fakes/fake_clipboard.h"
#include "fakes/fake_scheduler.h"
#include "fakes/fake_share_service.h"
#include "fakes/fake_url_launcher.h"
#include "platform/network_transport.h"
#include "services/agenda/booking_api_service.h"
#include "services/patients/pacientes_api_service.h"
#include "services/session/api_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "support/bearer_interceptor.h"
#include "support/dev_access.h"
#include "support/run_sync.h"
#include "time/clinic_time.h"
#include "ui/views/patients/patients/patients_view.h"
#include "ui/views/patients/patients/patients_viewmodel.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

namespace testing_support {

struct PatientsBackend {
    // 2026-03-11 13:00 UTC, a Wednesday at 10:00 in Montevideo, unless told otherwise.
    explicit PatientsBackend(qint64 startMicros = 1'773'234'000'000'000LL) : time(startMicros)
    {
        if (server.listen() == 0)
            throw std::runtime_error("the stand-in back-end could not listen");
        server.setClock([this] { return time.nowUtcMs(); });
        server.store().reset();
        ClinicTime::setClock(&time);
        api = std::make_unique<ApiService>(server.baseUrl(), transport, time, time);
        api->client().addInterceptor(std::make_unique<BearerInterceptor>(devAccessToken(server)));
        pacientes = std::make_unique<PacientesApiService>(*api);
        booking = std::make_unique<BookingApiService>(*api);

        core::ServiceLocator &locator = core::locator();
        locator.reset();
        locator.replace<Clipboard>(clipboard = new FakeClipboard);
        locator.replace<platform::UrlLauncher>(launcher = new FakeUrlLauncher);
        locator.replace<ShareService>(share = new FakeShareService);
        locator.replace<core::BottomSheetService>(sheets = new core::BottomSheetService);
        locator.replace<DesktopDialogService>(desktopDialogs = new DesktopDialogService);

        root = std::make_unique<DesktopShellScope>();
        auto *layout = new QVBoxLayout(root.get());
        layout->setContentsMargins(0, 0, 0, 0);
        stack = new QStackedWidget;
        layout->addWidget(stack);
        navigation.setPageFactory([this](const QString &path, const QVariant &) -> QWidget * {
            if (path == QStringLiteral("/patients-view")) {
                view = new PatientsView(makeViewModel());
                return view;
            }
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("page:") + path);
            return page;
        });
        navigation.attach(stack);
        overlay = new core::OverlayHost(root.get(), &navigation);
        dialogs.attach(overlay);
        sheets->attach(overlay);
        desktopDialogs->attach(overlay, &navigation);
        setupDialogs();
    }

    ~PatientsBackend()
    {
        spinUntil([] { return false; }, 30);
        root.reset();
        core::locator().reset();
        ClinicTime::setClock(nullptr);
        ClinicTime::resetForTests();
    }

    // The list's view model on these services; snackbars are written down.
    PatientsViewModel *makeViewModel()
    {
        auto *model = new PatientsViewModel(*pacientes, *booking, time, dialogs, navigation);
        model->setSnackbar([this](const QString &text) { snackbars.append(text); });
        return model;
    }

    // The list as a page of the navigator, inside a shell area with or
    // without its sidebar.
    PatientsView *open(QSize size, bool sidebar)
    {
        root->setHasSidebar(sidebar);
        root->resize(size);
        root->show();
        overlay->setGeometry(root->rect());
        navigation.clearStackAndShow(QStringLiteral("/patients-view"));
        overlay->raise();
        return view;
    }

    // Registers the patient list's two dialogs the way the application does.
    void setupDialogs();

    FakeScheduler time;
    DevServer server;
    platform::NetworkTransport transport{time};
    std::unique_ptr<ApiService> api;
    std::unique_ptr<PacientesApiService> pacientes;
    std::unique_ptr<BookingApiService> booking;
    core::NavigationService navigation;
    core::DialogService dialogs;
    core::BottomSheetService *sheets = nullptr;
    DesktopDialogService *desktopDialogs = nullptr;
    FakeClipboard *clipboard = nullptr;
    FakeUrlLauncher *launcher = nullptr;
    FakeShareService *share = nullptr;
    QStringList snackbars;
    std::unique_ptr<DesktopShellScope> root;
    QStackedWidget *stack = nullptr;
    core::OverlayHost *overlay = nullptr;
    PatientsView *view = nullptr;
};

} // namespace testing_support

#include "ui/dialogs/dialog_type.h"
#include "ui/views/patients/invite_link_info/invite_link_info_dialog.h"

inline void testing_support::PatientsBackend::setupDialogs()
{
    dialogs.registerCustomDialogBuilders(
        {{int(DialogType::inviteLinkInfo), [](const core::DialogRequest &request, core::DialogCompleter completer) -> QWidget * {
              return new InviteLinkInfoDialog(request, std::move(completer));
          }}});
}
