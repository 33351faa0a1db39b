#pragma once

#include "core/completion.h"
#include "ui/widgets/shell/shell_services.h"

#include <QStringList>

#include <optional>
#include <stdexcept>

// The services around the desktop shell as a test sets them: counts for the
// badges, the session's kind and photo, a profile and credits that answer at
// once (or fail), and a record of what the shell asked for.
class FakeShellServices final : public ShellServices
{
public:
    int pending = 0;
    int unread = 0;
    bool patientSession = false;
    std::optional<QString> photo;

    // Absent: the request fails.
    std::optional<ShellProfile> profile;
    std::optional<ShellCredits> credits;
    // When set, the credits answer waits until the test completes it.
    std::optional<core::Completion<bool>> creditsGate;

    int profileRequests = 0;
    int creditsRequests = 0;
    int pendingRefreshes = 0;
    int sessionStarts = 0;
    QStringList openedPatients;

    void setPending(int count)
    {
        pending = count;
        emit agendaChanged();
    }
    void setUnread(int count)
    {
        unread = count;
        emit chatChanged();
    }

    int pendingRequestsCount() const override { return pending; }
    core::Task<> refreshPendingRequests() override
    {
        ++pendingRefreshes;
        co_return;
    }
    int unreadChatCount() const override { return unread; }
    bool isPatientSession() const override { return patientSession; }
    std::optional<QString> photoUrl() const override { return photo; }

    core::Task<ShellProfile> myProfile() override
    {
        ++profileRequests;
        if (!profile)
            throw std::runtime_error("Perfil no disponible");
        co_return ShellProfile(*profile);
    }

    core::Task<ShellCredits> getMios() override
    {
        ++creditsRequests;
        if (creditsGate) {
            const core::Completion<bool> gate = *creditsGate;
            co_await gate.result();
        }
        if (!credits)
            throw std::runtime_error("Créditos no disponibles");
        co_return ShellCredits(*credits);
    }

    core::Task<> startManualSession() override
    {
        ++sessionStarts;
        co_return;
    }

    core::Task<QVariant> navigateToPatientDetailView(QString pacienteId) override
    {
        openedPatients.append(pacienteId);
        co_return QVariant();
    }
};
