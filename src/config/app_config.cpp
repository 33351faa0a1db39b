/*
 * Builds the web links handed out by the application and picks the store page. The link builders
 * start from intakeBaseUrlNormalized, which reads the current settings on each call, and append
 * their parts through encoded(). The store page comes from the settings as configured.
 */
#include "config/app_config.h"

#include "config/app_settings.h"

#include <QUrl>

namespace {
QString encoded(const QString &value)
{
    // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing; "a/b" becomes
    // "a%2Fb" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

QString AppConfig::intakeBaseUrlNormalized()
{
    QString base = AppSettings::current().webAppBaseUrl.trimmed();
    // The builders add their own "/", which would be doubled if this one stayed.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString AppConfig::intakeFormUrl(const QString &formId)
{
    return intakeBaseUrlNormalized() + QStringLiteral("/?formId=") + encoded(formId);
}

QString AppConfig::intakeSlugUrl(const QString &slug)
{
    return intakeBaseUrlNormalized() + QLatin1Char('/') + encoded(slug);
}

QString AppConfig::therapistInviteUrl(const QString &code)
{
    return intakeBaseUrlNormalized() + QStringLiteral("/invitacion/") + encoded(code);
}

QString AppConfig::patientInviteUrl(const QString &slug, const QString &patientId)
{
    // Trimming has to come before encoding, which would turn outer spaces into "%20".
    return intakeBaseUrlNormalized() + QStringLiteral("/p/") + encoded(slug.trimmed()) + QLatin1Char('/')
           + encoded(patientId.trimmed());
}

QString AppConfig::appStoreUrlForLocale(const QLocale &locale)
{
    const AppSettings &settings = AppSettings::current();
    // QLocale already maps retired language and territory codes to current ones.
    if (locale.language() != QLocale::Spanish)
        return settings.appStoreUrlUruguay;
    // Language was tested first, so English in Argentina has already left with the Uruguayan page.
    if (locale.territory() == QLocale::Argentina)
        return settings.appStoreUrlArgentina;
    return settings.appStoreUrlUruguay;
}
