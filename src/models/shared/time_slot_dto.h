#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One bookable slot of the public booking. The patient's slot choice offers
// the free ones (status 0) and marks the one equal to the stored choice.
class APP_EXPORT TimeSlotDto
{
public:
    struct Fields {
        QDateTime fromDate; // UTC
        QDateTime toDate;   // UTC
        int status = 0;
        std::optional<QString> professionalId;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    TimeSlotDto() = default;
    explicit TimeSlotDto(Fields fields) : _f(std::move(fields)) {}

    static TimeSlotDto fromJson(const core::Json &json);
    static TimeSlotDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QDateTime &fromDate() const { return _f.fromDate; }
    const QDateTime &toDate() const { return _f.toDate; }
    int status() const { return _f.status; }
    const std::optional<QString> &professionalId() const { return _f.professionalId; }
    bool isFree() const { return _f.status == 0; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const TimeSlotDto &, const TimeSlotDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const TimeSlotDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
