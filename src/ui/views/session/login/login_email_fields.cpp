#include "ui/views/session/login/login_email_fields.h"

#include "core/async.h"
#include "core/focus_keeper.h"
#include "ui/views/session/login/login_view_model.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/refused_entry.h"
#include "ui/widgets/common/text_field_binding.h"

#include <QLineEdit>

#include <memory>

namespace {
// The kit's one-line field; its editor keeps the name walks and tests know it by.
AppTextArea *loginField(const QString &hint, const char *name, QWidget *context)
{
    AppTextArea::Params params;
    params.hint = hint;
    params.maxLines = 1;
    auto *area = new AppTextArea(std::move(params), context);
    area->editor()->setObjectName(QString::fromLatin1(name));
    return area;
}
} // namespace

LoginEmailFields LoginEmailFields::create(LoginViewModel *viewModel, QWidget *context, const char *where)
{
    LoginEmailFields fields;
    fields.emailBox = loginField(QStringLiteral("Email"), "login-email-field", context);
    fields.passwordBox = loginField(QStringLiteral("Contraseña"), "login-password-field", context);
    fields.email = qobject_cast<QLineEdit *>(fields.emailBox->editor());
    fields.password = qobject_cast<QLineEdit *>(fields.passwordBox->editor());
    fields.password->setEchoMode(QLineEdit::Password);
    // The form opens to be written in, in place of the button that opened it:
    // the caret goes to the e-mail at once (else the focus falls on the link
    // after the button, and the address typed goes nowhere).
    core::FocusKeeper::markEntry(fields.email);
    bindTextField(fields.email, viewModel->emailController());
    bindTextField(fields.password, viewModel->passwordController());
    QLineEdit *password = fields.password;
    QObject::connect(fields.email, &QLineEdit::returnPressed, password,
                     [password] { password->setFocus(Qt::TabFocusReason); });
    // A refused sign-in gives the password the keys back, selected: Enter
    // tries it again and the next one typed replaces it. Both layouts' fields
    // follow it; only the one on screen answers.
    auto refused = std::make_shared<RefusedEntry>(password, viewModel->passwordRefusals());
    QObject::connect(viewModel, &core::BaseViewModel::changed, password, [viewModel, refused] {
        if (!viewModel->isBusy())
            refused->follow(viewModel->passwordRefusals());
    });
    QObject::connect(password, &QLineEdit::returnPressed, context, [viewModel, where] {
        if (!viewModel->isBusy())
            core::spawn(viewModel->loginWithEmail(), where);
    });
    return fields;
}
