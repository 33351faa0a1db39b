/*
 * Copies the controller's text into the field first, then passes changes both ways.
 */
#include "ui/widgets/common/text_field_binding.h"

#include "ui/widgets/common/text_controller.h"

#include <QLineEdit>
#include <QPointer>

void bindTextField(QLineEdit *field, TextController *controller)
{
    field->setText(controller->text());
    QObject::connect(field, &QLineEdit::textEdited, controller, [controller](const QString &text) {
        controller->setText(text);
    });
    QObject::connect(controller, &TextController::textChanged, field, [field](const QString &text) {
        // Typed text comes back here already equal; setting it again would move the cursor to the
        // end.
        if (field->text() != text)
            field->setText(text);
    });
}
