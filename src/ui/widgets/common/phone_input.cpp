/*
 * Limits a line edit to phone characters through a validator the field owns; empty text passes
 * too.
 */
#include "ui/widgets/common/phone_input.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

void acceptPhoneOnly(QLineEdit *field)
{
    if (!field)
        return;
    static const QRegularExpression phone(QStringLiteral("[0-9 +()\\-]*"));
    field->setValidator(new QRegularExpressionValidator(phone, field));
}
