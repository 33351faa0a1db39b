#include "firebase/firebase_messaging_background_handler.h"

#include "firebase/firebase_app.h"

core::Task<> firebaseMessagingBackgroundHandler(platform::PushMessage message)
{
    Q_UNUSED(message);
    try {
        if (!FirebaseApp::exists())
            FirebaseApp::initializeApp(FirebaseOptions());
    } catch (...) {
        // A background notice must never bring the program down.
    }
    co_return;
}
