#pragma once

#include "app_export.h"

#include <QString>

// One option of a question being edited. `clave` comes from the process-wide
// draft counter and only keeps its screen row with it.
struct APP_EXPORT OpcionDraft {
    int clave = 0;
    QString texto;

    explicit OpcionDraft(QString texto = {});
};
