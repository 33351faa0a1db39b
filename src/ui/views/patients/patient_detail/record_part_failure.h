#pragma once

#include "app_export.h"

#include <QString>

#include <functional>

class QWidget;

// A part of the patient record that could not be read (the intake answers,
// the coming appointments): what could not be read and "Reintentar", which
// reads that part alone again ("Reintentando…" while it runs). The rest of
// the record stands beside it.
APP_EXPORT QWidget *recordPartFailure(const QString &message, std::function<void()> onRetry, bool retrying,
                                      const QString &name, bool desktop);

// A place in the record for such a failure, kept among the parts around it:
// it shows the failure while `message` is not empty and nothing otherwise.
// It is built anew only when what it says changes, so a focused
// "Reintentar" stays the same control between the record's updates.
APP_EXPORT void showRecordPartFailure(QWidget *slot, const QString &message, std::function<void()> onRetry,
                                      bool retrying, const QString &name, bool desktop);
// That place, empty and out of sight until a failure shows in it: "<name>-slot".
APP_EXPORT QWidget *recordPartFailureSlot(const QString &name);
