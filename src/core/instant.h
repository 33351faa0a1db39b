#pragma once

#include "app_export.h"

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>
#include <QString>

#include <compare>

namespace core {

class CivilDateTime;

// A point in time: microseconds since 1970-01-01T00:00:00Z. Wire timestamps carry
// microseconds, which QDateTime would drop, so instants live in this type and
// become QDateTime only at the edges that need one.
class APP_EXPORT Instant
{
public:
    constexpr Instant() = default;

    static constexpr Instant fromMicros(qint64 micros) { return Instant(micros); }
    static constexpr Instant fromMillis(qint64 millis) { return Instant(millis * 1000); }
    static Instant fromQDateTime(const QDateTime &dateTime);
    // The instant whose UTC wall clock shows these fields (the epoch for an
    // invalid value).
    static Instant fromUtcFields(const CivilDateTime &fields);

    constexpr qint64 micros() const { return _micros; }
    // Whole milliseconds, rounded toward the past.
    constexpr qint64 millis() const { return floorDiv(_micros, 1000); }

    constexpr Instant addMicros(qint64 micros) const { return Instant(_micros + micros); }
    constexpr Instant addMillis(qint64 millis) const { return Instant(_micros + millis * 1000); }
    constexpr Instant addSecs(qint64 secs) const { return Instant(_micros + secs * 1'000'000); }
    // Signed distance in microseconds from `earlier` to this instant.
    constexpr qint64 microsSince(Instant earlier) const { return _micros - earlier._micros; }

    // The wall clock at UTC.
    CivilDateTime utcFields() const;
    QDateTime toQDateTimeUtc() const;

    // "YYYY-MM-DDTHH:MM:SS.mmmZ"; six fraction digits when the instant has
    // microseconds below the millisecond.
    QString toIsoString() const;

    friend constexpr bool operator==(Instant, Instant) = default;
    friend constexpr auto operator<=>(Instant, Instant) = default;

    static constexpr qint64 floorDiv(qint64 a, qint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
    static constexpr qint64 floorMod(qint64 a, qint64 b) { return a - floorDiv(a, b) * b; }

private:
    constexpr explicit Instant(qint64 micros) : _micros(micros) {}

    qint64 _micros = 0;
};

APP_EXPORT QDebug operator<<(QDebug debug, Instant instant);

} // namespace core
