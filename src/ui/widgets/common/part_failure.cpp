/*
 * Builds a row with an error message and a retry button, and swaps it in and out of a slot that
 * stays in the page's layout. The slot starts hidden; showPartFailure can be called on each page
 * update and rebuilds the row only when the text it stands for differs.
 */
#include "ui/widgets/common/part_failure.h"

#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/text_line.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The row has no parent until the caller puts it in a layout.
QWidget *partFailure(const QString &message, std::function<void()> onRetry, bool retrying, const QString &name,
                     bool desktop)
{
    auto *box = new QWidget;
    box->setObjectName(name);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *text = new TextLine(message, desktop ? AppDesktopText::meta() : AppTextStyles::body(), PaletteRole::danger);
    text->setObjectName(name + QStringLiteral("-message"));
    row->addWidget(text, 1, Qt::AlignVCenter);
    // While a retry runs the button has no action, so pressing it starts nothing.
    auto *retry = new AppButton(AppButton::Params{
        .label = retrying ? QStringLiteral("Reintentando…") : QStringLiteral("Reintentar"),
        .onPressed = retrying ? std::function<void()>() : std::move(onRetry),
        .variant = AppButtonVariant::text,
        .size = AppButtonSize::small});
    retry->setObjectName(name + QStringLiteral("-retry"));
    retry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(retry, 0, Qt::AlignVCenter);
    return box;
}

void showPartFailure(QWidget *slot, const QString &message, std::function<void()> onRetry, bool retrying,
                     const QString &name, bool desktop)
{
    if (!slot)
        return;
    // The mark makes the start and end of a retry count as changes. The callback is not compared:
    // with the same text, the one given first stays.
    const QString shown = message.isEmpty() ? QString() : message + (retrying ? QStringLiteral("\n…") : QString());
    // A fresh slot already equals an empty message, so the layout test lets its first call
    // through.
    if (slot->property("partFailure").toString() == shown && slot->layout())
        return;
    slot->setProperty("partFailure", shown);
    auto *column = qobject_cast<QVBoxLayout *>(slot->layout());
    if (!column) {
        column = new QVBoxLayout(slot);
        column->setContentsMargins(0, 0, 0, 0);
    }
    while (QLayoutItem *item = column->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // The call may come from the old retry button's own click, so the widget is hidden now
            // and deleted later.
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    if (!message.isEmpty())
        column->addWidget(partFailure(message, std::move(onRetry), retrying, name, desktop));
    slot->setVisible(!message.isEmpty());
}

QWidget *partFailureSlot(const QString &name)
{
    auto *slot = new QWidget;
    slot->setObjectName(name + QStringLiteral("-slot"));
    slot->hide();
    return slot;
}
