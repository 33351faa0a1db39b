#pragma once

#include "app_export.h"
#include "utils/therapist_country.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace utils {

// The message with which a therapist asks support to activate the account,
// and the WhatsApp click-to-chat link that opens a chat with support holding
// it.
class APP_EXPORT TherapistWhatsApp
{
public:
    TherapistWhatsApp() = delete;

    // What the therapist typed, in the order the message builder takes it.
    struct Applicant {
        TherapistCountry country = TherapistCountry::uy;
        QString document;
        QString email;
        QString fullName;
        QString license;
        QString phone;
    };

    // The support number start-up takes from the settings, in international
    // form without "+" (anything but digits is dropped).
    static void setSupportNumber(const QString &number);
    static QString supportNumber();
    static QString defaultSupportNumber();

    // Six lines (seven with an e-mail) joined by line feeds: greeting, name,
    // country, phone with its country code, registration, document digits.
    static QString buildMessage(const Applicant &applicant);
    // "https://wa.me/<support number>?text=<message>", the message
    // form-encoded: letters, digits and "-._~" stay, a space becomes "+",
    // every other character its UTF-8 bytes as %XX ("+" is "%2B", a line
    // feed "%0A").
    static QUrl buildUri(const Applicant &applicant);
    static QUrl buildUri(const Applicant &applicant, const QString &supportNumber);

    // The click-to-chat address of the settings, without a trailing "/"
    // ("https://wa.me" when the setting is blank).
    static QByteArray clickToChatBase();

    // The form encoding of the link's query value.
    static QByteArray formEncode(const QString &text);
};

} // namespace utils
