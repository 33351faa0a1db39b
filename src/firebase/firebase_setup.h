#pragma once

#include "app_export.h"
#include "core/async.h"
#include "firebase/firebase_options.h"

#include <chrono>
#include <optional>

// The Firebase options of the current flavour; none when the deployment
// configured no Firebase project for it. The flavour must be set.
APP_EXPORT std::optional<FirebaseOptions> firebaseOptionsForFlavor();

// Initialises Firebase once per process; every caller shares that one attempt,
// so a failure is never retried. With a time-out a caller stops waiting after
// it ("Firebase.initializeApp timed out after <ms>ms") and gets whether an app
// exists at that moment, while the initialisation goes on for the others.
APP_EXPORT core::Task<bool> ensureFirebaseInitialized(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// Tests only: forget the shared attempt and, when given, run `initializer`
// instead of the real initialisation next time.
using FirebaseInitializer = core::Task<bool> (*)();
APP_EXPORT void resetFirebaseMemoForTests(FirebaseInitializer initializer = nullptr);
