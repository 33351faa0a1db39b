/*
 * Assembles the settings in layers and keeps one copy for the process. defaults() supplies the
 * built-in values, fromEnvironment() lays the environment variables over them, and current()
 * stores that result on its first call. The test functions replace or drop the same stored copy. A
 * variable changed after the first current() therefore has no effect until resetForTests() is
 * called.
 */
#include "config/app_settings.h"

#include <QtGlobal>

#include <optional>

#ifndef HALVORA_GOOGLE_WINDOWS_CLIENT_ID
// QStringLiteral in defaults() needs a literal at compile time, so the macro must exist even when
// the build passes no value.
#define HALVORA_GOOGLE_WINDOWS_CLIENT_ID ""
#endif
#ifndef HALVORA_GOOGLE_WINDOWS_CLIENT_SECRET
#define HALVORA_GOOGLE_WINDOWS_CLIENT_SECRET ""
#endif

namespace {
// Being local to the function, the slot is created on first use and can be reached even while
// other globals are still being initialised. An empty optional means that nothing has been read or
// set yet.
std::optional<AppSettings> &stored()
{
    static std::optional<AppSettings> settings;
    return settings;
}

// Presence decides, not content: an unset variable leaves the value alone, while one holding only
// blanks is trimmed to an empty string and still replaces it.
void override(QString &value, const char *variable)
{
    if (qEnvironmentVariableIsSet(variable))
        value = qEnvironmentVariable(variable).trimmed();
}

QString withTrailingSlash(QString url)
{
    // An empty address stays empty, so a cleared setting does not turn into a lone "/".
    if (!url.isEmpty() && !url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}
} // namespace

QString AppSettings::privacyPageUrl() const
{
    QString site = publicWebSiteUrl.trimmed();
    // Drops all trailing slashes, unlike the link builders' single one: "site//" gives
    // "site/privacidad".
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QStringLiteral("/privacidad");
}

AppSettings AppSettings::defaults()
{
    AppSettings settings;
    // The slash is added by fromEnvironment(), not here, so a caller using defaults() directly
    // relies on the API and Firebase roots being written with their final "/".
    settings.apiBaseUrl = QStringLiteral("https://api.halvora.app/");
    settings.webAppBaseUrl = QStringLiteral("https://app.halvora.app");
    settings.publicWebSiteUrl = QStringLiteral("https://halvora.app");
    settings.appStoreUrlArgentina = QStringLiteral("https://apps.apple.com/ar/app/halvora/id6740000000");
    settings.appStoreUrlUruguay = QStringLiteral("https://apps.apple.com/uy/app/halvora/id6740000000");
    settings.googlePlayUrl = QStringLiteral("https://play.google.com/store/apps/details?id=app.halvora");
    // The Firebase web options come with the deployment (HALVORA_FIREBASE_*);
    // until all six are given Firebase stays off and sign-in through it is
    // unavailable.
    settings.googleWindowsClientId = QStringLiteral(HALVORA_GOOGLE_WINDOWS_CLIENT_ID);
    settings.googleWindowsClientSecret = QStringLiteral(HALVORA_GOOGLE_WINDOWS_CLIENT_SECRET);
    settings.googleAuthorizationEndpoint = QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth");
    settings.googleTokenEndpoint = QStringLiteral("https://oauth2.googleapis.com/token");
    settings.firebaseAuthBaseUrl = QStringLiteral("https://identitytoolkit.googleapis.com/v1/");
    settings.firebaseSecureTokenBaseUrl = QStringLiteral("https://securetoken.googleapis.com/v1/");
    settings.whatsAppSupportNumber = QStringLiteral("59892000000");
    settings.whatsAppClickToChatUrl = QStringLiteral("https://wa.me");
    return settings;
}

AppSettings AppSettings::fromEnvironment()
{
    AppSettings settings = defaults();
    override(settings.apiBaseUrl, "HALVORA_API_BASE_URL");
    // Runs after the override so that it covers both sources: a variable holding "host/v1" becomes
    // "host/v1/", and a default that already ends in "/" is unchanged.
    settings.apiBaseUrl = withTrailingSlash(settings.apiBaseUrl);
    override(settings.webAppBaseUrl, "HALVORA_WEB_APP_BASE_URL");
    override(settings.publicWebSiteUrl, "HALVORA_PUBLIC_WEB_SITE_URL");
    override(settings.appStoreUrlArgentina, "HALVORA_APP_STORE_URL_AR");
    override(settings.appStoreUrlUruguay, "HALVORA_APP_STORE_URL_UY");
    override(settings.googlePlayUrl, "HALVORA_GOOGLE_PLAY_URL");
    // defaults() assigns none of the Firebase fields, so a variable that is not set leaves the
    // field as FirebaseOptions initialises it.
    override(settings.firebase.apiKey, "HALVORA_FIREBASE_API_KEY");
    override(settings.firebase.appId, "HALVORA_FIREBASE_APP_ID");
    override(settings.firebase.messagingSenderId, "HALVORA_FIREBASE_MESSAGING_SENDER_ID");
    override(settings.firebase.projectId, "HALVORA_FIREBASE_PROJECT_ID");
    override(settings.firebase.authDomain, "HALVORA_FIREBASE_AUTH_DOMAIN");
    override(settings.firebase.storageBucket, "HALVORA_FIREBASE_STORAGE_BUCKET");
    override(settings.googleWindowsClientId, "HALVORA_GOOGLE_WINDOWS_CLIENT_ID");
    override(settings.googleWindowsClientSecret, "HALVORA_GOOGLE_WINDOWS_CLIENT_SECRET");
    override(settings.googleAuthorizationEndpoint, "HALVORA_GOOGLE_AUTHORIZATION_ENDPOINT");
    override(settings.googleTokenEndpoint, "HALVORA_GOOGLE_TOKEN_ENDPOINT");
    override(settings.firebaseAuthBaseUrl, "HALVORA_FIREBASE_AUTH_BASE_URL");
    settings.firebaseAuthBaseUrl = withTrailingSlash(settings.firebaseAuthBaseUrl);
    override(settings.firebaseSecureTokenBaseUrl, "HALVORA_FIREBASE_SECURE_TOKEN_BASE_URL");
    settings.firebaseSecureTokenBaseUrl = withTrailingSlash(settings.firebaseSecureTokenBaseUrl);
    override(settings.whatsAppSupportNumber, "HALVORA_WHATSAPP_SUPPORT_NUMBER");
    override(settings.whatsAppClickToChatUrl, "HALVORA_WHATSAPP_CLICK_TO_CHAT_URL");
    return settings;
}

const AppSettings &AppSettings::current()
{
    if (!stored())
        stored() = fromEnvironment();
    // The reference points into the stored slot. resetForTests() destroys that object, so a
    // reference obtained earlier must not be used afterwards.
    return *stored();
}

void AppSettings::setCurrentForTests(const AppSettings &settings)
{
    // When called before the first current(), this also keeps the environment from being read,
    // because the slot is already filled.
    stored() = settings;
}

void AppSettings::resetForTests()
{
    stored().reset();
}
