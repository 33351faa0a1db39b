/*
 * Collects an optional reason for rejecting a booking request and hands it back through
 * DesktopDialogService. The widget itself contacts no server: the text leaves as the value popped
 * by submit(), and change by change through the onTyped callback while it is being written. Both
 * buttons look the service up in the locator when pressed, so building the dialog does not need
 * it.
 */
#include "ui/views/agenda/booking_request/reject_request_dialog.h"

#include "core/service_locator.h"
#include "services/shell/desktop_dialog_service.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_text_area.h"
#include "ui/widgets/common/desktop_dialog_frame.h"
#include "ui/widgets/common/text_line.h"

#include <QVBoxLayout>

RejectRequestDialog::RejectRequestDialog(const QString &firstName, const QString &typed,
                                         std::function<void(const QString &)> onTyped, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reject-request-dialog"));
    // Created without a parent: the body is handed to the frame at the end of the constructor,
    // together with the two buttons.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *text = new TextLine(QStringLiteral("Vas a rechazar el turno que pidió ") + firstName +
                                  QStringLiteral(". Podés indicar un motivo opcional."),
                              AppDesktopText::body(), PaletteRole::textMuted);
    text->setObjectName(QStringLiteral("reject-request-text"));
    column->addWidget(text);
    AppTextArea::Params reason;
    reason.label = QStringLiteral("Motivo (opcional)");
    reason.minLines = 3;
    reason.maxLines = 6;
    reason.onChanged = std::move(onTyped);
    _reason = new AppTextArea(reason);
    _reason->setObjectName(QStringLiteral("reject-request-reason"));
    if (!typed.isEmpty())
        _reason->setText(typed);
    column->addWidget(_reason);

    AppButton::Params cancel;
    cancel.label = QStringLiteral("Cancelar");
    cancel.variant = AppButtonVariant::secondary;
    cancel.size = AppButtonSize::small;
    // Closes with no value, which is how a cancel differs from a rejection whose reason was left
    // empty.
    cancel.onPressed = [] { core::locator().get<DesktopDialogService>().close(); };
    auto *cancelButton = new AppButton(cancel);
    cancelButton->setObjectName(QStringLiteral("reject-request-cancel"));
    AppButton::Params confirm;
    confirm.label = QStringLiteral("Rechazar");
    confirm.size = AppButtonSize::small;
    confirm.onPressed = [this] { submit(); };
    auto *confirmButton = new AppButton(confirm);
    confirmButton->setObjectName(QStringLiteral("reject-request-confirm"));

    DesktopDialogFrame::Params frame;
    frame.eyebrow = QStringLiteral("Solicitud de turno");
    frame.title = QStringLiteral("Rechazar solicitud");
    frame.body = body;
    frame.actions = {cancelButton, confirmButton};
    frame.width = 520;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the frame to the layout makes it a child of this dialog, so it is deleted with it.
    layout->addWidget(new DesktopDialogFrame(frame));
}

void RejectRequestDialog::submit()
{
    // The reason is optional, so nothing is checked here. An untouched field pops a valid QVariant
    // holding an empty string, which still means "reject", and spaces around the text are kept as
    // typed.
    core::locator().get<DesktopDialogService>().pop(QVariant(_reason->text()));
}

#include "moc_reject_request_dialog.cpp"
