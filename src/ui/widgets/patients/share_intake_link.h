#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/shared/formulario_admision.h"

#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class TextLine;

// What is done with the chosen form's intake link.
enum class ShareIntakeLinkAction { copy, share, whatsapp, email };

// "ShareIntakeLinkAction.copy", …
APP_EXPORT QString shareIntakeLinkActionText(ShareIntakeLinkAction action);

// What the chooser answers: the action and the chosen form's public link.
struct ShareIntakeLinkResult {
    ShareIntakeLinkAction action = ShareIntakeLinkAction::copy;
    QString url;
    friend bool operator==(const ShareIntakeLinkResult &, const ShareIntakeLinkResult &) = default;
};

// The message that goes with the link.
APP_EXPORT QString intakeAdmissionShareText(const QString &link);
// "mailto:" without a recipient, with the subject and the message percent-encoded.
APP_EXPORT QUrl intakeEmailUri(const QString &link);
// WhatsApp's click-to-chat without a number, the message percent-encoded.
APP_EXPORT QUrl intakeWhatsAppUri(const QString &link);
// The form of the public link, else the first; none for no forms.
APP_EXPORT std::optional<QString> initialIntakeFormId(const QList<models::FormularioAdmision> &formularios);
// "3 preguntas · sin respuestas aún", "1 pregunta · 2 respuestas", …
APP_EXPORT QString intakeFormMetaLabel(const models::FormularioAdmision &formulario);
// The link without "https://" or "http://".
APP_EXPORT QString intakeLinkDisplay(const QString &link);

// Lets the therapist pick a form (a dialog beside the shell's sidebar, else a
// bottom sheet) and does what was chosen with its link. Nothing for an empty
// list; nothing when the chooser is dismissed.
APP_EXPORT core::Task<> shareOrCopyIntakeLink(QWidget *context, QList<models::FormularioAdmision> formularios,
                                              ShareIntakeLinkAction first,
                                              std::function<void(const QString &)> onCopied = {});
// The chooser alone: the desktop dialog or the compact sheet.
APP_EXPORT core::Task<std::optional<ShareIntakeLinkResult>>
showShareIntakeLinkSheet(QWidget *context, QList<models::FormularioAdmision> formularios, ShareIntakeLinkAction first);
// Copies, shares or opens WhatsApp or the e-mail program. A share sheet, an
// application or a program that cannot be opened falls back to the copy
// ("Link copiado" to `onCopied`).
APP_EXPORT core::Task<> sendIntakeLink(ShareIntakeLinkResult result, std::function<void(const QString &)> onCopied);

// The compact chooser ("share-intake-sheet"): the forms with their radio
// marks, the chosen link, "Copiar" and "Compartir" (the first action given is
// the primary one).
class APP_EXPORT ShareIntakeLinkSheet : public QWidget
{
    Q_OBJECT

public:
    using Done = std::function<void(std::optional<ShareIntakeLinkResult>)>;
    ShareIntakeLinkSheet(QList<models::FormularioAdmision> formularios, ShareIntakeLinkAction first, Done done,
                         QWidget *parent = nullptr);

    std::optional<QString> chosenId() const { return _chosenId; }
    QString link() const;
    core::Task<> choose(QString id);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class FormRow;
    void refresh();

    QList<models::FormularioAdmision> _formularios;
    Done _done;
    std::optional<QString> _chosenId;
    QList<FormRow *> _rows;
    TextLine *_link;
    AppButton *_copy;
    AppButton *_share;
};
