/*
 * Moves the booking rules between JSON and the record, and derives a hash and a text from them.
 * Reading fills a Fields value key by key, with a default for each missing rule except the
 * deposit, then moves it into the record. The four listings of fields, in fromJson, toJson, hash
 * and toString, are kept by hand, so a new field has to be added to each of them.
 */
#include "models/account/professional_booking_settings_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

ProfessionalBookingSettingsDto ProfessionalBookingSettingsDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

// Every key is read on its own, so an object holding just "bookingWindowDays": 45.8 gives 45 days
// and leaves the other rules at their defaults.
ProfessionalBookingSettingsDto ProfessionalBookingSettingsDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // These fallbacks repeat the initialisers in Fields. Change both together, or an empty object
    // would no longer read as the default record.
    f.maxFutureReservationsPerConsumer = r.opt<int>("maxFutureReservationsPerConsumer").value_or(2);
    f.bookingWindowDays = r.opt<int>("bookingWindowDays").value_or(30);
    f.minAdvanceHours = r.opt<int>("minAdvanceHours").value_or(24);
    f.cancellationCutoffHours = r.opt<int>("cancellationCutoffHours").value_or(24);
    f.sessionPrice = r.optReal("sessionPrice", 0.0);
    // No fallback on purpose of meaning: an absent percentage stays distinct from 0 and is written
    // back as null.
    f.depositPercent = r.opt<int>("depositPercent");
    f.requirePayment = r.optBool("requirePayment", false);
    f.autoApproveBookings = r.optBool("autoApproveBookings", false);
    f.whatsAppRemindersEnabled = r.optBool("whatsAppRemindersEnabled", false);
    f.whatsAppReminderLeadHours = r.opt<int>("whatsAppReminderLeadHours").value_or(24);
    f.sessionDurationMinutes = r.opt<int>("sessionDurationMinutes").value_or(60);
    return ProfessionalBookingSettingsDto(std::move(f));
}

core::Json ProfessionalBookingSettingsDto::toJson() const
{
    core::JsonWriter w;
    w.put("maxFutureReservationsPerConsumer", _f.maxFutureReservationsPerConsumer)
        .put("bookingWindowDays", _f.bookingWindowDays)
        .put("minAdvanceHours", _f.minAdvanceHours)
        .put("cancellationCutoffHours", _f.cancellationCutoffHours)
        .put("sessionPrice", _f.sessionPrice)
        .put("depositPercent", _f.depositPercent)
        .put("requirePayment", _f.requirePayment)
        .put("autoApproveBookings", _f.autoApproveBookings)
        .put("whatsAppRemindersEnabled", _f.whatsAppRemindersEnabled)
        .put("whatsAppReminderLeadHours", _f.whatsAppReminderLeadHours)
        .put("sessionDurationMinutes", _f.sessionDurationMinutes);
    return w.json();
}

std::size_t ProfessionalBookingSettingsDto::hash() const
{
    // Equality compares the whole of Fields, and equal records must give equal hashes, so add only
    // values that equality also compares.
    return RecordHash("ProfessionalBookingSettingsDto")
        .add(_f.maxFutureReservationsPerConsumer)
        .add(_f.bookingWindowDays)
        .add(_f.minAdvanceHours)
        .add(_f.cancellationCutoffHours)
        .add(_f.sessionPrice)
        .add(_f.depositPercent)
        .add(_f.requirePayment)
        .add(_f.autoApproveBookings)
        .add(_f.whatsAppRemindersEnabled)
        .add(_f.whatsAppReminderLeadHours)
        .add(_f.sessionDurationMinutes)
        .value();
}

QString ProfessionalBookingSettingsDto::toString() const
{
    // The deposit is passed as an optional, so its absence reaches RecordText instead of being
    // shown as some number.
    return RecordText("ProfessionalBookingSettingsDto")
        .field("maxFutureReservationsPerConsumer", _f.maxFutureReservationsPerConsumer)
        .field("bookingWindowDays", _f.bookingWindowDays)
        .field("minAdvanceHours", _f.minAdvanceHours)
        .field("cancellationCutoffHours", _f.cancellationCutoffHours)
        .field("sessionPrice", _f.sessionPrice)
        .field("depositPercent", _f.depositPercent)
        .field("requirePayment", _f.requirePayment)
        .field("autoApproveBookings", _f.autoApproveBookings)
        .field("whatsAppRemindersEnabled", _f.whatsAppRemindersEnabled)
        .field("whatsAppReminderLeadHours", _f.whatsAppReminderLeadHours)
        .field("sessionDurationMinutes", _f.sessionDurationMinutes)
        .finish();
}

} // namespace models
