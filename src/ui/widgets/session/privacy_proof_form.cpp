#include "ui/widgets/session/privacy_proof_form.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_text_area.h"
#include "services/session/auth_privacy_session.h"
#include "ui/widgets/common/failure_line.h"
#include "ui/widgets/common/input_frame.h"
#include "ui/widgets/common/refused_entry.h"
#include "ui/widgets/common/text_line.h"

#include <QLineEdit>

#include <cmath>
#include <QVBoxLayout>

PrivacyProofForm::PrivacyProofForm(bool onPrimary, QWidget *parent) : QWidget(parent), _onPrimary(onPrimary)
{
    setObjectName(QStringLiteral("privacy-proof"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    const ThemeColor muted = onPrimary ? ThemeColor(PaletteRole::onPrimary, 0.82) : ThemeColor(PaletteRole::textMuted);
    _hint = new TextLine(QString(), onPrimary ? AppTextStyles::sans(500, 15, 22) : AppDesktopText::body(), muted, this);
    _hint->setObjectName(QStringLiteral("privacy-proof-hint"));
    _hint->setAlignment(Qt::AlignHCenter);
    layout->addWidget(_hint);

    // The kit's text field, as on every other page.
    AppTextArea::Params field;
    field.hint = QStringLiteral("Contraseña");
    field.maxLines = 1;
    _field = new AppTextArea(std::move(field), this);
    _field->setObjectName(QStringLiteral("privacy-password-box"));
    _frame = _field->frame();
    _password = qobject_cast<QLineEdit *>(_field->editor());
    _password->setObjectName(QStringLiteral("privacy-password"));
    _password->setEchoMode(QLineEdit::Password);
    layout->addWidget(_field);
    connect(_password, &QLineEdit::returnPressed, this, [this] {
        if (_onSubmit)
            _onSubmit();
    });

    // It keeps the room of the longest refusal while none shows, on the
    // desktop card and on the compact cover alike: a refused password moves
    // neither the field nor the button (the compact cover centres its
    // column, so a line that came and went moved the field up and down).
    _error = new FailureLine(AuthPrivacySession::connectionNeededText(),
                             onPrimary ? AppTextStyles::sans(600, 14, 20) : AppDesktopText::metaStrong(),
                             onPrimary ? ThemeColor(PaletteRole::onPrimary) : ThemeColor(PaletteRole::danger), this);
    _error->setObjectName(QStringLiteral("privacy-proof-error"));
    _error->setAlignment(Qt::AlignHCenter);
    layout->addWidget(_error);
}

QString PrivacyProofForm::hintFor(IdentityProofKind kind)
{
    switch (kind) {
    case IdentityProofKind::password:
        return QStringLiteral("Ingresá la contraseña de tu cuenta para desbloquear.");
    case IdentityProofKind::google:
        return QStringLiteral("Volvé a ingresar con Google para desbloquear.");
    case IdentityProofKind::apple:
        return QStringLiteral("Volvé a ingresar con Apple para desbloquear.");
    case IdentityProofKind::none:
        return QStringLiteral("Para seguir, cerrá sesión y volvé a ingresar.");
    }
    return QString();
}

void PrivacyProofForm::refresh(IdentityProofKind kind, const QString &error, bool busy)
{
    _hint->setText(hintFor(kind));
    const bool withPassword = kind == IdentityProofKind::password;
    // A refused attempt hands the keys back to the field: the field was
    // disabled while the password was checked, so the focus had moved on.
    const bool freshError = !error.isEmpty() && error != _error->text();
    _field->setVisible(withPassword);
    _frame->setError(withPassword && !error.isEmpty());
    _password->setEnabled(!busy);
    _error->setFailure(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    if (freshError && !busy && isVisible() && withPassword)
        RefusedEntry::takeBack(_password);
}

QString PrivacyProofForm::password() const
{
    return _password->text();
}

void PrivacyProofForm::clear()
{
    _password->clear();
    _frame->setError(false);
    _error->setFailure(std::nullopt);
}

bool PrivacyProofForm::asksForPassword() const
{
    return _frame->isVisibleTo(this);
}

void PrivacyProofForm::focusPassword()
{
    if (_frame->isVisibleTo(this))
        _password->setFocus(Qt::OtherFocusReason);
}
