/*
 * Checks that booking settings take their defaults from an empty object, survive a round trip and
 * refuse values of the wrong kind. Records are built straight from parsed JSON, and most
 * expectations are stated as the full written text, which fixes key order and number format
 * together. The wrong-value table uses shared helpers that also compare where in the JSON the
 * error was reported.
 */
#include "models/account/professional_booking_settings_dto.h"
#include "support/record_json.h"
#include "support/record_tables.h"

#include <QTest>

using models::ProfessionalBookingSettingsDto;
using testing_support::jsonOf;
using testing_support::keysOf;
using testing_support::textOf;

class TestProfessionalBookingSettingsDto : public QObject
{
    Q_OBJECT

private slots:
    void anEmptyObjectReadsAsTheDefaults()
    {
        const ProfessionalBookingSettingsDto read = ProfessionalBookingSettingsDto::fromJson(jsonOf("{}"));
        QCOMPARE(read, ProfessionalBookingSettingsDto());
        QCOMPARE(read.bookingWindowDays(), 30);
        QCOMPARE(read.maxFutureReservationsPerConsumer(), 2);
        QCOMPARE(read.sessionDurationMinutes(), 60);
        QCOMPARE(read.depositPercent(), std::nullopt);
        // An unset deposit is written as null and not left out, and the price keeps its decimal
        // point as 0.0.
        QCOMPARE(textOf(read.toJson()),
                 QByteArray(R"({"maxFutureReservationsPerConsumer":2,"bookingWindowDays":30,"minAdvanceHours":24,)"
                            R"("cancellationCutoffHours":24,"sessionPrice":0.0,"depositPercent":null,"requirePayment":false,)"
                            R"("autoApproveBookings":false,"whatsAppRemindersEnabled":false,"whatsAppReminderLeadHours":24,)"
                            R"("sessionDurationMinutes":60})"));
    }

    void readsEveryKeyAndWritesItBackInOrder()
    {
        // Each value differs from its default, so a key that was ignored on reading would show up
        // in the output. The text must stay compact and in the writer's key order, since it is
        // compared byte for byte.
        const QByteArray text = R"({"maxFutureReservationsPerConsumer":3,"bookingWindowDays":60,"minAdvanceHours":2,)"
                                R"("cancellationCutoffHours":12,"sessionPrice":2500.5,"depositPercent":50,"requirePayment":true,)"
                                R"("autoApproveBookings":true,"whatsAppRemindersEnabled":true,"whatsAppReminderLeadHours":48,)"
                                R"("sessionDurationMinutes":50})";
        const ProfessionalBookingSettingsDto read = ProfessionalBookingSettingsDto::fromJson(jsonOf(text));
        QCOMPARE(textOf(read.toJson()), text);
        // The field is chosen by a pointer to a member of Fields. The result is a changed copy,
        // and the next line relies on read still holding 60.
        QCOMPARE(read.with(&ProfessionalBookingSettingsDto::Fields::bookingWindowDays, 90).bookingWindowDays(), 90);
        QVERIFY(read.with(&ProfessionalBookingSettingsDto::Fields::bookingWindowDays, 90) != read);
    }

    void integersKeepTheirIntegerPart()
    {
        QCOMPARE(ProfessionalBookingSettingsDto::fromJson(jsonOf(R"({"bookingWindowDays":45.9})")).bookingWindowDays(), 45);
    }

    void aValueOfAnotherKindFailsTheWholeRead_data()
    {
        testing_support::addWrongValueColumns();
        // A row gives the record name, the key, the JSON source of the value and the expected
        // error path. The name is not fetched by this test, which covers one record type.
        testing_support::addWrongValueRows({
            {"settings", "bookingWindowDays", "\"60\"", "bookingWindowDays"},
            {"settings", "sessionPrice", "\"2500\"", "sessionPrice"},
            {"settings", "requirePayment", "1", "requirePayment"},
            {"settings", "depositPercent", "true", "depositPercent"},
        });
    }

    void aValueOfAnotherKindFailsTheWholeRead()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, valueText);
        QFETCH(QString, errorPath);
        // An empty object is readable on its own, so only the added key can cause the error.
        const core::Json object = testing_support::withKey(jsonOf("{}"), key, valueText);
        // The read is wrapped in a lambda so that it runs inside the helper, where the exception
        // can be caught.
        testing_support::expectTypeErrorAt([&] { ProfessionalBookingSettingsDto::fromJson(object); }, errorPath);
    }
};

QTEST_APPLESS_MAIN(TestProfessionalBookingSettingsDto)
#include "test_professional_booking_settings_dto.moc"
