#pragma once

#include "app_export.h"

#include <QWidget>

class LoginViewModel;
class QLabel;
class QLineEdit;
class SignInButton;
class TextLine;

// The sign-in screen ("/login-view"). `createPage` builds the route's page:
// one view model, this compact layout below a width of 840 and the two-column
// LoginDesktopLayout from 840, both on the same form controllers so typed
// text survives a switch. This compact layout is one dark column that scrolls
// as a whole, its content pushed to the bottom.
class APP_EXPORT LoginView : public QWidget
{
    Q_OBJECT

public:
    static constexpr QRgb kBackground = 0xFF0E1513;
    static constexpr QRgb kDarkLabel = 0xFF13221C;
    static constexpr QRgb kErrorOnDark = 0xFFFFB4AB;

    // The route's page; it owns its view model (made here when none is given).
    static QWidget *createPage(LoginViewModel *viewModel = nullptr);

    explicit LoginView(LoginViewModel *viewModel, QWidget *parent = nullptr);

    LoginViewModel *viewModel() const { return _viewModel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    LoginViewModel *_viewModel;
    TextLine *_error;
    TextLine *_sessionEnded;
    QWidget *_appleWaiting;
    SignInButton *_apple;
    SignInButton *_google;
    SignInButton *_revealEmail;
    QWidget *_emailForm;
    QLineEdit *_email;
    QLineEdit *_password;
    SignInButton *_submit;
};
