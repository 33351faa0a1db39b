#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

#include <QString>

#include <optional>

class AccountSetupApiService;
class AuthService;
class BookingApiService;
class BookingFlowService;

namespace core {
class NavigationService;
}

// A signed-in account says how it will use the application: as a patient
// (recorded on the server, then the patient side opens on the screen that
// fits the portal) or as a professional (the therapist application opens on
// top, so going back returns here).
class APP_EXPORT RoleChooserViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString patientKey() { return QStringLiteral("patient"); }
    // The longest failure the patient choice may show, whose room the screen
    // keeps under its text.
    static QString failureReserve();

    explicit RoleChooserViewModel(QObject *parent = nullptr);

    std::optional<QString> error() const { return _error; }

    core::Task<> choosePatient();
    void chooseProfessional();
    core::Task<> logout();

private:
    core::Task<> savePatientChoice();

    AccountSetupApiService &_accountSetup;
    AuthService &_auth;
    BookingFlowService &_flow;
    BookingApiService &_booking;
    core::NavigationService &_navigation;
    std::optional<QString> _error;
};
