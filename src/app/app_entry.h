#pragma once

#include "app/bootstrap.h"
#include "app_export.h"
#include "core/async.h"

#include <QPointer>

#include <functional>

class QMainWindow;

// What the host calls. Start-up runs as soon as the event loop does; once it
// is done the root screen is put in `window` and `showWindow` is called, so the
// window never appears empty. When a start-up step fails nothing is shown and
// the event loop ends with exit code 1.
APP_EXPORT void startHalvora(QMainWindow &window, std::function<void()> showWindow);

// The program body: start-up, then the error hooks, then the root screen. An
// error of a start-up step leaves it before the hooks and the root exist.
APP_EXPORT core::Task<> programBody(QPointer<QMainWindow> window, QList<BootstrapStep> steps,
                                    std::function<void()> showWindow);

// From here on unhandled errors (of events and of background work) are
// reported through the crash reporter and the application goes on.
APP_EXPORT void installErrorHooks();
