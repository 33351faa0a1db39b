#include "ui/views/session/login/login_email_fields.h"

#include "core/async.h"
#include "ui/views/session/login/login_view_model.h"
#include "ui/widgets/common/text_field_binding.h"

#include <QLineEdit>

namespace {
QLineEdit *loginField(const QString &hint, const char *name, const QFont &font)
{
    auto *field = new QLineEdit;
    field->setObjectName(QString::fromLatin1(name));
    field->setFont(font);
    field->setPlaceholderText(hint);
    field->setAccessibleName(hint);
    return field;
}
} // namespace

LoginEmailFields LoginEmailFields::create(LoginViewModel *viewModel, const QFont &font, QWidget *context,
                                          const char *where)
{
    LoginEmailFields fields;
    fields.email = loginField(QStringLiteral("Email"), "login-email-field", font);
    fields.password = loginField(QStringLiteral("Contraseña"), "login-password-field", font);
    fields.password->setEchoMode(QLineEdit::Password);
    bindTextField(fields.email, viewModel->emailController());
    bindTextField(fields.password, viewModel->passwordController());
    QLineEdit *password = fields.password;
    QObject::connect(fields.email, &QLineEdit::returnPressed, password,
                     [password] { password->setFocus(Qt::TabFocusReason); });
    QObject::connect(password, &QLineEdit::returnPressed, context, [viewModel, where] {
        if (!viewModel->isBusy())
            core::spawn(viewModel->loginWithEmail(), where);
    });
    return fields;
}
