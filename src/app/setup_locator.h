#pragma once

#include "app_export.h"
#include "core/async.h"

// Registers every service of the application in the locator, once, during
// start-up. Registration creates nothing: each service is built on its first
// lookup and lives until the host destroys the locator's instances at exit.
APP_EXPORT core::Task<> setupLocator();
