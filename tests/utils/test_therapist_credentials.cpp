/*
 * Checks the rules for a therapist's sign-up data in Uruguay and Argentina: country detection,
 * identity document, professional registration, phone and full name, and the WhatsApp message
 * built from them. Most slots are driven by tables that hold a raw text as typed and the expected
 * verdict or normalised form. Where a country has its own function, the test calls it beside the
 * general one and expects both to agree. The program has its own main(), because the preferred
 * locales must be in the environment before Qt reads them.
 */
#include "utils/therapist_country.h"
#include "utils/therapist_credentials.h"
#include "utils/therapist_whatsapp.h"
#include "utils/uruguay_credentials.h"

#include <QCoreApplication>
#include <QTest>

using utils::TherapistCountry;
using utils::TherapistCredentials;
using utils::TherapistWhatsApp;
using utils::UruguayCredentials;

namespace {

// Short names that keep the data tables readable.
constexpr auto UY = TherapistCountry::uy;
constexpr auto AR = TherapistCountry::ar;

// The cédula rule written out once more, digit by digit, to check the
// validator against: weights 2 9 8 7 6 3 4 over the first seven of eight.
int expectedCheckDigit(const QString &firstSevenOfEight)
{
    // For 1.234.567 the products are 2, 18, 24, 28, 30, 18 and 28, which add up to 148. The last
    // digit is 8 and 10 - 8 gives the check digit 2.
    const int weights[7] = {2, 9, 8, 7, 6, 3, 4};
    int sum = 0;
    for (int i = 0; i < 7; ++i)
        sum += firstSevenOfEight.at(i).digitValue() * weights[i];
    // The outer remainder turns 10 into 0. For 5.000.000 the sum is 10, its last digit is 0, and
    // 10 - 0 would otherwise give 10, which is no digit.
    return (10 - sum % 10) % 10;
}

} // namespace

// Each table is a slot ending in "_data" that Qt Test runs before the slot of the same name.
class TestTherapistCredentials : public QObject
{
    Q_OBJECT

private slots:
    // Blanks and case do not matter, but the code must match as a whole: "ARG" is not taken for
    // "AR". A code that is not recognised gives Uruguay.
    void countryCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<TherapistCountry>("country");
        QTest::newRow("AR") << "AR" << AR;
        QTest::newRow("lower case and blanks") << " ar " << AR;
        QTest::newRow("mixed case") << "Ar" << AR;
        QTest::newRow("UY") << "UY" << UY;
        QTest::newRow("empty") << "" << UY;
        QTest::newRow("another country") << "BR" << UY;
        QTest::newRow("longer code") << "ARG" << UY;
    }

    void countryCodes()
    {
        QFETCH(QString, code);
        QFETCH(TherapistCountry, country);
        QCOMPARE(utils::therapistCountryFromCode(code), country);
    }

    // Two text forms exist, the two-letter code and a longer one with the type's name in front.
    // Only the code is checked to lead back to the country.
    void countryCodeAndTextForm()
    {
        QCOMPARE(utils::therapistCountryCode(UY), QString("UY"));
        QCOMPARE(utils::therapistCountryCode(AR), QString("AR"));
        QCOMPARE(utils::therapistCountryText(UY), QString("TherapistCountry.uy"));
        QCOMPARE(utils::therapistCountryText(AR), QString("TherapistCountry.ar"));
        QCOMPARE(utils::therapistCountryFromCode(utils::therapistCountryCode(AR)), AR);
    }

    // The locales are tried in order and the first one with the region UY or AR decides. The time
    // zone counts only when none of them does, and Uruguay is the fallback when the zone does not
    // help either.
    void countryDetection_data()
    {
        QTest::addColumn<QStringList>("locales");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<TherapistCountry>("country");
        // The zone column names somewhere else on purpose, to show that a region in a locale
        // outranks it.
        QTest::newRow("current Uruguayan") << QStringList{"es_UY"} << "Europe/Madrid" << UY;
        QTest::newRow("current Argentine") << QStringList{"es_AR"} << "America/Montevideo" << AR;
        // US regions are passed over, es-AR comes before es-UY, and the Montevideo zone is not
        // consulted.
        QTest::newRow("Argentine preferred before Uruguayan")
            << QStringList{"en_US", "en-US", "es-AR", "es-UY"} << "America/Montevideo" << AR;
        QTest::newRow("Uruguayan preferred before Argentine")
            << QStringList{"en_US", "es-UY", "es-AR"} << "America/Argentina/Buenos_Aires" << UY;
        QTest::newRow("other regions are skipped") << QStringList{"es_ES", "es-UY"} << "" << UY;
        // The region is not always the second part: here a script stands between language and
        // region.
        QTest::newRow("script before region") << QStringList{"es-Latn-AR"} << "" << AR;
        // The encoding after the dot must be cut off, or the region would read as "AR.UTF-8".
        QTest::newRow("POSIX name with encoding") << QStringList{"es_AR.UTF-8"} << "" << AR;
        QTest::newRow("no region, Argentine zone") << QStringList{"es", "en-US"} << "America/Argentina/Cordoba" << AR;
        QTest::newRow("no region, old Buenos Aires zone") << QStringList{"C"} << "America/Buenos_Aires" << AR;
        // 419 is a region made of digits and names neither country, so the zone decides.
        QTest::newRow("numeric region, Argentine zone") << QStringList{"es-419"} << "America/Argentina/Salta" << AR;
        QTest::newRow("nothing decides") << QStringList{"en_US", "en"} << "Europe/Madrid" << UY;
        QTest::newRow("nothing at all") << QStringList{} << "" << UY;
    }

    void countryDetection()
    {
        QFETCH(QStringList, locales);
        QFETCH(QString, zone);
        QFETCH(TherapistCountry, country);
        QCOMPARE(TherapistCredentials::detectFrom(locales, zone), country);
    }

    // Reads the real platform settings, unlike the table above. The list prepared in main() starts
    // with en_US, which decides nothing, and then es_AR comes before es_UY.
    void detectionReadsTheDevicesPreferredLocales()
    {
#ifdef Q_OS_UNIX
        // main() set LANGUAGE to en_US:es_AR:es_UY before Qt read the locale.
        QCOMPARE(TherapistCredentials::detectFromPlatform(), AR);
#else
        QSKIP("the preferred locales come from the environment only on Unix");
#endif
    }

    // A document passes with seven or eight digits that are not all the same; separators are
    // ignored. The range is tried on both sides, with six and with nine digits.
    void identityDocuments_data()
    {
        QTest::addColumn<TherapistCountry>("country");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("UY with separators") << UY << "1.234.567-2" << true;
        // The check digit should be 2. A wrong one does not refuse the document here; it only
        // leads to the hint tested further down.
        QTest::newRow("UY wrong check digit still valid") << UY << "1.234.567-3" << true;
        QTest::newRow("UY seven digits") << UY << "1234567" << true;
        QTest::newRow("UY eight equal digits") << UY << "11111111" << false;
        QTest::newRow("UY seven equal digits") << UY << "7.777.777" << false;
        QTest::newRow("UY six digits") << UY << "123456" << false;
        QTest::newRow("UY nine digits") << UY << "123456789" << false;
        QTest::newRow("UY empty") << UY << "" << false;
        QTest::newRow("AR with dots") << AR << "12.345.678" << true;
        QTest::newRow("AR seven digits") << AR << "1234567" << true;
        QTest::newRow("AR eight equal digits") << AR << "22222222" << false;
        QTest::newRow("AR six digits") << AR << "123456" << false;
        QTest::newRow("AR nine digits") << AR << "123456789" << false;
        QTest::newRow("AR letters only") << AR << "abc" << false;
    }

    void identityDocuments()
    {
        QFETCH(TherapistCountry, country);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(TherapistCredentials::isValidDocument(text, country), valid);
        // The Argentine function must give the same verdict as the general one with that country.
        if (country == AR)
            QCOMPARE(TherapistCredentials::isValidArDni(text), valid);
    }

    // The bodies have no check digit; the test works it out and tries the others too.
    void cedulaCheckDigits_data()
    {
        QTest::addColumn<QString>("body"); // the cédula without its check digit
        QTest::newRow("1.234.567") << "1.234.567";
        QTest::newRow("3.456.789") << "3.456.789";
        QTest::newRow("sum ending in 0 gives 0") << "5.000.000";
        QTest::newRow("seven digits padded") << "987.654";
        QTest::newRow("4.812.349") << "4.812.349";
    }

    // Appends each of the ten digits to the body and expects the validator to accept only the
    // computed one. A validator that accepted everything, or used another weight, would show up
    // here.
    void cedulaCheckDigits()
    {
        QFETCH(QString, body);
        // The weights count from the left over seven places, so a shorter body needs zeros in
        // front: "987.654" becomes "0987654". The text handed to the validator stays unpadded, so
        // it has to do the same on its own.
        const QString padded = UruguayCredentials::digitsOnly(body).rightJustified(7, '0');
        const int check = expectedCheckDigit(padded);
        for (int digit = 0; digit <= 9; ++digit) {
            const QString cedula = body + "-" + QString::number(digit);
            QCOMPARE(UruguayCredentials::isValidCedula(cedula), digit == check);
        }
    }

    // Fixed results that do not come from expectedCheckDigit(), so a mistake made both there and
    // in the validator would still be noticed.
    void cedulaKnownValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("1.234.567-2") << "1.234.567-2" << true;
        QTest::newRow("1.234.567-3") << "1.234.567-3" << false;
        QTest::newRow("3.456.789-4") << "3.456.789-4" << true;
        QTest::newRow("5.000.000-0") << "50000000" << true;
        // Read as 0987654 with check digit 9: the products add up to 261, and 10 - 1 = 9.
        QTest::newRow("987.654-9 (seven digits)") << "9876549" << true;
        QTest::newRow("987.654-3 (seven digits)") << "9876543" << false;
        QTest::newRow("six digits") << "123456" << false;
        QTest::newRow("nine digits") << "123456789" << false;
        QTest::newRow("empty") << "" << false;
    }

    void cedulaKnownValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(UruguayCredentials::isValidCedula(text), valid);
    }

    // The hint appears only for an Uruguayan document of eight digits whose check digit is wrong.
    // Anything else gets none, including a text that is not a valid document at all.
    void documentHints_data()
    {
        QTest::addColumn<TherapistCountry>("country");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hint");
        QTest::newRow("UY eight digits, wrong check digit") << UY << "1.234.567-3" << true;
        QTest::newRow("UY eight digits, right check digit") << UY << "1.234.567-2" << false;
        // As a cédula this text fails, because its check digit would be 9. Seven digits could also
        // be a body typed without its check digit, and no hint is shown for that length.
        QTest::newRow("UY seven digits, wrong check digit") << UY << "9876543" << false;
        QTest::newRow("UY invalid document") << UY << "12345" << false;
        // The same eight digits would bring up the hint for Uruguay; an Argentine document has no
        // check digit to look at.
        QTest::newRow("AR never") << AR << "12345673" << false;
    }

    void documentHints()
    {
        QFETCH(TherapistCountry, country);
        QFETCH(QString, text);
        QFETCH(bool, hint);
        const std::optional<QString> shown = TherapistCredentials::documentHint(text, country);
        // The presence is compared first, so the text is dereferenced only in rows that expect a
        // hint.
        QCOMPARE(shown.has_value(), hint);
        if (hint) {
            QCOMPARE(*shown, QString("Revisá el dígito verificador de la cédula."));
            // A warning only: the document still counts.
            QVERIFY(TherapistCredentials::isValidDocument(text, country));
        }
    }

    // Argentina takes an optional MN or MP, in either case and with dots or blanks, followed by
    // two to ten digits, in at most 24 characters once the blanks are collapsed. Uruguay counts
    // digits only, four to eight of them, and ignores dots and dashes.
    void registrations_data()
    {
        QTest::addColumn<TherapistCountry>("country");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("AR MN and digits") << AR << "MN 12345" << true;
        QTest::newRow("AR M.N. with dots") << AR << "M.N. 12345" << true;
        QTest::newRow("AR lower case mp") << AR << "mp 123" << true;
        QTest::newRow("AR no space") << AR << "M.P.12345" << true;
        QTest::newRow("AR space between M and N") << AR << "  M   N  12345 " << true;
        QTest::newRow("AR dots after prefix") << AR << "MN. . 12345" << true;
        QTest::newRow("AR two digits alone") << AR << "12" << true;
        QTest::newRow("AR one digit") << AR << "1" << false;
        QTest::newRow("AR prefix without digits") << AR << "MN" << false;
        QTest::newRow("AR prefix with one digit") << AR << "MN 1" << false;
        QTest::newRow("AR unknown prefix") << AR << "MX 123" << false;
        QTest::newRow("AR eleven digits") << AR << "12345678901" << false;
        QTest::newRow("AR ten digits") << AR << "1234567890" << true;
        QTest::newRow("AR empty") << AR << "   " << false;
        QTest::newRow("AR 24 characters") << AR << "M.N. . . . .. 1234567890" << true;
        QTest::newRow("AR 25 characters") << AR << "M.N. . . . ... 1234567890" << false;
        // The raw text is longer than 24 characters, but the run of blanks after the prefix
        // shrinks to one before the length is measured.
        QTest::newRow("AR long only before collapsing") << AR << "M.N.      . . . .. 1234567890" << true;
        QTest::newRow("UY four digits") << UY << "1234" << true;
        QTest::newRow("UY three digits with a dash") << UY << "12-3" << false;
        QTest::newRow("UY four digits with a dash") << UY << "12-34" << true;
        QTest::newRow("UY eight digits") << UY << "12.345.678" << true;
        QTest::newRow("UY nine digits") << UY << "123456789" << false;
    }

    void registrations()
    {
        QFETCH(TherapistCountry, country);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // Guards the two rows at the length limit: if someone edits the texts, the test notices
        // that they no longer have 24 and 25 characters. The tag is compared with a QByteArray
        // because two plain char pointers would compare addresses and not contents.
        if (QTest::currentDataTag() == QByteArray("AR 24 characters"))
            QCOMPARE(text.simplified().size(), 24);
        if (QTest::currentDataTag() == QByteArray("AR 25 characters"))
            QCOMPARE(text.simplified().size(), 25);
        QCOMPARE(TherapistCredentials::isValidLicense(text, country), valid);
        // The function of the country itself must agree with the general one in every row.
        QCOMPARE(country == AR ? TherapistCredentials::isValidArMatricula(text)
                               : UruguayCredentials::isValidNumeroCaja(text),
                 valid);
    }

    // For Argentina the text keeps its letters, dots and case, and only the blanks are trimmed and
    // collapsed. For Uruguay everything but the digits goes.
    void registrationsAsSentToTheApi_data()
    {
        QTest::addColumn<TherapistCountry>("country");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::newRow("AR collapses blanks, keeps letters and dots") << AR << "  m.n.   12345 " << "m.n. 12345";
        QTest::newRow("AR digits alone") << AR << "12345" << "12345";
        QTest::newRow("UY keeps digits only") << UY << "12.345-6" << "123456";
    }

    void registrationsAsSentToTheApi()
    {
        QFETCH(TherapistCountry, country);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QCOMPARE(TherapistCredentials::normalizeLicenseForApi(text, country), sent);
    }

    // Argentine numbers lose 54, the mobile 9 and a leading 0, and must then have ten digits.
    // Uruguayan ones lose 598 and a leading 0, and must then have eight digits starting with 9.
    // The form sent differs too: the bare national number for Argentina, +598 in front for
    // Uruguay.
    void mobilePhones_data()
    {
        QTest::addColumn<TherapistCountry>("country");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("sent"); // checked when valid
        QTest::newRow("AR ten national digits") << AR << "11 1234 5678" << true << "1112345678";
        QTest::newRow("AR leading 0") << AR << "011 1234-5678" << true << "1112345678";
        QTest::newRow("AR with 54") << AR << "54 11 1234 5678" << true << "1112345678";
        // The digits are 5491112345678; without 54 and then 9, the ten digits 1112345678 remain.
        QTest::newRow("AR with +54 9") << AR << "+54 9 11 1234-5678" << true << "1112345678";
        // Twelve digits, eleven without the leading 0. The 15 in the middle is not taken out, so
        // the number is one too long.
        QTest::newRow("AR interior area code") << AR << "0351 15 123 456"
                                               << false << "";
        QTest::newRow("AR interior, national form") << AR << "351 123 4567" << true << "3511234567";
        QTest::newRow("AR nine digits") << AR << "11 1234 567" << false << "";
        QTest::newRow("AR national part starting with 0") << AR << "00 1234 5678" << false << "";
        QTest::newRow("AR empty") << AR << "" << false << "";
        QTest::newRow("UY national") << UY << "99 123 456" << true << "+59899123456";
        QTest::newRow("UY leading 0") << UY << "099 123 456" << true << "+59899123456";
        QTest::newRow("UY with +598") << UY << "+598 99 123 456" << true << "+59899123456";
        // Both prefixes go, one after the other: 598 first, then the 0 that follows it, which
        // leaves 91234567.
        QTest::newRow("UY with 598 and 0") << UY << "598 091 234 567" << true << "+59891234567";
        // The eight digits are right in number, but a mobile has to start with 9.
        QTest::newRow("UY landline") << UY << "2900 1234" << false << "";
        QTest::newRow("UY seven digits") << UY << "9912345" << false << "";
        QTest::newRow("UY nine digits") << UY << "991234567" << false << "";
    }

    void mobilePhones()
    {
        QFETCH(TherapistCountry, country);
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, sent);
        QCOMPARE(TherapistCredentials::isValidPhone(text, country), valid);
        QCOMPARE(country == AR ? TherapistCredentials::isValidArMobile(text) : UruguayCredentials::isValidUyMobile(text),
                 valid);
        // Rows that are not valid have no form to send, so normalising is tried only on numbers
        // that passed.
        if (valid) {
            QCOMPARE(TherapistCredentials::normalizePhoneForApi(text, country), sent);
            if (country == UY)
                QCOMPARE(UruguayCredentials::normalizePhoneForApi(text), sent);
        }
    }

    // A name needs at least two words, split at any white space, and the length of the words does
    // not matter: "A B" passes while a long hyphenated word counts as one and fails.
    void fullNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("two words") << "Ana Pérez" << true;
        QTest::newRow("extra blanks") << "  Ana   Pérez  " << true;
        QTest::newRow("tab and line feed") << "\tAna\nPérez" << true;
        QTest::newRow("one short word") << "Ana" << false;
        QTest::newRow("one long word") << "Maximiliana-Josefina" << false;
        QTest::newRow("two one-letter words") << "A B" << true;
        QTest::newRow("two letters") << "AB" << false;
        QTest::newRow("blank") << "   " << false;
    }

    void fullNames()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(UruguayCredentials::isValidFullName(text), valid);
    }

    void digitsOnlyKeepsAsciiDigitsInOrder()
    {
        // Signs, brackets, blanks and dots go, and the digits keep their order. The other rules
        // count and compare digits, so they depend on this step being strict.
        QCOMPARE(UruguayCredentials::digitsOnly("+598 (9) 1-2.3"), QString("5989123"));
        // Digits of other scripts are not what the registry or the phone network read.
        QCOMPARE(UruguayCredentials::digitsOnly(QString::fromUtf8("١٢٣ 45")), QString("45"));
        QCOMPARE(UruguayCredentials::digitsOnly("abc"), QString());
    }

    // The expected texts hold normalised values, while the test passes raw ones. The countries
    // differ in the label of the registration, Caja profesional or Matrícula, and in its form:
    // Uruguay keeps digits only, Argentina also letters, dots and dashes.
    void activationMessage_data()
    {
        QTest::addColumn<TherapistCountry>("country");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("message");
        const QString uruguay = "Hola, quiero activar mi cuenta de terapeuta en Halvora.\n"
                                "Nombre: Ana Pérez\n"
                                "País: Uruguay\n"
                                "Teléfono: +59899123456\n"
                                "Caja profesional: 12345\n"
                                "Documento: 12345672";
        // The phone has 54 in front but no mobile 9: +54 9 11 1234-5678 is first reduced to the
        // national ten digits, then gets +54.
        const QString argentina = "Hola, quiero activar mi cuenta de terapeuta en Halvora.\n"
                                  "Nombre: Ana Pérez\n"
                                  "País: Argentina\n"
                                  "Teléfono: +541112345678\n"
                                  "Matrícula: M.N. 12-345\n"
                                  "Documento: 12345672";
        // The e-mail is trimmed and comes as an extra last line. When it is blank the whole line
        // is left out, together with its line break.
        QTest::newRow("UY with e-mail") << UY << "  ana@correo.uy " << uruguay + "\nEmail: ana@correo.uy";
        QTest::newRow("UY without e-mail") << UY << "" << uruguay;
        QTest::newRow("UY blank e-mail") << UY << "   " << uruguay;
        QTest::newRow("AR without e-mail") << AR << "" << argentina;
        QTest::newRow("AR with e-mail") << AR << "ana@correo.ar" << argentina + "\nEmail: ana@correo.ar";
    }

    void activationMessage()
    {
        QFETCH(TherapistCountry, country);
        QFETCH(QString, email);
        QFETCH(QString, message);
        // Designated initialisers must follow the order in which the members are declared, so a
        // new field has to go in its place and not at the end.
        const TherapistWhatsApp::Applicant applicant{
            .country = country,
            .document = "1.234.567-2",
            .email = email,
            .fullName = "  Ana   Pérez ",
            .license = country == AR ? " M.N.  12-345" : "12-345",
            .phone = country == AR ? "+54 9 11 1234-5678" : "099 123 456",
        };
        const QString built = TherapistWhatsApp::buildMessage(applicant);
        QCOMPARE(built, message);
        // Six lines without an e-mail and seven with one, which also catches a stray line break at
        // the end.
        QCOMPARE(built.split('\n').size(), email.trimmed().isEmpty() ? 6 : 7);
    }

    // Form encoding: a blank becomes "+", so a real plus has to become %2B or it would be read
    // back as a blank. Letters, digits and - . _ ~ stay as they are; other characters turn into
    // their UTF-8 bytes, each as % with two upper-case hex digits.
    void formEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("space") << "a b" << QByteArray("a+b");
        QTest::newRow("plus") << "+598" << QByteArray("%2B598");
        QTest::newRow("line feed") << "a\nb" << QByteArray("a%0Ab");
        QTest::newRow("unreserved") << "Az09-._~" << QByteArray("Az09-._~");
        QTest::newRow("accent") << "País" << QByteArray("Pa%C3%ADs");
        QTest::newRow("eñe") << "ñ" << QByteArray("%C3%B1");
        // The asterisk is escaped as well, although some form encoders leave it alone.
        QTest::newRow("punctuation") << ",:@/*?&=%" << QByteArray("%2C%3A%40%2F%2A%3F%26%3D%25");
        // One character on screen but four bytes in UTF-8, hence four escapes. Encoding each
        // UTF-16 unit by itself would give something else.
        QTest::newRow("four-byte character") << QString::fromUtf8("\xF0\x9F\x99\x82") << QByteArray("%F0%9F%99%82");
    }

    void formEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(TherapistWhatsApp::formEncode(text), encoded);
    }

    // Compares the whole link byte by byte. The e-mail holds a plus on purpose: it must reach the
    // link as %2B while the blanks of the message become "+".
    void whatsAppLinkBytes()
    {
        const TherapistWhatsApp::Applicant applicant{
            .country = UY,
            .document = "1.234.567-2",
            .email = "ana+consultas@correo.uy",
            .fullName = "Ana Pérez",
            .license = "12345",
            .phone = "099 123 456",
        };
        const QByteArray expected =
            "https://wa.me/59891234567?text="
            "Hola%2C+quiero+activar+mi+cuenta+de+terapeuta+en+Halvora.%0A"
            "Nombre%3A+Ana+P%C3%A9rez%0A"
            "Pa%C3%ADs%3A+Uruguay%0A"
            "Tel%C3%A9fono%3A+%2B59899123456%0A"
            "Caja+profesional%3A+12345%0A"
            "Documento%3A+12345672%0A"
            "Email%3A+ana%2Bconsultas%40correo.uy";
        // The support number is given with a plus and blanks, and the path has to hold its digits
        // only.
        const QUrl link = TherapistWhatsApp::buildUri(applicant, "+598 91 234 567");
        QVERIFY(link.isValid());
        // toEncoded() gives the bytes that will be sent, so this also shows that QUrl left the
        // prepared query as it was. Had it decoded %2B, the plus signs of the phone and the e-mail
        // would turn into blanks.
        QCOMPARE(link.toEncoded(), expected);
        QCOMPARE(link.scheme(), QString("https"));
        QCOMPARE(link.host(), QString("wa.me"));
        QCOMPARE(link.path(), QString("/59891234567"));
    }

    void theSupportNumberIsASetting()
    {
        // Members that are not named get their default values, so a link can be built from a
        // country and a name alone.
        const TherapistWhatsApp::Applicant applicant{.country = AR, .fullName = "Ana Pérez"};
        QCOMPARE(TherapistWhatsApp::supportNumber(), TherapistWhatsApp::defaultSupportNumber());
        QCOMPARE(TherapistWhatsApp::buildUri(applicant).path(), "/" + TherapistWhatsApp::defaultSupportNumber());
        // The number set here serves the calls of buildUri() that name none. It is reduced to
        // digits for the path, here 5491155550000, and the mobile 9 stays, unlike in an
        // applicant's phone.
        TherapistWhatsApp::setSupportNumber("+54 9 11 5555-0000");
        QCOMPARE(TherapistWhatsApp::buildUri(applicant).path(), QString("/5491155550000"));
        // The setting outlives the call, so it is put back to the default that the first check
        // found.
        TherapistWhatsApp::setSupportNumber(TherapistWhatsApp::defaultSupportNumber());
    }
};

// Written by hand in place of QTEST_MAIN, since the environment has to be set before the
// application object exists.
int main(int argc, char **argv)
{
#ifdef Q_OS_UNIX
    // Qt reads the preferred locales once, from the environment.
    qunsetenv("LC_ALL");
    // On Unix LC_ALL and LC_MESSAGES outrank LANG. Leaving either set would let the machine that
    // runs the test decide the language.
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "en_US.UTF-8");
    // A list in order of preference, separated by colons. en_US has no say about the country, and
    // es_AR is placed before es_UY so that the expected answer differs from the Uruguayan
    // fallback.
    qputenv("LANGUAGE", "en_US:es_AR:es_UY");
#endif
    QCoreApplication app(argc, argv);
    TestTherapistCredentials test;
    // The number of failed tests becomes the exit code, so zero means that all passed. The
    // arguments are handed on, which lets a single test be chosen from the command line.
    return QTest::qExec(&test, argc, argv);
}

#include "test_therapist_credentials.moc"
