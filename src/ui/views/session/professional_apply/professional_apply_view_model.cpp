/*
 * Holds what the therapist application form knows: four text controllers, the chosen country, the
 * last error and the busy state. Validity, count and hints are not stored but computed from the
 * controllers on each read, so a text change only has to notify the listeners. submit() guards the
 * busy state and turns failures into a message, while apply() does the sending, the session
 * renewal and the routing. Because the screen may be gone before a wait ends, code after a wait
 * either checks the alive guard or uses only local variables.
 */
#include "ui/views/session/professional_apply/professional_apply_view_model.h"

#include "core/service_locator.h"
#include "services/session/account_setup_api_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/session/post_auth_router.h"
#include "services/shell/current_route_service.h"
#include "ui/widgets/common/text_controller.h"
#include "utils/therapist_credentials.h"
#include "utils/uruguay_credentials.h"

using utils::TherapistCountry;
using utils::TherapistCredentials;
using utils::UruguayCredentials;

namespace {

// A controller that has already been deleted reads as empty text, so the getters built on this
// stay callable after disposeControllers().
QString textOf(const QPointer<TextController> &controller)
{
    return controller ? controller->text() : QString();
}

} // namespace

// Only picks the country from the platform; the other constructor does the rest, which lets a
// caller fix the country instead.
ProfessionalApplyViewModel::ProfessionalApplyViewModel(QObject *parent)
    : ProfessionalApplyViewModel(TherapistCredentials::detectFromPlatform(), parent)
{
}

ProfessionalApplyViewModel::ProfessionalApplyViewModel(TherapistCountry country, QObject *parent)
    : core::BaseViewModel(parent),
      _accountSetup(core::locator().get<AccountSetupApiService>()),
      _auth(core::locator().get<AuthService>()),
      _router(core::locator().get<PostAuthRouter>()),
      _country(country)
{
    _name = makeInput();
    _phone = makeInput();
    _license = makeInput();
    _document = makeInput();
    // What was typed is asked about before any road out of the page throws
    // it away (while it is being sent, nothing is lost).
    if (core::locator().isRegistered<CurrentRouteService>())
        core::locator().get<CurrentRouteService>().addUnsentTextGuard(this, [this] { return hasUnsentText(); });
}

ProfessionalApplyViewModel::~ProfessionalApplyViewModel() = default;

// Blanks alone do not count: "  " in the name field gives false, a single letter in one of the
// four gives true. The country choice is not looked at.
bool ProfessionalApplyViewModel::hasUnsentText() const
{
    if (isBusy())
        return false;
    for (const QPointer<TextController> &input : {_name, _phone, _license, _document})
        if (input && !input->text().trimmed().isEmpty())
            return true;
    return false;
}

// The view model is the parent and so the owner; the QPointer members only observe, and become
// null if a controller is deleted earlier.
TextController *ProfessionalApplyViewModel::makeInput()
{
    auto *input = new TextController(QString(), this);
    // Every keystroke redraws: the check marks, the count and the button follow.
    connect(input, &TextController::textChanged, this, [this] { notifyListeners(); });
    return input;
}

bool ProfessionalApplyViewModel::nameValid() const
{
    return UruguayCredentials::isValidFullName(textOf(_name));
}

bool ProfessionalApplyViewModel::phoneValid() const
{
    return TherapistCredentials::isValidPhone(textOf(_phone), _country);
}

bool ProfessionalApplyViewModel::cajaValid() const
{
    return TherapistCredentials::isValidLicense(textOf(_license), _country);
}

bool ProfessionalApplyViewModel::ciValid() const
{
    return TherapistCredentials::isValidDocument(textOf(_document), _country);
}

// Separate from ciValid(): a hint can be present while the document counts as valid, so it must
// not be read as an error.
std::optional<QString> ProfessionalApplyViewModel::ciHint() const
{
    return TherapistCredentials::documentHint(textOf(_document), _country);
}

// Each true adds one, so the result runs from 0 to 4. canSubmit() and submit() compare it with 4;
// a fifth input would need both of them changed, as well as the caption in the view.
int ProfessionalApplyViewModel::completedCount() const
{
    return int(nameValid()) + int(phoneValid()) + int(cajaValid()) + int(ciValid());
}

bool ProfessionalApplyViewModel::canSubmit() const
{
    return completedCount() == 4 && !isBusy();
}

QString ProfessionalApplyViewModel::phonePrefix() const
{
    return _country == TherapistCountry::uy ? QStringLiteral("+598 ") : QStringLiteral("+54 ");
}

QString ProfessionalApplyViewModel::phoneHint() const
{
    return _country == TherapistCountry::uy ? QStringLiteral("9X XXX XXX") : QStringLiteral("11 2345 6789");
}

QString ProfessionalApplyViewModel::licenseLabel() const
{
    return _country == TherapistCountry::uy ? QStringLiteral("Número de caja profesional *")
                                            : QStringLiteral("Matrícula profesional (MN / MP) *");
}

QString ProfessionalApplyViewModel::licenseHint() const
{
    return _country == TherapistCountry::uy ? QStringLiteral("Ej.: 141787") : QStringLiteral("Ej.: MN 12345");
}

QString ProfessionalApplyViewModel::documentLabel() const
{
    return _country == TherapistCountry::uy ? QStringLiteral("Documento de identidad *") : QStringLiteral("DNI *");
}

QString ProfessionalApplyViewModel::documentHint() const
{
    return _country == TherapistCountry::uy ? QStringLiteral("Ej.: 45678905") : QStringLiteral("Ej.: 30123456");
}

// Argentina's 8 fits the example in documentHint(), "30123456". The 0 for Uruguay is a marker that
// the view must translate, not a usable length.
int ProfessionalApplyViewModel::documentMaxLength() const
{
    return _country == TherapistCountry::uy ? 0 : 8;
}

void ProfessionalApplyViewModel::setCountry(TherapistCountry country)
{
    // Choosing the current country again must not wipe what was typed.
    if (country == _country)
        return;
    // Set before the inputs are cleared, because a cleared input can notify the listeners at once,
    // and they should already read the labels and rules of the new country.
    _country = country;
    // The name stays; the other three depend on the country.
    for (const QPointer<TextController> &input : {_phone, _license, _document})
        if (input)
            input->clear();
    notifyListeners();
}

core::Task<> ProfessionalApplyViewModel::submit()
{
    // Checked again here because the button's state is only as fresh as the last redraw. A second
    // call during sending ends without an effect.
    if (completedCount() != 4 || isBusy())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    // The old message goes before the busy state changes, so a redraw caused by that change no
    // longer shows it.
    _error.reset();
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await apply();
    } catch (...) {
        // The exception is only kept here. Turning it into a message writes to a member, which
        // must wait until the guard has shown that the view model still exists.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Stored before the busy state ends, for the same reason as the reset above: the redraw then
    // finds message and button state together.
    if (failure)
        _error = ApiService::messageFrom(failure);
    setBusy(false);
}

// Exceptions are left to submit(). A failed step skips those after it, so a refused application
// neither renews the session nor leaves the page.
core::Task<> ProfessionalApplyViewModel::apply()
{
    AccountSetupApiService::TherapistApplication application;
    application.country = utils::therapistCountryCode(_country);
    application.fullName = textOf(_name).trimmed();
    application.phoneNumber = TherapistCredentials::normalizePhoneForApi(textOf(_phone), _country);
    application.numeroCajaProfesional = TherapistCredentials::normalizeLicenseForApi(textOf(_license), _country);
    application.documentoIdentidad = UruguayCredentials::digitsOnly(textOf(_document));
    // Services outlive the screen; nothing of this view model is read after
    // the first wait.
    AuthService *auth = &_auth;
    // Local copies live in the coroutine's own frame. Using the members after a wait would go
    // through this view model, which may have been deleted with its screen.
    PostAuthRouter *router = &_router;
    co_await _accountSetup.applyAsTherapist(application);
    // New tokens that carry the therapist role.
    co_await auth->refreshFirebaseSession();
    co_await router->routeAfterLogin();
}

// Called from the view's destructor. Deletion is put off to the event loop, so a controller that
// is still emitting a signal is not destroyed under it; calling this twice does no harm, as
// deleted ones are skipped.
void ProfessionalApplyViewModel::disposeControllers()
{
    for (const QPointer<TextController> &input : {_name, _phone, _license, _document})
        if (input)
            input->deleteLater();
}

#include "moc_professional_apply_view_model.cpp"
