#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QString>

#include <cstddef>
#include <utility>

namespace models {

// One offered time range of a weekday on the wire: "start" and "end", both
// HH:MM texts.
class APP_EXPORT StaffTimeRangeDto
{
public:
    struct Fields {
        QString start;
        QString end;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    StaffTimeRangeDto() = default;
    explicit StaffTimeRangeDto(Fields fields) : _f(std::move(fields)) {}
    StaffTimeRangeDto(QString start, QString end) : _f{std::move(start), std::move(end)} {}

    // Throws core::JsonTypeError when "start" or "end" is missing, null or not a text.
    static StaffTimeRangeDto fromJson(const core::Json &json);
    static StaffTimeRangeDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &start() const { return _f.start; }
    const QString &end() const { return _f.end; }
    const Fields &fields() const { return _f; }

    friend bool operator==(const StaffTimeRangeDto &, const StaffTimeRangeDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const StaffTimeRangeDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
