#pragma once

#include "app_export.h"
#include "firebase/firebase_options.h"

#include <QString>

// The settings of a deployment. Each has a production default and can be
// overridden by an environment variable of the same name with the "HALVORA_"
// prefix (HALVORA_API_BASE_URL, HALVORA_WEB_APP_BASE_URL, ...), which is how a
// development run points the program at the local stand-in back-end. An
// override that is set but empty clears the value. Values are fixed for the
// life of the process once first read.
struct APP_EXPORT AppSettings {
    // Root of the back-end service, always ending in "/".
    QString apiBaseUrl;
    // Public web application serving intake forms, therapist pages and
    // invitations; kept as configured, normalised by the link builders.
    QString webAppBaseUrl;
    // The product's public web site (home page).
    QString publicWebSiteUrl;
    // Store pages of the mobile application.
    QString appStoreUrlArgentina;
    QString appStoreUrlUruguay;
    // Store page of the mobile application on Google Play.
    QString googlePlayUrl;
    // Web options of the production Firebase project.
    FirebaseOptions firebase;
    // Desktop Google sign-in client. Both are build settings; the secret is
    // never logged.
    QString googleWindowsClientId;
    QString googleWindowsClientSecret;
    // Google's published OAuth 2.0 endpoints (tests point them at the stand-in).
    QString googleAuthorizationEndpoint;
    QString googleTokenEndpoint;
    // Roots of Firebase Authentication's REST API and of its token service,
    // each ending in "/".
    QString firebaseAuthBaseUrl;
    QString firebaseSecureTokenBaseUrl;
    // Support line for therapist activation, international form without "+".
    QString whatsAppSupportNumber;
    // WhatsApp's click-to-chat address, without a trailing "/": support's
    // activation chat and the patients' invitations open chats on it.
    QString whatsAppClickToChatUrl;

    QString privacyPageUrl() const;

    static AppSettings defaults();
    // The defaults with every environment override applied.
    static AppSettings fromEnvironment();
    // The settings of this process: read from the environment on first use.
    static const AppSettings &current();

    // Tests only: make `settings` the process's settings.
    static void setCurrentForTests(const AppSettings &settings);
    // Tests only: read the environment again on the next use of current().
    static void resetForTests();
};
