#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/shared/formulario_admision.h"
#include "ui/widgets/patients/share_intake_link.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppButton;
class TextLine;

// The desktop chooser of the intake link ("share-intake-sheet"): one card per
// form, the link row with "Copiar", and "WhatsApp", "Email" and "Compartir".
// While a children's form waits for its confirmation (`_pendingId`), other
// clicks on forms do nothing.
class APP_EXPORT ShareIntakeLinkDialog : public QWidget
{
    Q_OBJECT

public:
    using Done = std::function<void(ShareIntakeLinkResult)>;
    ShareIntakeLinkDialog(QList<models::FormularioAdmision> formularios, Done done, QWidget *parent = nullptr);

    // Where the confirmation of a children's form is asked from (the page
    // that opened the dialog, inside the shell); the dialog itself otherwise.
    void setContext(QWidget *context) { _context = context; }

    std::optional<QString> chosenId() const { return _chosenId; }
    std::optional<QString> _pendingId;
    QString link() const;
    core::Task<> choose(QString id);

private:
    class FormOption;
    void refresh();
    void answer(ShareIntakeLinkAction action);

    QList<models::FormularioAdmision> _formularios;
    QPointer<QWidget> _context;
    Done _done;
    std::optional<QString> _chosenId;
    QList<FormOption *> _options;
    TextLine *_link;
    QList<AppButton *> _buttons;
};
