#pragma once

#include "app_export.h"

#include <QFont>

class LoginViewModel;
class QLineEdit;
class QWidget;

// The sign-in screen's e-mail and password fields, shared by both layouts:
// bound to the model's text, Enter in the e-mail field moves on to the
// password, Enter in the password signs in unless a sign-in is running.
struct APP_EXPORT LoginEmailFields {
    QLineEdit *email = nullptr;
    QLineEdit *password = nullptr;

    // `where` names the layout in the log line of a failed sign-in.
    static LoginEmailFields create(LoginViewModel *viewModel, const QFont &font, QWidget *context, const char *where);
};
