#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

class AuthService;
class BookingFlowService;
class PostAuthRouter;
class TextController;
class TramoUploadQueueService;

namespace core {
class DialogService;
}

// The sign-in screen's logic: e-mail and password, Google (the browser flow)
// or Apple (the hand-off), all through the session; a professional refused on
// this client gets the install-app dialog; every other failure becomes the one
// error text on the screen, and a cancellation shows nothing. After a sign-in
// the patient side starts empty (keeping the intake link the application was
// opened with) and the post-sign-in routing shows the account's first screen.
//
// The form ("email", "password") belongs to this screen instance: its text
// controllers end with it, so the next sign-in screen starts empty.
class APP_EXPORT LoginViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString emailKey() { return QStringLiteral("email"); }
    static QString passwordKey() { return QStringLiteral("password"); }

    // Services from the locator; the launch address from the process's
    // arguments unless one is given.
    explicit LoginViewModel(QObject *parent = nullptr);
    LoginViewModel(QUrl launchAddress, QObject *parent = nullptr);
    ~LoginViewModel() override;

    // ---- State read by the screen
    std::optional<QString> errorMessage() const { return _errorMessage; }
    // How many e-mail sign-ins this screen has seen fail: the password field
    // answers each one (RefusedEntry).
    int passwordRefusals() const { return _passwordRefusals; }
    bool showEmailLogin() const { return _showEmailLogin; }
    bool showGoogleSignIn() const;
    bool showAppleSignIn() const { return showGoogleSignIn(); }
    // Apple's page is open in the browser and the screen waits for its return.
    bool waitingForApple() const { return _waitingForApple; }
    std::optional<QString> emailValue() const;
    // Why the last session ended when the person did not end it (the service
    // no longer accepted it, or this computer did not keep it), and what
    // this computer keeps for that account; also that the ended session, or
    // the deleted account's, stayed stored in the keyring. None otherwise,
    // and none once this page has shown an error of its own: the notice
    // tells of the session before, the error of what was just tried.
    std::optional<QString> sessionEndedNotice() const;
    // `keptRecordings`: recordings of that account kept on this computer.
    // `inMemory`: how many of the kept recordings hold audio the disk would not take.
    static QString sessionEndedNoticeText(const std::optional<QString> &email, int keptRecordings, int inMemory = 0);
    // The keyring would not let the ended session's stored pair go.
    static QString storedSessionLeftNoticeText();
    // The account was deleted and the keyring would not let its pair go.
    static QString deletedAccountLeftNoticeText();
    // The keyring did not take the last session's pair when it was written.
    static QString storedSessionNotKeptNoticeText();
    std::optional<QString> passwordValue() const;

    // ---- Actions
    core::Task<> loginWithEmail();
    core::Task<> loginWithGoogle();
    core::Task<> loginWithApple();
    void revealEmailLogin();
    // Stops waiting for Apple's page (closing a browser tab cannot be seen).
    void cancelAppleWindow();
    core::Task<> openLanding();
    core::Task<> openPrivacyPolicy();

    // ---- The form
    TextController *emailController() { return _getFormTextEditingController(emailKey()); }
    TextController *passwordController() { return _getFormTextEditingController(passwordKey()); }
    QHash<QString, QString> formValues() const { return _formValues; }
    std::optional<QString> getValidationMessage(const QString &key) const;
    QHash<QString, QString> validationMessages() const { return _validationMessages; }
    // Binds the controllers to the form values (once, when the screen is ready).
    void syncFormWithViewModel();
    void updateValidationData();
    // Releases this screen's controllers; the next sign-in screen starts empty.
    void disposeForm();
    void dispose() override;

private:
    enum class Provider { google, apple };
    core::Task<> runSignIn(std::optional<Provider> provider, QString email, QString password);
    void forgetStoredSessionListener();
    core::Task<> _afterLogin();
    core::Task<> _prefillPatientFromSession();
    core::Task<> _showInstallAppDialog();
    // How a failure of a sign-in reaches the screen; true when it was the
    // refusal answered by the install-app dialog.
    bool showFailure(const std::exception_ptr &error);
    TextController *_getFormTextEditingController(const QString &key);
    void _updateFormData();

    AuthService &_auth;
    int _storedSessionListener = 0;
    core::DialogService &_dialogs;
    BookingFlowService &_flow;
    PostAuthRouter &_router;
    // What this computer keeps of the ended session's account; none when the
    // upload queue was never started in this run.
    TramoUploadQueueService *_uploads = nullptr;
    QUrl _launchAddress;

    std::optional<QString> _errorMessage;
    // An error of this page replaced the notice of how the last session ended.
    bool _sessionNoticeDone = false;
    int _passwordRefusals = 0;
    bool _showEmailLogin = false;
    bool _waitingForApple = false;
    bool _formSynced = false;
    QHash<QString, QString> _formValues;
    QHash<QString, QString> _validationMessages;
    QHash<QString, QPointer<TextController>> _controllers;
};
