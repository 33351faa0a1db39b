#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QList>

// One step of start-up, named for the log and for tests.
struct APP_EXPORT BootstrapStep {
    const char *name;
    core::Task<> (*run)();
};

// The start-up sequence, in order.
APP_EXPORT QList<BootstrapStep> bootstrapSteps();

// Runs the steps one after the other, each awaited before the next. A failing
// step ends the sequence: its error reaches the caller.
APP_EXPORT core::Task<> runBootstrap(QList<BootstrapStep> steps);

// Prepares everything the first screen needs: licences, flavour, Firebase, the
// clinic time zone, the services, the window, crash reporting, the snackbar
// style, dialogs and sheets, and the fonts.
APP_EXPORT core::Task<> bootstrap();
