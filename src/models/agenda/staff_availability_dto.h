#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/agenda/staff_week_day_dto.h"

#include <QList>

#include <cstddef>
#include <utility>

namespace models {

// The therapist's weekly availability: the length of one bookable slot and
// the offered ranges of each weekday.
class APP_EXPORT StaffAvailabilityDto
{
public:
    struct Fields {
        int slotDurationMinutes = 60;
        QList<StaffWeekDayDto> days;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    StaffAvailabilityDto() = default;
    explicit StaffAvailabilityDto(Fields fields) : _f(std::move(fields)) {}

    // A missing "slotDurationMinutes" reads 60, missing "days" none.
    static StaffAvailabilityDto fromJson(const core::Json &json);
    static StaffAvailabilityDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    int slotDurationMinutes() const { return _f.slotDurationMinutes; }
    const QList<StaffWeekDayDto> &days() const { return _f.days; }
    const Fields &fields() const { return _f; }

    friend bool operator==(const StaffAvailabilityDto &, const StaffAvailabilityDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const StaffAvailabilityDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
