/*
 * Runs one sign-in attempt at a time and carries its outcome to the screen. Password, Google and
 * Apple all go through runSignIn, which holds the busy flag, calls the session service and, on
 * success, moves on to _afterLogin to reset the booking flow, prefill it and route. Failures come
 * back to showFailure, which picks either the error text or the install-app dialog. The coroutines
 * hold an alive guard because the page can go away while one is suspended. The form side copies
 * controller text into _formValues, which is what the password sign-in reads, so
 * syncFormWithViewModel has to run before loginWithEmail can see typed text.
 */
#include "ui/views/session/login/login_view_model.h"

#include "firebase/firebase_setup.h"
#include "config/flavor.h"
#include "config/app_settings.h"
#include "core/dialog_service.h"
#include "core/service_locator.h"
#include "firebase/firebase_app.h"
#include "models/recording/audio_place.h"
#include "platform/launch_address.h"
#include "platform/browser_web_auth_session.h"
#include "platform/url_launcher.h"
#include "services/session/api_service.h"
#include "services/session/auth_service.h"
#include "services/patient_side/booking_flow_service.h"
#include "services/recording/tramo_upload_queue_service.h"
#include "services/session/post_auth_router.h"
#include "ui/dialogs/dialog_type.h"
#include "ui/widgets/common/text_controller.h"

#include <QStringList>

namespace {

// Turns a missing text into an empty one, so callers need only one isEmpty test for missing, empty
// and blank.
QString trimmed(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// Null when no web sign-in session is registered, and also when the registered one is of another
// kind: the dynamic_cast then fails. Both callers treat null as nothing to watch or cancel.
platform::BrowserWebAuthSession *browserWindow()
{
    if (!core::locator().isRegistered<platform::WebAuthSession>())
        return nullptr;
    return dynamic_cast<platform::BrowserWebAuthSession *>(&core::locator().get<platform::WebAuthSession>());
}

bool openExternal(const QUrl &url)
{
    if (!core::locator().isRegistered<platform::UrlLauncher>())
        return false;
    return core::locator().get<platform::UrlLauncher>().openExternal(url);
}

} // namespace

LoginViewModel::LoginViewModel(QObject *parent) : LoginViewModel(platform::LaunchAddress::current(), parent) {}

LoginViewModel::LoginViewModel(QUrl launchAddress, QObject *parent)
    : core::BaseViewModel(parent),
      _auth(core::locator().get<AuthService>()),
      _dialogs(core::locator().get<core::DialogService>()),
      _flow(core::locator().get<BookingFlowService>()),
      _router(core::locator().get<PostAuthRouter>()),
      _launchAddress(std::move(launchAddress))
{
    // isCreated is asked before get, so _uploads stays null when the queue was not started in this
    // run; sessionEndedNotice then counts zero recordings.
    if (core::locator().isCreated<TramoUploadQueueService>()) {
        _uploads = &core::locator().get<TramoUploadQueueService>();
        // A recording cut short by the end of the session is counted once its
        // page has put it away.
        connect(_uploads, &TramoUploadQueueService::changed, this, [this] { notifyListeners(); });
    }
    // Shown while a sign-out still ends (the privacy cover goes first): how
    // it ended is told once it has.
    const QPointer<LoginViewModel> self(this);
    // The service keeps this callback beyond Qt's own connections, so it has to be taken out by
    // hand in forgetStoredSessionListener.
    _storedSessionListener = _auth.addStoredSessionListener([self] {
        if (self)
            self->notifyListeners();
    });
    if (platform::BrowserWebAuthSession *window = browserWindow()) {
        connect(window, &platform::BrowserWebAuthSession::waitingChanged, this, [this](bool waiting) {
            _waitingForApple = waiting;
            notifyListeners();
        });
    }
}

LoginViewModel::~LoginViewModel()
{
    forgetStoredSessionListener();
    disposeForm();
}

// Runs from both dispose and the destructor. The id is set to 0 at the end, so the second call
// does nothing. The address comparison makes sure the id is handed back to the very service that
// issued it, not to a later instance registered in its place.
void LoginViewModel::forgetStoredSessionListener()
{
    // The session service may already be gone (the program or a test tearing
    // down); its listener holds only a guarded pointer to this page.
    if (_storedSessionListener && core::locator().isCreated<AuthService>()
        && &core::locator().get<AuthService>() == &_auth)
        _auth.removeStoredSessionListener(_storedSessionListener);
    _storedSessionListener = 0;
}

bool LoginViewModel::showGoogleSignIn() const
{
    // Without a flavour set (only before start-up) no flavour has options.
    return FirebaseApp::exists() || (F::isSet() && firebaseOptionsForFlavor().has_value());
}

// Collects up to three sentences in a fixed order: not kept, refused by the server, left behind in
// the keyring. They are independent, so a refused session whose stored pair also stayed behind
// gives the second and third joined by one space.
std::optional<QString> LoginViewModel::sessionEndedNotice() const
{
    if (_sessionNoticeDone)
        return std::nullopt;
    QStringList notice;
    if (_auth.storedSessionNotKept())
        notice << storedSessionNotKeptNoticeText();
    const std::optional<AuthService::SessionEndRecord> &end = _auth.lastSessionEnd();
    if (end && end->reason == AuthService::SessionEnd::refused) {
        // Without an upload queue both counts are 0, and the notice then says only that the
        // session closed.
        const int kept = _uploads ? _uploads->keptCountFor(end->userId) : 0;
        const int inMemory = _uploads ? _uploads->keptInMemoryCountFor(end->userId) : 0;
        notice << sessionEndedNoticeText(end->email, kept, inMemory);
    }
    // The condition groups as (end && end->accountDeleted), so with no recorded session end the
    // ordinary left-behind text is used.
    if (_auth.storedSessionLeftBehind())
        notice << (end && end->accountDeleted ? deletedAccountLeftNoticeText() : storedSessionLeftNoticeText());
    if (notice.isEmpty())
        return std::nullopt;
    return notice.join(QLatin1Char(' '));
}

QString LoginViewModel::storedSessionLeftNoticeText()
{
    return QString::fromUtf8(SessionStorageError().what()) +
        QStringLiteral(" La sesión ya está cerrada y no se va a volver a usar para ingresar: Halvora la borra en cuanto "
                       "el llavero del sistema lo permita.");
}

QString LoginViewModel::deletedAccountLeftNoticeText()
{
    return QStringLiteral("Tu cuenta se eliminó. Sus datos de acceso siguen guardados en el llavero del sistema de este "
                          "equipo, pero ya no sirven para ingresar: Halvora los borra en cuanto el llavero lo permita.");
}

QString LoginViewModel::storedSessionNotKeptNoticeText()
{
    return QStringLiteral("Esta computadora no guardó tu sesión: el llavero del sistema no la aceptó, así que duró solo "
                          "mientras Halvora estuvo abierto. Ingresá de nuevo para seguir.");
}

// Builds the text in steps: the reason first, then what happens to the recordings. With 0 kept it
// stops after the reason, whatever inMemory says. With 3 kept and 1 in memory it gives the plural
// sending sentence followed by the warning that not all audio is on disk. With 3 kept and 0 in
// memory it says that all three are stored here.
QString LoginViewModel::sessionEndedNoticeText(const std::optional<QString> &email, int keptRecordings, int inMemory)
{
    QString text = QStringLiteral("Tu sesión se cerró porque el servidor ya no la acepta (venció o se cerró desde "
                                  "otro lugar). Ingresá de nuevo para seguir.");
    if (keptRecordings <= 0)
        return text;
    const QString account = email ? QStringLiteral("con ") + *email : QStringLiteral("con la misma cuenta");
    if (inMemory > 0) {
        // Not all of it is on this computer: nothing says it is kept here.
        text += keptRecordings == 1
            ? QStringLiteral(" La grabación se va a enviar cuando vuelvas a ingresar ") + account + QStringLiteral(".")
            : QStringLiteral(" Las ") + QString::number(keptRecordings) +
                QStringLiteral(" grabaciones pendientes se van a enviar cuando vuelvas a ingresar ") + account +
                QStringLiteral(".");
        return text + QLatin1Char(' ') +
               AudioPlaceTexts::notAllOnDisk(AudioPlaceTexts::whoseAudio(keptRecordings, inMemory),
                                             QStringLiteral("volver a ingresar"));
    }
    if (keptRecordings == 1)
        text += QStringLiteral(" La grabación quedó guardada y cifrada en esta computadora con todo su audio, y se va "
                               "a enviar cuando vuelvas a ingresar ") + account + QLatin1Char('.');
    else
        text += QStringLiteral(" Las ") + QString::number(keptRecordings) +
            QStringLiteral(" grabaciones pendientes quedaron guardadas y cifradas en esta computadora con todo su "
                           "audio, y se van a enviar cuando vuelvas a ingresar ") + account + QLatin1Char('.');
    return text;
}

// Empty until the first _updateFormData has run; after that it holds a text, possibly an empty
// one.
std::optional<QString> LoginViewModel::emailValue() const
{
    const auto it = _formValues.find(emailKey());
    return it == _formValues.end() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> LoginViewModel::passwordValue() const
{
    const auto it = _formValues.find(passwordKey());
    return it == _formValues.end() ? std::nullopt : std::optional<QString>(*it);
}

// ---- Sign-in ------------------------------------------------------------------------------

core::Task<> LoginViewModel::loginWithEmail()
{
    _errorMessage.reset();
    const QString email = trimmed(emailValue());
    // The password is sent exactly as typed.
    const QString password = passwordValue().value_or(QString());
    // The e-mail is tested after trimming and the password as typed: an e-mail of only spaces
    // stops here, while a password of only spaces goes on to the service. Stopping here does not
    // add to _passwordRefusals, since nothing was sent.
    if (email.isEmpty() || password.isEmpty()) {
        _errorMessage = QStringLiteral("Ingresa tu email y contraseña.");
        _sessionNoticeDone = true;
        notifyListeners();
        co_return;
    }
    // No provider stands for the e-mail and password sign-in.
    co_await runSignIn(std::nullopt, email, password);
}

core::Task<> LoginViewModel::loginWithGoogle()
{
    return runSignIn(Provider::google, QString(), QString());
}

core::Task<> LoginViewModel::loginWithApple()
{
    return runSignIn(Provider::apple, QString(), QString());
}

// The texts are taken by value so that the coroutine frame owns them across its suspensions. A
// call made while another attempt is busy returns without effect, so two sign-ins started from
// this page cannot overlap.
core::Task<> LoginViewModel::runSignIn(std::optional<Provider> provider, QString email, QString password)
{
    if (isBusy())
        co_return;
    // Taken before the first suspension and tested after each one: once it reads false, no member
    // may be touched, not even to clear the busy flag.
    const core::AliveToken::Guard alive = aliveGuard();
    _errorMessage.reset();
    setBusy(true);
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and the install-app dialog below has to be awaited.
    std::exception_ptr failure;
    try {
        // Starts true because the password call gives no result: it either returns or throws. The
        // Google and Apple calls report a cancelled window as false.
        bool signedIn = true;
        if (!provider)
            co_await _auth.loginWithPassword(email, password);
        else if (*provider == Provider::google)
            signedIn = co_await _auth.signInWithGoogle();
        else
            signedIn = co_await _auth.signInWithApple();
        // A cancelled window is no error: nothing more happens.
        if (signedIn && alive)
            co_await _afterLogin();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    bool installApp = false;
    if (failure)
        installApp = showFailure(failure);
    // Counts failed e-mail attempts only. The refusal answered by the install-app dialog is left
    // out, because it does not speak against the password.
    if (failure && !provider && !installApp)
        ++_passwordRefusals;
    // The page stays busy while the dialog is awaited, so no new attempt can start behind it. If
    // the dialog itself throws, busy is cleared first and the exception goes on to the caller.
    if (installApp) {
        try {
            co_await _showInstallAppDialog();
        } catch (...) {
            if (alive)
                setBusy(false);
            throw;
        }
        if (!alive)
            co_return;
    }
    setBusy(false);
}

// Rethrows the stored exception to sort it by type; the specific handler must come before the
// catch-all. On true, no error text is set and the notice of the last session stays.
bool LoginViewModel::showFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TherapistWebSignInNotAllowedException &) {
        return true;
    } catch (...) {
        // An HTTP failure gets the frame's user text; the session's own
        // refusals and every other error carry their finished text.
        _errorMessage = ApiService::messageFrom(error);
        _sessionNoticeDone = true;
    }
    notifyListeners();
    return false;
}

// The order matters: the flow is cleared first and the launch link captured after it, since
// clearing later would throw the captured target away. Prefilling follows both, so it sees what
// the link brought and fills only the gaps. Routing comes last, when the flow is ready for the
// first screen.
core::Task<> LoginViewModel::_afterLogin()
{
    const core::AliveToken::Guard alive = aliveGuard();
    const bool carriesTarget = BookingFlowService::uriCarriesIntakeTarget(_launchAddress);
    _flow.clearSessionState();
    if (carriesTarget)
        co_await _flow.captureInitialUri(_launchAddress);
    co_await _prefillPatientFromSession();
    if (!alive)
        co_return;
    _auth.startChatSession();
    co_await _router.routeAfterLogin();
}

// A patient who signs in from an intake link finds the form already holding
// their name and e-mail; what the flow holds is never overwritten.
core::Task<> LoginViewModel::_prefillPatientFromSession()
{
    // Declared outside the try because it is used after it. A profile that cannot be loaded only
    // skips the prefill; the sign-in goes on to routing.
    std::optional<models::UserProfileDto> profile;
    try {
        profile = co_await _auth.myProfile();
    } catch (...) {
        co_return;
    }
    const QString name = trimmed(profile->name());
    const QString surname = trimmed(profile->surname());
    const QString email = trimmed(profile->email());
    // Both names are set in one call, so a part that must not change is passed back as it is. If
    // the flow holds name A and no surname while the profile has B and C, the result is A and C.
    _flow.setPatientName(_flow.patientName.isEmpty() && !name.isEmpty() ? name : _flow.patientName,
                         _flow.patientSurname.isEmpty() && !surname.isEmpty() ? surname : _flow.patientSurname);
    // A missing e-mail and an empty one both count as free to fill.
    if ((!_flow.patientEmail || _flow.patientEmail->isEmpty()) && !email.isEmpty())
        _flow.patientEmail = email;
}

core::Task<> LoginViewModel::_showInstallAppDialog()
{
    core::DialogRequest request;
    co_await askOnPage(_dialogs, int(DialogType::installApp), request);
}

// One way: nothing in this class hides the e-mail form again.
void LoginViewModel::revealEmailLogin()
{
    _showEmailLogin = true;
    notifyListeners();
}

// Leaves _waitingForApple alone: that flag follows the window's waitingChanged signal, so the
// screen changes only when the window reports it.
void LoginViewModel::cancelAppleWindow()
{
    if (platform::BrowserWebAuthSession *window = browserWindow())
        window->cancel();
}

core::Task<> LoginViewModel::openLanding()
{
    // The configured address is trimmed before it becomes a URL, and the result of opening it is
    // not reported to the screen.
    openExternal(QUrl(AppSettings::current().publicWebSiteUrl.trimmed()));
    co_return;
}

core::Task<> LoginViewModel::openPrivacyPolicy()
{
    openExternal(QUrl(AppSettings::current().privacyPageUrl()));
    co_return;
}

// ---- The form -----------------------------------------------------------------------------

TextController *LoginViewModel::_getFormTextEditingController(const QString &key)
{
    // The hash's operator[] adds a null entry for a new key, so one test covers a controller never
    // made and one already deleted. The view model is the parent and therefore the owner.
    QPointer<TextController> &controller = _controllers[key];
    if (!controller)
        controller = new TextController(QString(), this);
    return controller;
}

void LoginViewModel::syncFormWithViewModel()
{
    // A second pass would connect the signals twice, and each edit would then update the form
    // twice.
    if (_formSynced)
        return;
    _formSynced = true;
    for (const QString &key : {emailKey(), passwordKey()})
        connect(_getFormTextEditingController(key), &TextController::textChanged, this, [this] { _updateFormData(); });
    // Copies the starting texts, so the values exist before the first edit.
    _updateFormData();
}

// Reads both fields again whichever one changed, drops their old messages and ends in
// updateValidationData, so each edit notifies the listeners once.
void LoginViewModel::_updateFormData()
{
    for (const QString &key : {emailKey(), passwordKey()}) {
        _formValues.insert(key, _getFormTextEditingController(key)->text());
        _validationMessages.remove(key);
    }
    _validationMessages.remove(QString());
    updateValidationData();
}

std::optional<QString> LoginViewModel::getValidationMessage(const QString &) const
{
    // Neither field has a validator: the screen never shows a field message.
    return std::nullopt;
}

// Rebuilds the messages from getValidationMessage, removing the entry of a field that has none, so
// no outdated message remains. It notifies even when nothing changed.
void LoginViewModel::updateValidationData()
{
    for (const QString &key : {emailKey(), passwordKey()}) {
        if (const auto message = getValidationMessage(key))
            _validationMessages.insert(key, *message);
        else
            _validationMessages.remove(key);
    }
    notifyListeners();
}

// deleteLater leaves the deletion to the event loop, so a controller still delivering a signal can
// finish. The null test covers controllers destroyed earlier, and clearing the hash makes a
// repeated call harmless.
void LoginViewModel::disposeForm()
{
    for (const QPointer<TextController> &controller : std::as_const(_controllers))
        if (controller)
            controller->deleteLater();
    _controllers.clear();
}

// Lets go of the service listener and the controllers before the base class closes down. The
// destructor repeats both steps for a page that was never disposed.
void LoginViewModel::dispose()
{
    forgetStoredSessionListener();
    disposeForm();
    core::BaseViewModel::dispose();
}

#include "moc_login_view_model.cpp"
