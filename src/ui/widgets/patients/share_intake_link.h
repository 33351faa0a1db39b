#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/shared/formulario_admision.h"

#include <QList>
#include <QWidget>

#include <functional>

// What the intake-link chooser does with the chosen form's link.
enum class ShareIntakeLinkAction { copy, share, whatsapp, email };

// Lets the therapist pick a form and what to do with its intake link (a
// dialog beside the shell's sidebar, else a bottom sheet), then does it. The
// copy puts the link on the clipboard and tells `onCopied` "Link copiado".
// Nothing for an empty list.
APP_EXPORT core::Task<> shareOrCopyIntakeLink(QWidget *context, QList<models::FormularioAdmision> formularios,
                                              ShareIntakeLinkAction first,
                                              std::function<void(const QString &)> onCopied);

// The chooser's content: the forms (the link's form first chosen), the four
// actions and the button that confirms ("share-intake-link").
class APP_EXPORT ShareIntakeLinkChooser : public QWidget
{
    Q_OBJECT

public:
    using Done = std::function<void(int formIndex, ShareIntakeLinkAction action)>;
    ShareIntakeLinkChooser(QList<models::FormularioAdmision> formularios, ShareIntakeLinkAction first, Done done,
                           QWidget *parent = nullptr);

    int chosenIndex() const { return _chosen; }
    ShareIntakeLinkAction action() const { return _action; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    core::Task<> choose(int index);
    void refresh();

    QList<models::FormularioAdmision> _formularios;
    ShareIntakeLinkAction _action;
    Done _done;
    int _chosen = -1;
    QList<QWidget *> _formChips;
    QList<QWidget *> _actionChips;
};
