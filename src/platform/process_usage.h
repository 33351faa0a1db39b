#pragma once

#include "app_export.h"

#include <QtGlobal>

// What the running process holds and has spent so far, for the start-up log
// and the start-up benchmark's probe.
namespace platform {

// Resident memory (the working set on Windows) in kilobytes; -1 when the
// system does not say.
APP_EXPORT qint64 residentKilobytes();

// Processor time of every thread since the process started, the kernel's
// share included, in microseconds; -1 when the system does not say. Unlike
// the wall clock it hardly moves when other programs share the machine.
APP_EXPORT qint64 processorMicroseconds();

} // namespace platform
