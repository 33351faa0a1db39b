#pragma once

#include "app_export.h"
#include "core/async.h"

// A demonstration for the stand-in back-end (HALVORA_DEMO_PENDING_UPLOADS=1):
// once the therapist reaches the first screen, puts the stand-in's three demo
// recordings into the local session store (each begun when the stand-in says),
// as if the program had stopped before uploading them, and opens
// "/pending-uploads-view". Folders that already exist are left as they are.
// Does nothing without the flag.
APP_EXPORT bool demoPendingUploadsEnabled();
APP_EXPORT void startDemoPendingUploads();
APP_EXPORT core::Task<> seedDemoPendingUploads();
