#pragma once

#include "app_export.h"
#include "core/json.h"

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// The therapist's booking rules as the server keeps them: how many future
// appointments one patient may hold, how far ahead and with how much notice a
// slot can be requested, the cancellation cut-off, the reference price, the
// deposit, automatic approval and the WhatsApp reminder.
class APP_EXPORT ProfessionalBookingSettingsDto
{
public:
    struct Fields {
        int maxFutureReservationsPerConsumer = 2;
        int bookingWindowDays = 30;
        int minAdvanceHours = 24;
        int cancellationCutoffHours = 24;
        double sessionPrice = 0.0;
        std::optional<int> depositPercent;
        bool requirePayment = false;
        bool autoApproveBookings = false;
        bool whatsAppRemindersEnabled = false;
        int whatsAppReminderLeadHours = 24;
        int sessionDurationMinutes = 60;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    // The defaults, which is also what an empty object reads as.
    ProfessionalBookingSettingsDto() = default;
    explicit ProfessionalBookingSettingsDto(Fields fields) : _f(std::move(fields)) {}

    // Integers keep their integer part (1.9 reads 1); a value of another JSON
    // kind throws core::JsonTypeError.
    static ProfessionalBookingSettingsDto fromJson(const core::Json &json);
    static ProfessionalBookingSettingsDto fromJson(const core::JsonReader &reader);
    // All eleven keys in order; an absent deposit percentage as null.
    core::Json toJson() const;

    int maxFutureReservationsPerConsumer() const { return _f.maxFutureReservationsPerConsumer; }
    int bookingWindowDays() const { return _f.bookingWindowDays; }
    int minAdvanceHours() const { return _f.minAdvanceHours; }
    int cancellationCutoffHours() const { return _f.cancellationCutoffHours; }
    double sessionPrice() const { return _f.sessionPrice; }
    const std::optional<int> &depositPercent() const { return _f.depositPercent; }
    bool requirePayment() const { return _f.requirePayment; }
    bool autoApproveBookings() const { return _f.autoApproveBookings; }
    bool whatsAppRemindersEnabled() const { return _f.whatsAppRemindersEnabled; }
    int whatsAppReminderLeadHours() const { return _f.whatsAppReminderLeadHours; }
    int sessionDurationMinutes() const { return _f.sessionDurationMinutes; }
    const Fields &fields() const { return _f; }

    // Copies with one field replaced.
    template <class M, class V>
    ProfessionalBookingSettingsDto with(M Fields::*member, V &&value) const
    {
        Fields f = _f;
        f.*member = std::forward<V>(value);
        return ProfessionalBookingSettingsDto(std::move(f));
    }

    friend bool operator==(const ProfessionalBookingSettingsDto &, const ProfessionalBookingSettingsDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const ProfessionalBookingSettingsDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
