#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/agenda/staff_time_range_dto.h"

#include <QList>

#include <cstddef>
#include <utility>

namespace models {

// One weekday of the weekly availability on the wire. The server numbers the
// days 0 Sunday, 1 Monday … 6 Saturday; the staff agenda converts.
class APP_EXPORT StaffWeekDayDto
{
public:
    struct Fields {
        int dayOfWeek = 0;
        bool enabled = false;
        QList<StaffTimeRangeDto> ranges;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    StaffWeekDayDto() = default;
    explicit StaffWeekDayDto(Fields fields) : _f(std::move(fields)) {}

    // Missing or null keys read 0 (Sunday), false and no ranges; a value of
    // the wrong kind, or a range that does not read, throws core::JsonTypeError.
    static StaffWeekDayDto fromJson(const core::Json &json);
    static StaffWeekDayDto fromJson(const core::JsonReader &reader);
    // {"dayOfWeek", "enabled", "ranges": [{"start", "end"}, …]}.
    core::Json toJson() const;

    int dayOfWeek() const { return _f.dayOfWeek; }
    bool enabled() const { return _f.enabled; }
    const QList<StaffTimeRangeDto> &ranges() const { return _f.ranges; }
    const Fields &fields() const { return _f; }

    friend bool operator==(const StaffWeekDayDto &, const StaffWeekDayDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const StaffWeekDayDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
