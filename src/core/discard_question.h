#pragma once

#include "app_export.h"
#include "core/dialog_service.h"

namespace core {

// The one question asked before something written or recorded is thrown
// away, whichever page asks it: the main answer "Descartar" in the danger
// colour, and beside it the answer that keeps things, which the question
// opens on (Enter pressed out of habit throws nothing away). A tap beside
// the question keeps things too, unless the page wants it answered.
struct APP_EXPORT DiscardQuestion {
    static QString discardLabel() { return QStringLiteral("Descartar"); }
    static QString keepEditingLabel() { return QStringLiteral("Seguir editando"); }

    static DialogRequest request(const QString &title, const QString &description,
                                 const QString &keepLabel = keepEditingLabel());
};

} // namespace core
