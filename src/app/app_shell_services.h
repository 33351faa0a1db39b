#pragma once

#include "app_export.h"
#include "ui/widgets/shell/shell_services.h"

class AuthService;
class StaffAgendaService;

// The shell's services as the application has them: the pending booking
// requests of the staff agenda, the session's kind and profile, and the
// patient record's route, the chat store's unread messages and the manual
// session start. Credits are not built yet: they fail with a plain reason.
class APP_EXPORT AppShellServices final : public ShellServices
{
    Q_OBJECT

public:
    AppShellServices(StaffAgendaService &agenda, AuthService &auth, QObject *parent = nullptr);
    ~AppShellServices() override;

    int pendingRequestsCount() const override;
    core::Task<> refreshPendingRequests() override;
    int unreadChatCount() const override;
    bool isPatientSession() const override;
    std::optional<QString> photoUrl() const override;
    core::Task<ShellProfile> myProfile() override;
    core::Task<ShellCredits> getMios() override;
    core::Task<> startManualSession() override;
    core::Task<QVariant> navigateToPatientDetailView(QString pacienteId) override;

private:
    StaffAgendaService &_agenda;
    AuthService &_auth;
};
