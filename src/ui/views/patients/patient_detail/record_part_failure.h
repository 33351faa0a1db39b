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
