#pragma once

// The patient portal against the stand-in back-end over loopback, on the
// intake rig's virtual time (Monday 14 December 2026, 10:00 in Montevideo):
// the stand-in seeds the demo patient's own appointments and intake, and the
// program's sheets, dialogs, snackbar, sessions client, chat store and a
// fake browser are registered as start-up would.

#include "app/bottom_sheet_ui.h"
#include "core/bottom_sheet_service.h"
#include "core/overlay_host.h"
#include "core/snackbar_service.h"
#include "routing/routes.h"
#include "fakes/fake_pickers.h"
#include "fakes/fake_url_launcher.h"
#include "services/chat/chat_api_service.h"
#include "services/chat/chat_state_service.h"
#include "services/patient_side/mis_sesion_api_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "support/intake_rig.h"
#include "ui/widgets/common/placeholder_page.h"

#include <QJsonObject>

#include <memory>

namespace testing_support {

struct PortalRig : IntakeRig {
    explicit PortalRig(QSize windowSize = QSize(1280, 800)) : IntakeRig(intakePinnedMicros, windowSize)
    {
        server.store().setPatientPortalDemo(true);
        server.store().reset();
        auto &locator = core::locator();
        host = new core::OverlayHost(window.get(), navigation);
        locator.replace<core::BottomSheetService>(sheets = new core::BottomSheetService(host));
        setupBottomSheetUi();
        locator.replace<core::SnackbarService>(snackbar = new core::SnackbarService(time));
        snackbar->attach(host);
        locator.replace<DesktopDialogService>(desktopDialogs = new DesktopDialogService);
        desktopDialogs->attach(host, navigation);
        locator.replace<MisSesionApiService>(misSesiones = new MisSesionApiService(*api));
        locator.replace<platform::UrlLauncher>(launcher = new FakeUrlLauncher);
        locator.replace<FilePicker>(files = new FakeFilePicker);
        locator.replace<ChatApiService>(chatApi = new ChatApiService(*api, [] { return std::optional<QString>(); }));
        locator.replace<ChatStateService>(chat = new ChatStateService(*chatApi, time, time));
    }

    // Puts one conversation with `unread` unread messages in the chat store
    // (the store keeps the highest count it has seen, so start from clear()).
    void conversationWithUnread(const QString &id, int unread, const QString &preview = QString())
    {
        core::Json conversation;
        conversation["id"] = id.toStdString();
        conversation["unreadCount"] = unread;
        if (!preview.isEmpty())
            conversation["lastMessagePreview"] = preview.toStdString();
        conversation["lastMessageAt"] = "2026-12-14T12:30:00Z";
        chat->applyConversation(conversation);
    }

    // The chat thread and the sign-in page open as plain pages showing their
    // path (their own services are not registered here).
    void stubChatThread()
    {
        navigation->setPageFactory([this](const QString &path, const QVariant &arguments) -> QWidget * {
            if (path == QLatin1String(Routes::chatThreadView) || path == QLatin1String(Routes::loginView))
                return new PlaceholderPage(path, arguments);
            return router.generate(path, arguments);
        });
    }

    // The demo patient, signed in, with the portal loaded into the flow.
    void signInMartin()
    {
        signIn(devdemo::patientEmail);
        runSync(flow->loadPatientPortal(booking));
    }

    AppRouter router;
    core::OverlayHost *host = nullptr;
    core::BottomSheetService *sheets = nullptr;
    core::SnackbarService *snackbar = nullptr;
    DesktopDialogService *desktopDialogs = nullptr;
    MisSesionApiService *misSesiones = nullptr;
    FakeUrlLauncher *launcher = nullptr;
    FakeFilePicker *files = nullptr;
    ChatApiService *chatApi = nullptr;
    ChatStateService *chat = nullptr;
};

} // namespace testing_support
