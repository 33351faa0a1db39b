#pragma once

#include "app_export.h"
#include "ui/widgets/shell/shell_services.h"

// The shell's view of the application's services. Unread chat messages come
// from the chat store, whose every change is passed on as `chatChanged`. The
// agenda's pending requests, the credits and the manual session start answer
// with nothing until their services exist.
class APP_EXPORT AppShellServices final : public ShellServices
{
    Q_OBJECT

public:
    explicit AppShellServices(QObject *parent = nullptr);

    int pendingRequestsCount() const override;
    core::Task<> refreshPendingRequests() override;
    int unreadChatCount() const override;
    bool isPatientSession() const override;
    std::optional<QString> photoUrl() const override;
    core::Task<ShellProfile> myProfile() override;
    core::Task<ShellCredits> getMios() override;
    core::Task<> startManualSession() override;
    core::Task<QVariant> navigateToPatientDetailView(QString pacienteId) override;
};
