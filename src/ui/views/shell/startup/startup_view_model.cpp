#include "ui/views/shell/startup/startup_view_model.h"

#include "routing/navigator_state_extension.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "platform/launch_address.h"
#include "core/format_error.h"
#include "core/http_failure.h"
#include "core/json.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/post_auth_router.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStartupView, "halvora.startup")

namespace {

core::Task<> untilThePageCloses(core::Task<QVariant> page)
{
    co_await std::move(page);
}

QString trimmed(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed();
}

} // namespace

StartupViewModel::StartupViewModel(QObject *parent) : StartupViewModel(platform::LaunchAddress::current(), parent)
{
}

StartupViewModel::StartupViewModel(QUrl launchAddress, QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _auth(core::locator().get<AuthService>()),
      _flow(core::locator().get<BookingFlowService>()),
      _router(core::locator().get<PostAuthRouter>()),
      _launchAddress(std::move(launchAddress))
{
    connect(&_auth.waitingForKeyring(), &core::BoolNotifier::valueChanged, this, [this] { notifyListeners(); });
}

QString StartupViewModel::waitingFor() const
{
    // Otherwise a person who missed the keyring's window (behind another, on
    // another desktop) would find the program waiting with no word of why.
    if (_auth.waitingForKeyring().value())
        return QStringLiteral("Esperando el llavero del sistema…");
    return QString();
}

core::Task<> StartupViewModel::runStartupLogic()
{
    co_await decideOrShowFailure();
}

core::Task<> StartupViewModel::retry()
{
    if (_deciding || !_failureText)
        co_return;
    co_await decideOrShowFailure();
}

namespace {

// A load of the decision that did not get what it asked for: the server
// answered with an error or with words that cannot be read, or never answered.
bool isFailedLoad(const std::exception_ptr &error)
{
    if (core::isCancelledFailure(error))
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const core::HttpFailure &) {
        return true;
    } catch (const core::JsonTypeError &) {
        return true;
    } catch (const core::FormatError &) {
        return true;
    } catch (...) {
        return core::isOfflineFailure(error) || core::isGoneFailure(error);
    }
}

} // namespace

core::Task<> StartupViewModel::decideOrShowFailure()
{
    const auto alive = aliveGuard();
    _deciding = true;
    _failureText.reset();
    notifyListeners();
    std::exception_ptr failure;
    try {
        co_await decide();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    _deciding = false;
    if (!failure)
        co_return;
    // The account's session stands and a load failed: what it would have
    // told is unknown, so no screen is chosen from it. The splash says so and
    // offers to try again.
    if (isFailedLoad(failure) && _auth.activeAccount()) {
        qCDebug(lcStartupView).noquote() << QStringLiteral("Startup failed, showing the failure: ")
                + core::errorText(failure) + QStringLiteral("\n    at StartupViewModel.runStartupLogic");
        _failureText = failureLead() + ApiService::messageFrom(failure);
        notifyListeners();
        co_return;
    }
    // C++ keeps no stack trace of an exception; the line names where it ended.
    qCDebug(lcStartupView).noquote() << QStringLiteral("Startup failed, falling back to login: ") + core::errorText(failure)
            + QStringLiteral("\n    at StartupViewModel.runStartupLogic");
    showLogin();
}

core::Task<> StartupViewModel::decide()
{
    const auto alive = aliveGuard();
    const bool carriesTarget = BookingFlowService::uriCarriesIntakeTarget(_launchAddress);
    _flow.clearSessionState();
    if (carriesTarget)
        co_await _flow.captureInitialUri(_launchAddress);

    const bool hasSession = co_await _auth.ensureSession();
    if (!alive)
        co_return;
    if (!hasSession) {
        showLogin();
        co_return;
    }

    co_await prefillContactData();
    if (!alive)
        co_return;
    _auth.startChatSession();
    co_await _router.routeFromStartup();
}

// A patient who arrives by an intake link finds the form already holding
// their name and e-mail; what the flow holds is never overwritten.
core::Task<> StartupViewModel::prefillContactData()
{
    const auto alive = aliveGuard();
    std::optional<models::UserProfileDto> profile;
    try {
        profile = co_await _auth.myProfile();
    } catch (...) {
        co_return;
    }
    if (!alive)
        co_return;
    const QString name = trimmed(profile->name());
    const QString surname = trimmed(profile->surname());
    const QString email = trimmed(profile->email());
    _flow.setPatientName(_flow.patientName.isEmpty() && !name.isEmpty() ? name : _flow.patientName,
                         _flow.patientSurname.isEmpty() && !surname.isEmpty() ? surname : _flow.patientSurname);
    if ((!_flow.patientEmail || _flow.patientEmail->isEmpty()) && !email.isEmpty())
        _flow.patientEmail = email;
}

void StartupViewModel::showLogin()
{
    // The login page answers only when it closes; nobody waits for that.
    core::spawn(untilThePageCloses(NavigatorStateExtension(_navigation).replaceWithLoginView()),
                "StartupViewModel.showLogin");
}

#include "moc_startup_view_model.cpp"
