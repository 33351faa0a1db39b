#pragma once

#include "app_export.h"

#include <QString>

// Where a tramo stands in its upload: waiting, being sent, delivered, failed.
enum class TramoQueueState {
    pendiente,
    subiendo,
    enviado,
    fallido,
};

APP_EXPORT QString tramoQueueStateName(TramoQueueState state);
// Any text other than the four names reads as `pendiente`.
APP_EXPORT TramoQueueState tramoQueueStateFromName(const QString &name);
