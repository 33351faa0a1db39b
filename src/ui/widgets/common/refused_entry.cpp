/*
 * Compares the refusal count with the last one seen and, when it differs, focuses the field and
 * selects its text.
 */
#include "ui/widgets/common/refused_entry.h"

#include <QLineEdit>

RefusedEntry::RefusedEntry(QLineEdit *field, int refusals) : _field(field), _seen(refusals) {}

void RefusedEntry::follow(int refusals)
{
    if (refusals == _seen)
        return;
    // Stored even if the field is hidden, so that refusal is not answered later.
    _seen = refusals;
    takeBack(_field);
}

void RefusedEntry::takeBack(QLineEdit *field)
{
    if (!field || !field->isVisible() || !field->isEnabled())
        return;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}
