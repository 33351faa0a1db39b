#pragma once

#include "app_export.h"
#include "core/civil_date_time.h"
#include "core/instant.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>
#include <string_view>

namespace core {
class BoolNotifier;
class Clock;
} // namespace core

namespace platform {
class DeviceZone;
}

// The clinic's time zone for the whole process, and everything that turns
// server instants into the clinic's wall clock. Every time of day a therapist
// sees belongs to the clinic's zone, whatever zone the computer runs in.
//
// Wall values are `core::CivilDateTime`; instants are `core::Instant`. Only
// the UI thread uses this class.
class APP_EXPORT ClinicTime
{
public:
    ClinicTime() = delete;

    static constexpr const char *defaultTimeZoneId = "America/Montevideo";
    static constexpr const char *invalidUtcTimestampMessage = "Invalid UTC timestamp";

    // Loads the zone data and makes America/Montevideo the clinic zone, once.
    static void ensureInitialized();
    // Makes `zoneId` (trimmed) the clinic zone when it names a known zone;
    // empty, null and unknown names leave the zone as it was.
    static void setTimeZoneId(const QString &zoneId);
    // A professional's zone reached this run (a record that names none
    // leaves the default as the clinic's): times placed in the clinic zone
    // are the clinic's, not a guess. An unknown name reads nothing.
    static bool timeZoneRead();
    // Signing out: the zone stays in force, but is no longer taken as read
    // for the account that signs in next.
    static void forgetTimeZoneRead();
    // The clinic zone's IANA name ("America/Montevideo" before initialisation).
    static QString timeZoneId();
    // The place part of the zone name: "America/Argentina/Buenos_Aires" gives "Buenos Aires".
    static QString businessPlaceName();
    static QTimeZone zone();
    static QTimeZone deviceZone();

    // Reads a server timestamp as UTC: a text without "Z" or a trailing offset
    // is taken as UTC. Null when the text is empty or not a timestamp.
    static std::optional<core::Instant> tryParseUtc(const QString &text);
    // As tryParseUtc, throwing core::FormatError("Invalid UTC timestamp", text).
    static core::Instant parseUtc(const QString &text);
    // As tryParseUtc, to the millisecond, for records that hold instants as
    // QDateTime (UTC). ensureInitialized makes it the JSON readers' instant parser.
    static std::optional<QDateTime> tryParseUtcDateTime(const QString &text);

    // Gives server timestamps that lack a zone their "Z": a text that is exactly
    // a date and time to the second (with an optional fraction) gains "Z",
    // except under the keys "localDate" and "date"; list items carry no key.
    // Everything else is kept as it was, keys in their order.
    static core::Json normalizeJsonTimestamps(core::Json value,
                                                          std::optional<std::string_view> key = std::nullopt);
    // The same walk over a body the caller owns, without copying it.
    static void normalizeJsonTimestampsInPlace(core::Json &value,
                                               std::optional<std::string_view> key = std::nullopt);
    // The same change made to the text of a body before it is parsed: what
    // the HTTP frame runs on every successful answer.
    static QByteArray normalizeJsonTimestampsInText(const QByteArray &body);

    // The clinic wall clock of an instant; a wall value is already one.
    static core::CivilDateTime wall(core::Instant instant);
    static core::CivilDateTime wall(const core::CivilDateTime &wallValue) { return wallValue; }
    // A QDateTime always names an instant, whatever its time zone setting.
    static core::CivilDateTime wall(const QDateTime &instant);
    // The clinic wall clock now.
    static core::CivilDateTime now();
    // The current instant from the application clock.
    static core::Instant nowUtc();
    // The instant at which the clinic's wall clock shows `clinicWall`. A wall
    // time skipped by a daylight-saving jump is read with the offset in force
    // before it (so it lands after the jump); a repeated one takes the first
    // occurrence.
    static core::Instant instantFromWall(const core::CivilDateTime &clinicWall);

    // The device's wall clock of an instant; a wall value is read in the device
    // zone first, so it comes back unchanged unless it fell into a gap.
    static core::CivilDateTime deviceLocal(core::Instant instant);
    static core::CivilDateTime deviceLocal(const core::CivilDateTime &deviceWall);
    static core::CivilDateTime deviceLocal(const QDateTime &instant);
    static core::Instant instantFromDeviceLocal(const core::CivilDateTime &deviceWall);
    // deviceLocal or wall, by the therapist's choice.
    static core::CivilDateTime show(core::Instant instant);
    static core::CivilDateTime show(const core::CivilDateTime &value);
    static core::CivilDateTime show(const QDateTime &instant);

    // The therapist's choice to see the computer's own times; false at every
    // start, never stored.
    static core::BoolNotifier &preferDeviceLocal();
    static void togglePreferDeviceLocal();

    static std::chrono::seconds businessOffset(std::optional<core::Instant> at = std::nullopt);
    static std::chrono::seconds deviceOffset(std::optional<core::Instant> at = std::nullopt);
    static bool deviceZoneDiffers(std::optional<core::Instant> at = std::nullopt);
    static QString businessOffsetLabel();
    static QString deviceOffsetLabel();
    // "UTC+3", "UTC−3:30" (U+2212); zero prints as "UTC−0".
    static QString formatOffset(std::chrono::seconds offset);

    // Where "now" and the device zone come from. Without an explicit choice the
    // locator's core::Clock / platform::DeviceZone are used when registered,
    // else the system's. The objects must outlive their use here.
    static void setClock(const core::Clock *clock);
    static void setDeviceZone(const platform::DeviceZone *deviceZone);
    // Tests: back to the state of a fresh process.
    static void resetForTests();

    // Zone arithmetic shared with the calendar code.
    static core::CivilDateTime fieldsIn(const QTimeZone &zone, core::Instant instant);
    static core::Instant instantIn(const QTimeZone &zone, const core::CivilDateTime &wallValue);
    static int offsetSecondsIn(const QTimeZone &zone, core::Instant instant);
};
