#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDate>

#include <cstddef>
#include <utility>

namespace models {

// One day of a month calendar with its number of free slots. Only the
// calendar day counts, even when the server sends a time of day with it.
class APP_EXPORT DayAvailabilityDto
{
public:
    struct Fields {
        QDate date;
        int freeSlotCount = 0;
        bool isBookable = false;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    DayAvailabilityDto() = default;
    explicit DayAvailabilityDto(Fields fields) : _f(std::move(fields)) {}

    static DayAvailabilityDto fromJson(const core::Json &json);
    static DayAvailabilityDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QDate &date() const { return _f.date; }
    int freeSlotCount() const { return _f.freeSlotCount; }
    bool isBookable() const { return _f.isBookable; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const DayAvailabilityDto &, const DayAvailabilityDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const DayAvailabilityDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
