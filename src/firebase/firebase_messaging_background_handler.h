#pragma once

#include "app_export.h"
#include "core/async.h"
#include "platform/push_message.h"

// Runs for a push that arrives while the program is in the background, once
// the messaging layer has it as its background handler (never on the
// desktop, which has no messaging layer). It makes sure a Firebase app exists,
// created without options when none does; a failure of that is swallowed and
// the message itself is not read.
APP_EXPORT core::Task<> firebaseMessagingBackgroundHandler(platform::PushMessage message);
