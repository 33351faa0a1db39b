/*
 * Names note editors by the id's text, so the number 7 and the string "7" give the same name.
 */
#include "config/halvo_keys.h"

QString HalvoKeys::noteEdit(const QVariant &id)
{
    return QStringLiteral("note-edit-") + id.toString();
}
