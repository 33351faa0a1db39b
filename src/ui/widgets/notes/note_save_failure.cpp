/*
 * Shows a message, an optional reason and an optional button, and hides itself while the message
 * is empty. When it goes from hidden to shown it also scrolls the page around it, in a later turn
 * of the event loop.
 */
#include "ui/widgets/notes/note_save_failure.h"

#include "ui/theme/app_icon.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

NoteSaveFailure::NoteSaveFailure(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("note-save-failure"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _message = new TextLine(QString(), AppTextStyles::meta().withWeight(600), PaletteRole::danger);
    _message->setObjectName(QStringLiteral("note-save-failure-text"));
    _detail = new TextLine(QString(), AppTextStyles::meta(), PaletteRole::textMuted);
    _detail->setObjectName(QStringLiteral("note-save-failure-detail"));
    AppButton::Params action;
    action.variant = AppButtonVariant::secondary;
    action.size = AppButtonSize::small;
    action.icon = AppIcon(LucideIcons::copy);
    _action = new AppButton(action);
    _action->setObjectName(QStringLiteral("note-save-failure-action"));
    _action->setVisible(false);
    column->addWidget(_message);
    column->addWidget(_detail);
    column->addSpacing(4);
    column->addWidget(_action, 0, Qt::AlignLeft);
    setVisible(false);
}

void NoteSaveFailure::setFailure(const QString &message, const QString &detail)
{
    // Read before setVisible() below changes it. isHidden() looks at the widget's own flag, so a
    // hidden parent does not count, and a new text in a notice already up does not move the page.
    const bool appears = !message.isEmpty() && isHidden();
    _message->setText(message);
    _detail->setText(detail);
    _detail->setVisible(!detail.isEmpty());
    setVisible(!message.isEmpty());
    if (appears)
        bringIntoView();
}

void NoteSaveFailure::setAction(const QString &label, std::function<void()> onPressed)
{
    if (label.isEmpty()) {
        // The old label and handler stay on the hidden button until the next call with a label
        // replaces them.
        _action->setVisible(false);
        return;
    }
    _action->setLabel(label);
    _action->setOnPressed(std::move(onPressed));
    _action->setVisible(true);
}

void NoteSaveFailure::setNotice(bool notice)
{
    _message->setColor(notice ? PaletteRole::primary : PaletteRole::danger);
}

void NoteSaveFailure::bringIntoView()
{
    // It shows under the editor's buttons, which on a long note can stand at
    // the bottom edge of the page: a notice below the fold says nothing.
    QPointer<NoteSaveFailure> self(this);
    // Put off until control returns to the event loop, because the widget has only just been shown
    // and has no final place yet.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        // Delivers the waiting layout requests now, so the position used for scrolling is the one
        // after the page has grown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (QWidget *w = self->parentWidget(); w; w = w->parentWidget()) {
            // The nearest scroll area whose content holds the notice is the one scrolled, with 16
            // pixels kept free above or below.
            if (auto *page = qobject_cast<QScrollArea *>(w); page && page->widget() && page->widget()->isAncestorOf(self)) {
                page->ensureWidgetVisible(self, 0, 16);
                return;
            }
        }
    });
}

#include "moc_note_save_failure.cpp"
