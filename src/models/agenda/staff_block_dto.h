#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// A stored date block: from its first to its last date no bookings are taken,
// for whole days or between two times of day.
class APP_EXPORT StaffBlockDto
{
public:
    struct Fields {
        QString groupId;
        QDateTime startDate;
        QDateTime endDate;
        bool fullDay = true;
        std::optional<QString> fromHHMM;
        std::optional<QString> toHHMM;
        std::optional<QString> reason;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    StaffBlockDto() = default;
    explicit StaffBlockDto(Fields fields) : _f(std::move(fields)) {}

    // "groupId", "startDate" and "endDate" are required; a block without
    // "fullDay" is a full-day block. Throws core::JsonTypeError (or
    // core::JsonFormatError for a date that does not parse).
    static StaffBlockDto fromJson(const core::Json &json);
    static StaffBlockDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &groupId() const { return _f.groupId; }
    const QDateTime &startDate() const { return _f.startDate; }
    const QDateTime &endDate() const { return _f.endDate; }
    bool fullDay() const { return _f.fullDay; }
    const std::optional<QString> &fromHHMM() const { return _f.fromHHMM; }
    const std::optional<QString> &toHHMM() const { return _f.toHHMM; }
    const std::optional<QString> &reason() const { return _f.reason; }
    const Fields &fields() const { return _f; }

    friend bool operator==(const StaffBlockDto &, const StaffBlockDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const StaffBlockDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
