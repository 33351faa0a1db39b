#pragma once

#include "app_export.h"

class AppTextArea;
class LoginViewModel;
class QLineEdit;
class QWidget;

// The sign-in screen's e-mail and password fields, shared by both layouts:
// the kit's text fields (the boxes go into the layout), bound to the model's
// text, Enter in the e-mail field moves on to the password, Enter in the
// password signs in unless a sign-in is running.
struct APP_EXPORT LoginEmailFields {
    AppTextArea *emailBox = nullptr;
    AppTextArea *passwordBox = nullptr;
    QLineEdit *email = nullptr;
    QLineEdit *password = nullptr;

    // `where` names the layout in the log line of a failed sign-in.
    static LoginEmailFields create(LoginViewModel *viewModel, QWidget *context, const char *where);
};
