#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class DesktopDialogFrame;
class DesktopTextField;
class TextLine;

// The desktop dialog that hands a patient's invitation link over: the link
// with "Copiar", an editable message, and "WhatsApp", "Email" and "Copiar
// mensaje". It stays open after each action and closes by its frame.
class APP_EXPORT SharePatientInviteDialog : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString nombre;
        QString link;
        std::optional<QString> nombreCompleto;
        std::optional<QString> telefono;
        std::optional<QString> email;
        std::function<void(const QString &)> feedback;
    };

    explicit SharePatientInviteDialog(Params params, QWidget *parent = nullptr);

    // The digits of a phone written with a leading "+" (after trimming) when
    // there are more than 7 of them; nothing otherwise.
    static std::optional<QString> whatsAppDigits(const std::optional<QString> &telefono);
    // "<click-to-chat>/<digits>?text=<message, form-encoded>" ("/" alone without digits).
    static QUrl whatsAppUri(const std::optional<QString> &telefono, const QString &message);
    // "mailto:<e-mail>?subject=Tu%20acceso%20a%20Halvora&body=<message, percent-encoded>".
    static QUrl emailUri(const std::optional<QString> &email, const QString &message);

    // The message as edited, trimmed, or the standard text when it is blank.
    QString messageText() const;
    bool linkCopied() const { return _linkCopied; }
    bool messageCopied() const { return _messageCopied; }
    DesktopTextField *messageField() const { return _message; }
    QString noteText() const;

    void copyLink();
    void copyMessage();
    void openWhatsApp();
    void openEmail();

private:
    void refreshButtons();
    void feedback(const QString &text) const;

    Params _params;
    DesktopDialogFrame *_frame;
    DesktopTextField *_message;
    AppButton *_copyLink;
    AppButton *_copyMessage;
    bool _linkCopied = false;
    bool _messageCopied = false;
};
