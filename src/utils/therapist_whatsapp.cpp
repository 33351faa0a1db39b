/*
 * Builds the activation request a therapist sends to support over WhatsApp. The applicant's fields
 * become a message of labelled lines, which is form-encoded and joined to the click-to-chat base
 * and the support number as one URL. The number is shared by the whole process, so a later change
 * affects links built without a number of their own.
 */
#include "utils/therapist_whatsapp.h"

#include "config/app_settings.h"

#include "utils/therapist_credentials.h"
#include "utils/uruguay_credentials.h"

#include <QStringList>

namespace utils {

namespace {

// Initialised on first use, so a read before any setSupportNumber() call gets the default; the
// reference lets the setter overwrite it in place.
QString &storedSupportNumber()
{
    static QString number = TherapistWhatsApp::defaultSupportNumber();
    return number;
}

} // namespace

void TherapistWhatsApp::setSupportNumber(const QString &number)
{
    storedSupportNumber() = UruguayCredentials::digitsOnly(number);
}

QString TherapistWhatsApp::supportNumber()
{
    return storedSupportNumber();
}

QString TherapistWhatsApp::defaultSupportNumber()
{
    return QStringLiteral("59892000000");
}

QString TherapistWhatsApp::buildMessage(const Applicant &applicant)
{
    const bool argentina = applicant.country == TherapistCountry::ar;

    QString phone = TherapistCredentials::normalizePhoneForApi(applicant.phone, applicant.country);
    // An Argentine number comes as bare national digits and gets "+54" here; a Uruguayan one
    // already starts with "+598" and must not be prefixed twice.
    if (!phone.startsWith(QLatin1Char('+')))
        phone.prepend(argentina ? QStringLiteral("+54") : QStringLiteral("+598"));

    // simplified() also turns line breaks inside the name into spaces, so it cannot spill over
    // into a line of its own.
    QStringList lines{
        QStringLiteral("Hola, quiero activar mi cuenta de terapeuta en Halvora."),
        QStringLiteral("Nombre: ") + applicant.fullName.simplified(),
        QStringLiteral("País: ") + (argentina ? QStringLiteral("Argentina") : QStringLiteral("Uruguay")),
        QStringLiteral("Teléfono: ") + phone,
        (argentina ? QStringLiteral("Matrícula") : QStringLiteral("Caja profesional")) + QStringLiteral(": ")
            + TherapistCredentials::normalizeLicenseForApi(applicant.license, applicant.country),
        QStringLiteral("Documento: ") + UruguayCredentials::digitsOnly(applicant.document),
    };
    const QString email = applicant.email.trimmed();
    if (!email.isEmpty())
        lines << QStringLiteral("Email: ") + email;
    return lines.join(QLatin1Char('\n'));
}

QByteArray TherapistWhatsApp::clickToChatBase()
{
    QString base = AppSettings::current().whatsAppClickToChatUrl.trimmed();
    // Strips repeated slashes too, before the empty check: a setting of just "/" ends up empty and
    // falls back to the default.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("https://wa.me");
    return base.toUtf8();
}

QUrl TherapistWhatsApp::buildUri(const Applicant &applicant)
{
    return buildUri(applicant, supportNumber());
}

QUrl TherapistWhatsApp::buildUri(const Applicant &applicant, const QString &supportNumber)
{
    const QByteArray encoded = clickToChatBase() + '/' + UruguayCredentials::digitsOnly(supportNumber).toLatin1()
                               + "?text=" + formEncode(buildMessage(applicant));
    // Taken as exact bytes, so Qt does not re-encode "+" or "%2B".
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QByteArray TherapistWhatsApp::formEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    out.reserve(utf8.size() * 3);
    for (const char ch : utf8) {
        // char may be signed; without the cast, bytes above 0x7F could be negative and index
        // outside the hex table. "é" is C3 A9 in UTF-8 and becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(ch);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
                                || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
                                || byte == '~';
        if (unreserved) {
            out.append(char(byte));
        } else if (byte == ' ') {
            out.append('+');
        } else {
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0x0f]);
        }
    }
    return out;
}

} // namespace utils
