#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>

#include <cstddef>
#include <utility>

namespace models {

// The answer of the new-reservation check: whether requests arrived since the
// instant asked about, and the server's instant of the check (the next check
// asks from there).
class APP_EXPORT StaffNewReservationsDto
{
public:
    struct Fields {
        bool hasNewReservations = false;
        QDateTime checkedAtUtc;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    StaffNewReservationsDto() = default;
    explicit StaffNewReservationsDto(Fields fields) : _f(std::move(fields)) {}

    // "checkedAtUtc" is required.
    static StaffNewReservationsDto fromJson(const core::Json &json);
    static StaffNewReservationsDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    bool hasNewReservations() const { return _f.hasNewReservations; }
    const QDateTime &checkedAtUtc() const { return _f.checkedAtUtc; }
    const Fields &fields() const { return _f; }

    friend bool operator==(const StaffNewReservationsDto &, const StaffNewReservationsDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const StaffNewReservationsDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
