#pragma once

#include "app_export.h"

#include <QString>
#include <QVariant>

// Object names by which screens and automation find elements that repeat per
// item.
class APP_EXPORT HalvoKeys
{
public:
    HalvoKeys() = delete;

    // The note editor of one note or session: "note-edit-" + id.
    static QString noteEdit(const QVariant &id);
};
