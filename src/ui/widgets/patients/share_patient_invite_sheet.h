#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/bottom_sheet_service.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppTextArea;

// "Hola Ana, te di de alta en Halvora. Entrá con Google o Apple (no tenés que
// completar ningún formulario): <link>"
APP_EXPORT QString patientInviteShareText(const QString &nombre, const QString &link);

// Hands a patient's personal invitation link over: the desktop dialog
// (SharePatientInviteDialog) when the shell around `context` shows its
// sidebar, otherwise the bottom sheet. Every outcome the therapist should see
// goes through `feedback`. Completes when the surface closes.
APP_EXPORT core::Task<> showSharePatientInviteSheet(QWidget *context, QString nombre,
                                                    std::function<void(const QString &)> feedback, QString link,
                                                    std::optional<QString> nombreCompleto = {},
                                                    std::optional<QString> telefono = {},
                                                    std::optional<QString> email = {});

// The bottom sheet: the link, an editable message, "Copiar" (the link) and
// "Compartir" (the message to the system share sheet; desktop systems have
// none, so the message is copied instead and "Mensaje copiado" shown).
class APP_EXPORT SharePatientInviteSheet : public QWidget
{
    Q_OBJECT

public:
    SharePatientInviteSheet(QString nombre, QString link, std::function<void(const QString &)> feedback,
                            core::SheetCompleter completer, QWidget *parent = nullptr);

    // The message as edited, trimmed, or the standard text when it is blank.
    QString messageText() const;
    AppTextArea *messageField() const { return _message; }

    void copyLink();
    core::Task<> share();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void close();

    QString _nombre;
    QString _link;
    std::function<void(const QString &)> _feedback;
    core::SheetCompleter _completer;
    AppTextArea *_message;
    core::AliveToken _alive;
};
