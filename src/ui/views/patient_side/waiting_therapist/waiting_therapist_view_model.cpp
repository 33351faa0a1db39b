/*
 * Holds the state of the page for a patient without a therapist and decides whether the page still
 * fits. A check runs from load() through _fetch() to _route(), which reads the patient portal and
 * then either stays, records why it could not tell, or replaces the page. The activation form's
 * texts are filtered as they are stored, judged by the rules of the chosen country, and handed to
 * WhatsApp once all four are valid. Changes are announced through notifyListeners(). Work that
 * waits holds an alive guard, since the page can be gone when it resumes.
 */
#include "ui/views/patient_side/waiting_therapist/waiting_therapist_view_model.h"

#include "services/session/sign_out_flow.h"
#include "core/dialog_service.h"
#include "core/http_failure.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "platform/url_launcher.h"
#include "routing/routes.h"
#include "services/agenda/booking_api_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/account/push_notification_service.h"
#include "services/session/post_auth_router.h"
#include "utils/therapist_credentials.h"
#include "utils/therapist_whatsapp.h"
#include "utils/uruguay_credentials.h"

#include <QRegularExpression>

using utils::TherapistCredentials;

// The services are kept as references taken from the locator, so they must be registered before
// this object is made and outlive it. The country starts as a guess from the platform and can be
// changed in the form.
WaitingTherapistViewModel::WaitingTherapistViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _auth(core::locator().get<AuthService>()),
      _flow(core::locator().get<BookingFlowService>()),
      _booking(core::locator().get<BookingApiService>()),
      _navigation(core::locator().get<core::NavigationService>()),
      _country(TherapistCredentials::detectFromPlatform())
{
}

QString WaitingTherapistViewModel::phonePrefix() const
{
    return _country == Country::uy ? QStringLiteral("+598 ") : QStringLiteral("+54 ");
}

QString WaitingTherapistViewModel::phoneHint() const
{
    return _country == Country::uy ? QStringLiteral("9X XXX XXX") : QStringLiteral("11 2345 6789");
}

QString WaitingTherapistViewModel::licenseLabel() const
{
    return _country == Country::uy ? QStringLiteral("Número de caja profesional *")
                                   : QStringLiteral("Matrícula profesional (MN / MP) *");
}

QString WaitingTherapistViewModel::licenseHint() const
{
    return _country == Country::uy ? QStringLiteral("Ej.: 141787") : QStringLiteral("Ej.: MN 12345");
}

QString WaitingTherapistViewModel::documentLabel() const
{
    return _country == Country::uy ? QStringLiteral("Documento de identidad *") : QStringLiteral("DNI *");
}

QString WaitingTherapistViewModel::documentHint() const
{
    return _country == Country::uy ? QStringLiteral("Ej.: 45678905") : QStringLiteral("Ej.: 30123456");
}

// The 8 is the same limit filterDocument() cuts to; the two have to change together.
int WaitingTherapistViewModel::documentMaxLength() const
{
    return _country == Country::uy ? 0 : 8;
}

bool WaitingTherapistViewModel::nameValid() const
{
    return utils::UruguayCredentials::isValidFullName(_name);
}

bool WaitingTherapistViewModel::phoneValid() const
{
    return TherapistCredentials::isValidPhone(_phone, _country);
}

bool WaitingTherapistViewModel::cajaValid() const
{
    return TherapistCredentials::isValidLicense(_license, _country);
}

bool WaitingTherapistViewModel::ciValid() const
{
    return TherapistCredentials::isValidDocument(_document, _country);
}

std::optional<QString> WaitingTherapistViewModel::ciHint() const
{
    return TherapistCredentials::documentHint(_document, _country);
}

// Each valid field adds one: with only the name and the phone valid, 1 + 1 + 0 + 0 gives 2.
int WaitingTherapistViewModel::completedCount() const
{
    return int(nameValid()) + int(phoneValid()) + int(cajaValid()) + int(ciValid());
}

bool WaitingTherapistViewModel::canOpenWhatsApp() const
{
    return completedCount() == 4 && !isBusy();
}

// Compares with '0' to '9' instead of asking for any Unicode digit, so digits of other scripts are
// dropped too. "99 123-456" becomes "99123456", and text without digits becomes empty.
QString WaitingTherapistViewModel::filterDigits(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

// For Argentina, letters, digits, dots and spaces stay and the rest goes, then all is put in
// capitals: "mn 12-345" becomes "MN 12345".
QString WaitingTherapistViewModel::filterLicense(const QString &text, Country country)
{
    if (country == Country::uy)
        return filterDigits(text);
    // Static, so the pattern is built once and not at each keystroke. It is matched against one
    // character at a time.
    static const QRegularExpression allowed(QStringLiteral("[0-9a-zA-Z.\\s]"));
    QString kept;
    for (const QChar c : text)
        if (allowed.match(QString(c)).hasMatch())
            kept += c;
    return kept.toUpper();
}

// Dots are removed before the cut, so they do not use up the limit: in Argentina "30.123.4567"
// gives "301234567" and then "30123456".
QString WaitingTherapistViewModel::filterDocument(const QString &text, Country country)
{
    const QString digits = filterDigits(text);
    return country == Country::ar ? digits.left(8) : digits;
}

core::Task<> WaitingTherapistViewModel::load()
{
    const QString key = contentKey();
    core::Task<> work = _fetch();
    // Runs under the content key, the one the view asks about to show its skeleton.
    co_await runBusy(key, std::move(work));
}

core::Task<> WaitingTherapistViewModel::reload()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // The last answer goes before the new check starts, so it cannot stand beside a new failure.
    _checkedText.reset();
    // _fetch() catches what the check throws and leaves it as text, so the outcome is read from
    // _errorText afterwards.
    co_await load();
    // Had a therapist turned up, the page would have been replaced.
    if (!alive || _errorText)
        co_return;
    _checkedText = nobodyLinkedText();
    notifyListeners();
}

namespace {

QString uncheckedLead()
{
    return QStringLiteral("No pudimos revisar si ya tenés un terapeuta vinculado. ");
}

} // namespace

QString WaitingTherapistViewModel::uncheckedText(const std::exception_ptr &why)
{
    return uncheckedLead() + ApiService::messageFrom(why);
}

// A failure arrives in two ways. One thrown by _route() is caught and stored here; one that
// _route() records itself comes back as a normal return, with the local failure empty, and its
// text is left alone.
core::Task<> WaitingTherapistViewModel::_fetch()
{
    const core::AliveToken::Guard alive = aliveGuard();
    _errorText.reset();
    notifyListeners();
    std::optional<QString> failure;
    try {
        co_await _route();
    } catch (...) {
        failure = ApiService::messageFrom(std::current_exception());
    }
    // Checked before any member is touched, as the object may have been destroyed during the wait.
    if (!alive || !failure)
        co_return;
    _errorText = failure;
    notifyListeners();
}

core::Task<> WaitingTherapistViewModel::_route()
{
    const core::AliveToken::Guard alive = aliveGuard();
    co_await _flow.loadPatientPortal(&_booking);
    if (!alive)
        co_return;
    // When the portal or the intake link could not be read, nobody is known
    // to be missing and no page is known to fit: the page stays and says it
    // could not check.
    if (const std::exception_ptr unread = _flow.patientLoadFailure()) {
        _errorText = uncheckedText(unread);
        // Kept as the page's failed load too: without a connection, the
        // page checks again by itself once the server answers.
        setErrorFor(contentKey(), unread);
        notifyListeners();
        co_return;
    }
    // Still nobody: this page stays.
    const std::optional<QString> route = PostAuthRouter::patientPage(_flow);
    if (!route)
        co_return;
    // Showing the new page can take this one away, and this object with it, so what follows goes
    // through the locator and uses no member.
    _navigation.clearStackAndShow(*route);
    // The page chosen at last: a chat a notification asked for meanwhile opens now.
    if (core::locator().isRegistered<PushNotificationService>())
        core::locator().get<PushNotificationService>().consumePendingChatNavigation();
}

void WaitingTherapistViewModel::revealTherapistForm()
{
    if (_therapistFormVisible)
        return;
    _therapistFormVisible = true;
    notifyListeners();
}

// Choosing the country already chosen returns early and so erases nothing. A real change drops the
// phone, license and document, whose rules differ by country, and keeps the name. They are cleared
// before the notice goes out because the view builds its new form from them.
void WaitingTherapistViewModel::setCountry(Country country)
{
    if (country == _country)
        return;
    _country = country;
    _phone.clear();
    _license.clear();
    _document.clear();
    notifyListeners();
}

// The name is stored just as typed; only nameValid() judges it.
void WaitingTherapistViewModel::setNameText(const QString &text)
{
    _name = text;
    notifyListeners();
}

void WaitingTherapistViewModel::setPhoneText(const QString &text)
{
    _phone = filterDigits(text);
    notifyListeners();
}

void WaitingTherapistViewModel::setLicenseText(const QString &text)
{
    _license = filterLicense(text, _country);
    notifyListeners();
}

void WaitingTherapistViewModel::setDocumentText(const QString &text)
{
    _document = filterDocument(text, _country);
    notifyListeners();
}

void WaitingTherapistViewModel::openWhatsApp()
{
    // Asked again here, so a call that does not come from the button still needs four valid fields
    // and no running work.
    if (!canOpenWhatsApp())
        return;
    _errorText.reset();
    utils::TherapistWhatsApp::Applicant applicant;
    applicant.country = _country;
    applicant.document = _document;
    applicant.email = _auth.sessionEmail().value_or(QString());
    applicant.fullName = _name;
    applicant.license = _license;
    applicant.phone = _phone;
    const QUrl link = utils::TherapistWhatsApp::buildUri(applicant);
    if (!core::locator().get<platform::UrlLauncher>().openExternal(link))
        _errorText = whatsAppFailedText();
    // Sent on success as well, because an earlier failure was cleared above and has to leave the
    // page.
    notifyListeners();
}

core::Task<> WaitingTherapistViewModel::logout()
{
    co_await SignOutFlow::signOut(core::locator().get<core::DialogService>(), _auth, &_navigation);
}

#include "moc_waiting_therapist_view_model.cpp"
