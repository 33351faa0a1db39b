#pragma once

#include "app_export.h"
#include "services/session/privacy_session.h"

#include <QWidget>

#include <functional>

class AppTextArea;
class InputFrame;
class QLineEdit;
class FailureLine;
class TextLine;

// The part of a privacy cover shown when the computer has no usable
// authenticator: what the person can do to prove the session is theirs, the
// password field for an e-mail account, and the text of a failed attempt.
class APP_EXPORT PrivacyProofForm : public QWidget
{
    Q_OBJECT

public:
    // `onPrimary`: drawn on the compact cover's primary colour.
    explicit PrivacyProofForm(bool onPrimary, QWidget *parent = nullptr);

    // Shows the form for `kind`; `busy` while a proof runs.
    void refresh(IdentityProofKind kind, const QString &error, bool busy);
    // Runs when Enter is pressed in the password field.
    void setOnSubmit(std::function<void()> onSubmit) { _onSubmit = std::move(onSubmit); }

    // The typed password stays in the field through a refused attempt (a
    // connection that failed should not cost the person the retyping); the
    // host empties it whenever a lock starts or lifts and when the session ends.
    QString password() const;
    // Empties the field and the line of the failed attempt (a lock starts or
    // lifts, the session ends).
    void clear();
    void focusPassword();
    // The form shows its password field.
    bool asksForPassword() const;

    static QString hintFor(IdentityProofKind kind);

private:
    bool _onPrimary;
    TextLine *_hint;
    AppTextArea *_field;
    InputFrame *_frame;
    QLineEdit *_password;
    FailureLine *_error;
    std::function<void()> _onSubmit;
};
