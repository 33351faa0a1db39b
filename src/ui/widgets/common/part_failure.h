#pragma once

#include "app_export.h"

#include <QString>

#include <functional>

class QWidget;

// A part of a page that could not be read (the patient record's intake
// answers, the agenda's availability, the account's public profile): what
// could not be read and "Reintentar", which reads that part alone again
// ("Reintentando…" while it runs). The rest of the page stands beside it.
APP_EXPORT QWidget *partFailure(const QString &message, std::function<void()> onRetry, bool retrying,
                                const QString &name, bool desktop);

// A place in the page for such a failure, kept among the parts around it:
// it shows the failure while `message` is not empty and nothing otherwise.
// It is built anew only when what it says changes, so a focused
// "Reintentar" stays the same control between the page's updates.
APP_EXPORT void showPartFailure(QWidget *slot, const QString &message, std::function<void()> onRetry,
                                bool retrying, const QString &name, bool desktop);
// That place, empty and out of sight until a failure shows in it: "<name>-slot".
APP_EXPORT QWidget *partFailureSlot(const QString &name);
