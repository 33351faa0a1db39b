#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// The signed-in user's profile as the sidebar's account row reads it.
struct ShellProfile {
    std::optional<QString> name;
    std::optional<QString> surname;
    std::optional<QString> userName;
};

// The therapist's credits as the sidebar's credits card reads them (missing
// numbers read as 0).
struct ShellCredits {
    double saldo = 0;
    double consumidos = 0;
    double totalCargado = 0;
};

// What the desktop shell reads from, and asks of, the services around it: the
// staff agenda (pending booking requests), the chat store (unread messages),
// the session (patient or therapist, photo, profile), the credits client, the
// manual session start and the patient record's route. Start-up registers the
// one that joins the real services; tests give a fake.
class APP_EXPORT ShellServices : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~ShellServices() override;

    // Booking requests waiting for the therapist's answer.
    virtual int pendingRequestsCount() const = 0;
    // Reloads them; never fails (the agenda logs its own failures).
    virtual core::Task<> refreshPendingRequests() = 0;
    // Sum of the unread counts of every chat conversation.
    virtual int unreadChatCount() const = 0;

    // The access token carries the patient role.
    virtual bool isPatientSession() const = 0;
    virtual std::optional<QString> photoUrl() const = 0;
    virtual core::Task<ShellProfile> myProfile() = 0;

    virtual core::Task<ShellCredits> getMios() = 0;

    // The start-session dialog, then the recording screen for the chosen patient.
    virtual core::Task<> startManualSession() = 0;
    // Opens the patient's record at its first section; completes with the
    // value that page closes with. The therapist's own road: over a page
    // waiting for its change's answer it waits for the answer, saying so.
    virtual core::Task<QVariant> navigateToPatientDetailView(QString pacienteId) = 0;

signals:
    // The staff agenda's cache changed (the pending requests among it).
    void agendaChanged();
    // Chat conversations or their unread counts changed.
    void chatChanged();
    // Another screen read the credits ("Mis créditos" after a purchase on
    // the web): the newest balance.
    void creditsLoaded(const ShellCredits &credits);
};
