/*
 * Turns server timestamps into instants, and instants into wall-clock fields in the clinic's zone
 * or the device's. A text goes from tryParseUtc through TimestampReader, which checks only the
 * grammar, to instantOf, which checks the ranges and counts microseconds since 1970. One
 * process-wide state object holds the clinic zone, the clock and device zone in use and the
 * display choice. Work in the clinic zone calls ensureInitialized first, which also hands this
 * parser to the JSON readers. Nothing here locks, so the calls must stay on one thread.
 */
#include "time/clinic_time.h"

#include "time/json_timestamps.h"

#include "core/bool_notifier.h"
#include "core/app_time.h"
#include "core/clock.h"
#include "core/format_error.h"
#include "core/service_locator.h"
#include "platform/device_zone.h"
#include "platform/system_device_zone.h"

#include <QRegularExpression>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

using core::CivilDateTime;
using core::Instant;

namespace {

// `location` and `locationId` change together, so that the name shown belongs to the zone in use.
// `clock` and `deviceZone` are borrowed and may be null, which means "not chosen";
// `preferDeviceLocal` is owned.
struct ClinicTimeState {
    bool initialized = false;
    QTimeZone location;
    QString locationId;
    // Not the same as `initialized`: the default zone can be in force while no profile has been
    // read yet.
    bool zoneRead = false;
    const core::Clock *clock = nullptr;
    const platform::DeviceZone *deviceZone = nullptr;
    std::unique_ptr<core::BoolNotifier> preferDeviceLocal;
};

// Built at the first call, so code that runs during static initialisation elsewhere can't meet it
// unconstructed.
ClinicTimeState &state()
{
    static ClinicTimeState instance;
    return instance;
}

const core::Clock &applicationClock()
{
    ClinicTimeState &s = state();
    if (s.clock)
        return *s.clock;
    return core::appClock();
}

const platform::DeviceZone &deviceZoneSource()
{
    ClinicTimeState &s = state();
    if (s.deviceZone)
        return *s.deviceZone;
    // Asked anew on each call, so a zone registered later is picked up; the system's own is built
    // only when neither a chosen nor a registered one exists.
    if (core::locator().isRegistered<platform::DeviceZone>())
        return core::locator().get<platform::DeviceZone>();
    static const platform::SystemDeviceZone systemZone;
    return systemZone;
}

// Zone names come from the server (a professional's profile). Only names
// shaped like IANA names are looked up: Qt's zone backend would otherwise also
// read POSIX rule strings ("ABC3") and bare words as zones.
bool isIanaShapedId(const QString &id)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z][A-Za-z0-9_+\\-]*(/[A-Za-z0-9_+\\-]+)*$"));
    return id.size() <= 64 && shape.match(id).hasMatch();
}

// The shape test comes first and leaves plain ASCII, so toLatin1 loses nothing. QTimeZone
// accepting a name isn't enough when it has no slash: such a name must also be among the available
// ids.
std::optional<QTimeZone> knownZone(const QString &id)
{
    if (!isIanaShapedId(id))
        return std::nullopt;
    const QByteArray ianaId = id.toLatin1();
    QTimeZone zone(ianaId);
    if (!zone.isValid())
        return std::nullopt;
    // Names without a region ("UTC") must be in the zone list proper.
    if (!id.contains(QLatin1Char('/')) && !QTimeZone::isTimeZoneIdAvailable(ianaId))
        return std::nullopt;
    return zone;
}

// ---- Timestamp reading -------------------------------------------------------

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Meaningful only after isDigit has accepted the character.
int digitValue(QChar c)
{
    return c.unicode() - '0';
}

// A sign, two digits, an optional colon and two digits at the end of the text.
bool endsWithOffset(QStringView text)
{
    const qsizetype n = text.size();
    // Checks its own bounds, so a short text gives false instead of a read outside it.
    auto digitsAt = [&](qsizetype from, qsizetype count) {
        for (qsizetype k = from; k < from + count; ++k) {
            if (k < 0 || k >= n || !isDigit(text[k]))
                return false;
        }
        return true;
    };
    auto signAt = [&](qsizetype at) { return at >= 0 && (text[at] == QLatin1Char('+') || text[at] == QLatin1Char('-')); };
    // The form without a colon, as in "-0300": four digits with the sign five places from the end.
    // The last line takes "-03:00", with the sign six places from the end.
    if (n >= 5 && digitsAt(n - 4, 4) && signAt(n - 5))
        return true;
    return n >= 6 && digitsAt(n - 2, 2) && text[n - 3] == QLatin1Char(':') && digitsAt(n - 5, 2) && signAt(n - 6);
}

// The fields as written, not yet checked for range. The defaults stand for what a text may leave
// out: midnight, no fraction, UTC. The offset's sign is kept apart from its hours because "-00:30"
// would lose it in an hour of 0.
struct TimestampFields {
    qint64 year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 fractionMicros = 0;
    int offsetSign = 1;
    int offsetHours = 0;
    int offsetMinutes = 0;
};

// The timestamp grammar of the server's texts:
//   [+-]YYYY..YYYYYY -?MM -?DD ( [T ] HH (:?MM (:?SS ([.,]F+)?)?)? ( ?[zZ] | ?[+-]HH(:?MM)?)? )?
// A zone designator may follow only a time. Digits are ASCII.
class TimestampReader
{
public:
    // Holds a view, not a copy: the text must outlive the reader.
    explicit TimestampReader(QStringView text) : _text(text) {}

    // Tries six, five, then four year digits, and the first length that fits the grammar wins. For
    // "20250310T10", year 202503 leaves month 10 and no digits for the day, year 20250 leaves
    // month 31 and "0T", and year 2025 leaves 03 and 10, which fits. Ranges are checked later,
    // with no return to a shorter year.
    std::optional<TimestampFields> read()
    {
        qsizetype start = 0;
        int yearSign = 1;
        if (!_text.isEmpty() && (_text[0] == QLatin1Char('+') || _text[0] == QLatin1Char('-'))) {
            yearSign = _text[0] == QLatin1Char('-') ? -1 : 1;
            start = 1;
        }
        qsizetype run = 0;
        while (start + run < _text.size() && isDigit(_text[start + run]))
            ++run;
        // The year takes as many digits as it can; with hyphens left out, fewer
        // year digits may be what lets the month and day fit.
        for (int yearDigits : {6, 5, 4}) {
            if (run < yearDigits)
                continue;
            // Fresh for each length, since a failed try may already have filled in the month or
            // day.
            TimestampFields fields;
            fields.year = yearSign * number(start, yearDigits);
            if (readAfterYear(start + yearDigits, fields))
                return fields;
        }
        return std::nullopt;
    }

private:
    // Doesn't test for digits or for the end of the text: callers prove both beforehand, with the
    // digit run or twoDigitsAt.
    qint64 number(qsizetype from, qsizetype count) const
    {
        qint64 value = 0;
        for (qsizetype k = from; k < from + count; ++k)
            value = value * 10 + digitValue(_text[k]);
        return value;
    }

    // This and charAt answer false past the end, so the reading code can step forward without
    // testing the length.
    bool twoDigitsAt(qsizetype at) const { return at + 1 < _text.size() && isDigit(_text[at]) && isDigit(_text[at + 1]); }
    bool charAt(qsizetype at, char c) const { return at < _text.size() && _text[at] == QLatin1Char(c); }

    // An optional colon and two digits; false when they are not there in full.
    bool optionalColonPair(qsizetype &at, int &value) const
    {
        // Works on a copy of the position, so `at` and `value` stay as they were when the pair is
        // incomplete.
        qsizetype k = at;
        if (charAt(k, ':'))
            ++k;
        if (!twoDigitsAt(k))
            return false;
        value = int(number(k, 2));
        at = k + 2;
        return true;
    }

    // Tells a part left out from a part begun. Once begun it must be complete: "T10:3" is refused,
    // not read as ten o'clock.
    bool startsColonPair(qsizetype at) const { return charAt(at, ':') || (at < _text.size() && isDigit(_text[at])); }

    bool readAfterYear(qsizetype at, TimestampFields &fields) const
    {
        if (charAt(at, '-'))
            ++at;
        if (!twoDigitsAt(at))
            return false;
        fields.month = int(number(at, 2));
        at += 2;
        if (charAt(at, '-'))
            ++at;
        if (!twoDigitsAt(at))
            return false;
        fields.day = int(number(at, 2));
        at += 2;
        // A date alone is complete and means midnight UTC.
        if (at == _text.size())
            return true;
        if (!charAt(at, 'T') && !charAt(at, ' '))
            return false;
        ++at;
        if (!twoDigitsAt(at))
            return false;
        fields.hour = int(number(at, 2));
        at += 2;
        if (startsColonPair(at)) {
            if (!optionalColonPair(at, fields.minute))
                return false;
            if (startsColonPair(at)) {
                if (!optionalColonPair(at, fields.second))
                    return false;
                if (charAt(at, '.') || charAt(at, ',')) {
                    ++at;
                    const qsizetype first = at;
                    while (at < _text.size() && isDigit(_text[at]))
                        ++at;
                    if (at == first)
                        return false;
                    // Microseconds are the finest step we keep; further digits are cut.
                    qint64 micros = 0;
                    // Reads six places whatever was typed, counting missing ones as zero: ".25"
                    // gives 250000 and ".1234567" gives 123456.
                    for (qsizetype k = 0; k < 6; ++k)
                        micros = micros * 10 + (first + k < at ? digitValue(_text[first + k]) : 0);
                    fields.fractionMicros = micros;
                }
            }
        }
        return readZone(at, fields);
    }

    // Must use up the rest of the text; anything left after the zone makes the whole timestamp
    // invalid. With no zone the offset stays zero, that is UTC.
    bool readZone(qsizetype at, TimestampFields &fields) const
    {
        if (at == _text.size())
            return true;
        if (charAt(at, ' '))
            ++at;
        if (charAt(at, 'Z') || charAt(at, 'z'))
            return at + 1 == _text.size();
        if (!charAt(at, '+') && !charAt(at, '-'))
            return false;
        fields.offsetSign = charAt(at, '-') ? -1 : 1;
        ++at;
        if (!twoDigitsAt(at))
            return false;
        fields.offsetHours = int(number(at, 2));
        at += 2;
        if (at == _text.size())
            return true;
        return optionalColonPair(at, fields.offsetMinutes) && at == _text.size();
    }

    QStringView _text;
};

// Works for negative years too, as only remainders of zero matter. 1900 is not a leap year, 2000
// is.
bool isLeapYear(qint64 year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// `month` must be 1 to 12, since it indexes the table.
int daysInMonth(qint64 year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to a proleptic Gregorian date (year 0 = 1 BC).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // Years are counted from March, which puts the leap day last, where it shifts no other month.
    // January and February therefore belong to the year before.
    year -= month <= 2;
    // Rounds down for negative years, where plain division would round towards zero: year -1 gives
    // era -1, which keeps yearOfEra within 0 to 399.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // Days since 1 March: April has index 1 and gives (153 + 2) / 5 = 31, January has index 10 and
    // gives 306.
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. That last
    // date checks it: era 4, year of era 369 and day of year 306 give 584388 + 135080 - 719468 =
    // 0.
    return era * 146097 + dayOfEra - 719468;
}

std::optional<Instant> instantOf(const TimestampFields &f)
{
    // The month is tested before daysInMonth is called with it; the order keeps the table lookup
    // in bounds.
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month))
        return std::nullopt;
    // Out-of-range values are refused, not carried over: hour 24 and second 60 give no instant.
    if (f.hour > 23 || f.minute > 59 || f.second > 59 || f.offsetHours > 23 || f.offsetMinutes > 59)
        return std::nullopt;
    const qint64 days = daysFromCivil(f.year, f.month, f.day);
    // Microseconds since the epoch fit in 64 bits for about 292,000 years.
    if (days < -106'000'000 || days > 106'000'000)
        return std::nullopt;
    const qint64 secondsOfDay = (f.hour * 60 + f.minute) * 60 + f.second;
    // Subtracted below, because the text gives local time: 10:00 at -03:00 has an offset of -10800
    // seconds and becomes 13:00 UTC.
    const qint64 offsetSeconds = f.offsetSign * (f.offsetHours * 3600 + f.offsetMinutes * 60);
    // 106,000,000 days are about 9.16e18 microseconds, below the 64-bit limit of about 9.22e18,
    // which leaves ample room for the time of day, offset and fraction.
    const qint64 micros = (days * 86'400 + secondsOfDay - offsetSeconds) * 1'000'000 + f.fractionMicros;
    return Instant::fromMicros(micros);
}

} // namespace

// ---- Zone ---------------------------------------------------------------------

void ClinicTime::ensureInitialized()
{
    ClinicTimeState &s = state();
    // Without this, a later call would put the default back over a zone set in the meantime.
    if (s.initialized)
        return;
    s.location = QTimeZone(QByteArray(defaultTimeZoneId));
    if (!s.location.isValid()) {
        // A system without zone data still shows the clinic's standard offset.
        s.location = QTimeZone(-3 * 3600);
    }
    // The default's name is kept even when the fixed offset stands in for its zone.
    s.locationId = QString::fromLatin1(defaultTimeZoneId);
    s.initialized = true;
    // Records read their instants with the same grammar as everything else.
    // It reads the common form "2025-03-10T13:00:00[.fff][Z|±HH:MM]" as the
    // JSON reader does, which may then read that form without it.
    core::setInstantParser(&ClinicTime::tryParseUtcDateTime, true);
}

void ClinicTime::setTimeZoneId(const QString &zoneId)
{
    // Must come first: a first initialisation after the assignment below would overwrite the
    // professional's zone.
    ensureInitialized();
    ClinicTimeState &s = state();
    const QString id = zoneId.trimmed();
    if (id.isEmpty()) {
        // The professional names no zone: the clinic's is the default one.
        s.zoneRead = true;
        return;
    }
    // An unknown name changes nothing, so zone, name and `zoneRead` keep their earlier values.
    if (const auto zone = knownZone(id)) {
        s.location = *zone;
        s.locationId = id;
        s.zoneRead = true;
    }
}

bool ClinicTime::timeZoneRead()
{
    return state().zoneRead;
}

void ClinicTime::forgetTimeZoneRead()
{
    state().zoneRead = false;
}

QString ClinicTime::timeZoneId()
{
    const ClinicTimeState &s = state();
    // Answers without initialising, so asking for the name loads no zone data.
    return s.initialized ? s.locationId : QString::fromLatin1(defaultTimeZoneId);
}

QString ClinicTime::businessPlaceName()
{
    QString name = timeZoneId();
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // A name without a slash, such as "UTC", is its own place name.
    if (slash >= 0)
        name = name.mid(slash + 1);
    return name.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QTimeZone ClinicTime::zone()
{
    ensureInitialized();
    return state().location;
}

QTimeZone ClinicTime::deviceZone()
{
    return deviceZoneSource().zone();
}

// ---- Parsing --------------------------------------------------------------------

std::optional<Instant> ClinicTime::tryParseUtc(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QString candidate = text;
    // The reader takes a missing zone as UTC anyway. The added Z matters for a date alone, such as
    // "2025-03-10": it is refused here, since a zone may follow only a time.
    if (!candidate.endsWith(QLatin1Char('Z')) && !endsWithOffset(candidate))
        candidate += QLatin1Char('Z');
    const auto fields = TimestampReader(candidate).read();
    if (!fields)
        return std::nullopt;
    return instantOf(*fields);
}

std::optional<QDateTime> ClinicTime::tryParseUtcDateTime(const QString &text)
{
    const auto instant = tryParseUtc(text);
    if (!instant)
        return std::nullopt;
    return instant->toQDateTimeUtc();
}

Instant ClinicTime::parseUtc(const QString &text)
{
    if (const auto instant = tryParseUtc(text))
        return *instant;
    throw core::FormatError(QString::fromLatin1(invalidUtcTimestampMessage), text);
}

// ---- Normalising ----------------------------------------------------------------

core::Json ClinicTime::normalizeJsonTimestamps(core::Json value,
                                                           std::optional<std::string_view> key)
{
    normalizeJsonTimestampsInPlace(value, key);
    return value;
}

void ClinicTime::normalizeJsonTimestampsInPlace(core::Json &value, std::optional<std::string_view> key)
{
    JsonTimestamps::normalizeInPlace(value, key);
}

QByteArray ClinicTime::normalizeJsonTimestampsInText(const QByteArray &body)
{
    return JsonTimestamps::normalizeText(body);
}

// ---- Wall clocks ------------------------------------------------------------------

int ClinicTime::offsetSecondsIn(const QTimeZone &zone, Instant instant)
{
    return zone.offsetFromUtc(instant.toQDateTimeUtc());
}

// Shifts the instant by the zone's offset and reads the result as if it were UTC: 13:00 UTC at -3
// hours reads 10:00. The shifted instant serves only to get the fields and is no real moment.
CivilDateTime ClinicTime::fieldsIn(const QTimeZone &zone, Instant instant)
{
    return instant.addSecs(offsetSecondsIn(zone, instant)).utcFields();
}

// The offset depends on the instant, which isn't known yet. So the wall time is first taken as
// UTC, and the offsets a day before and a day after are tried as candidates.
Instant ClinicTime::instantIn(const QTimeZone &zone, const CivilDateTime &wallValue)
{
    const Instant asIfUtc = Instant::fromUtcFields(wallValue);
    // The offsets a day either side cover any change that can touch this wall time.
    const int before = offsetSecondsIn(zone, asIfUtc.addSecs(-86'400));
    const int after = offsetSecondsIn(zone, asIfUtc.addSecs(86'400));
    // A candidate fits when the zone has that same offset at the instant it leads to.
    const bool beforeFits = offsetSecondsIn(zone, asIfUtc.addSecs(-before)) == before;
    const bool afterFits = offsetSecondsIn(zone, asIfUtc.addSecs(-after)) == after;
    if (beforeFits)
        return asIfUtc.addSecs(-before); // the only reading, or the first of two
    if (afterFits)
        return asIfUtc.addSecs(-after);
    // Say the zone goes from -3 to -2 at midnight and the wall time is 00:30. Offset -3 leads to
    // 03:30 UTC, where -2 already holds, and offset -2 leads to 02:30 UTC, where -3 still holds,
    // so neither fits. The result is 03:30 UTC, which the clock shows as 01:30.
    return asIfUtc.addSecs(-before); // skipped by a jump forward: lands after it
}

CivilDateTime ClinicTime::wall(Instant instant)
{
    ensureInitialized();
    // The offset holds from the instant it was looked up until the zone's
    // next transition: a list of appointments in time order asks the zone
    // once per transition instead of once per appointment.
    struct Span {
        // Kept so that a change of clinic zone is noticed by comparison; setTimeZoneId has no need
        // to clear the span.
        QTimeZone zone;
        qint64 fromMs = 0;
        qint64 untilMs = 0;
        int offsetSeconds = 0;
    };
    static std::optional<Span> span;
    const QTimeZone &zone = state().location;
    const qint64 ms = instant.millis();
    // The span begins at the instant that was looked up, not at the transition before it, so an
    // earlier instant asks the zone again. The end is excluded, since the new offset already holds
    // there.
    if (!span || !(span->zone == zone) || ms < span->fromMs || ms >= span->untilMs) {
        const QDateTime at = instant.toQDateTimeUtc();
        const QTimeZone::OffsetData next = zone.nextTransition(at);
        // No valid next transition means the offset holds from here on, so the span gets no
        // practical end.
        span = Span{zone, ms, next.atUtc.isValid() ? next.atUtc.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(),
                    zone.offsetFromUtc(at)};
    }
    return instant.addSecs(span->offsetSeconds).utcFields();
}

CivilDateTime ClinicTime::wall(const QDateTime &instant)
{
    return wall(Instant::fromQDateTime(instant));
}

CivilDateTime ClinicTime::now()
{
    return wall(nowUtc());
}

Instant ClinicTime::nowUtc()
{
    return Instant::fromMicros(applicationClock().nowUtcMicros());
}

Instant ClinicTime::instantFromWall(const CivilDateTime &clinicWall)
{
    ensureInitialized();
    return instantIn(state().location, clinicWall);
}

CivilDateTime ClinicTime::deviceLocal(Instant instant)
{
    return fieldsIn(deviceZone(), instant);
}

CivilDateTime ClinicTime::deviceLocal(const CivilDateTime &deviceWall)
{
    return deviceLocal(instantFromDeviceLocal(deviceWall));
}

CivilDateTime ClinicTime::deviceLocal(const QDateTime &instant)
{
    return deviceLocal(Instant::fromQDateTime(instant));
}

Instant ClinicTime::instantFromDeviceLocal(const CivilDateTime &deviceWall)
{
    return instantIn(deviceZone(), deviceWall);
}

CivilDateTime ClinicTime::show(Instant instant)
{
    return preferDeviceLocal().value() ? deviceLocal(instant) : wall(instant);
}

CivilDateTime ClinicTime::show(const CivilDateTime &value)
{
    // A wall value carries no zone, so it isn't moved from one clock to the other: the clinic
    // branch returns it as it is, and the device branch changes it only when it falls in a gap.
    return preferDeviceLocal().value() ? deviceLocal(value) : wall(value);
}

CivilDateTime ClinicTime::show(const QDateTime &instant)
{
    return show(Instant::fromQDateTime(instant));
}

core::BoolNotifier &ClinicTime::preferDeviceLocal()
{
    ClinicTimeState &s = state();
    // Made at first use and never replaced, so references handed out earlier stay valid.
    if (!s.preferDeviceLocal)
        s.preferDeviceLocal = std::make_unique<core::BoolNotifier>(false);
    return *s.preferDeviceLocal;
}

void ClinicTime::togglePreferDeviceLocal()
{
    core::BoolNotifier &prefer = preferDeviceLocal();
    prefer.setValue(!prefer.value());
}

// ---- Offsets -----------------------------------------------------------------------

std::chrono::seconds ClinicTime::businessOffset(std::optional<Instant> at)
{
    ensureInitialized();
    return std::chrono::seconds(offsetSecondsIn(state().location, at.value_or(nowUtc())));
}

std::chrono::seconds ClinicTime::deviceOffset(std::optional<Instant> at)
{
    return std::chrono::seconds(offsetSecondsIn(deviceZone(), at.value_or(nowUtc())));
}

bool ClinicTime::deviceZoneDiffers(std::optional<Instant> at)
{
    // Fixed once, so both offsets are for the same moment. Offsets are compared, not names: two
    // zones that agree at this instant don't count as different, though they may at another.
    const Instant instant = at.value_or(nowUtc());
    return businessOffset(instant) != deviceOffset(instant);
}

QString ClinicTime::businessOffsetLabel()
{
    return formatOffset(businessOffset());
}

QString ClinicTime::deviceOffsetLabel()
{
    return formatOffset(deviceOffset());
}

QString ClinicTime::formatOffset(std::chrono::seconds offset)
{
    // Cut to whole minutes. For -12600 seconds this gives -210, hence 3 hours and 30 minutes,
    // "UTC−3:30". The sign is taken first and the rest computed from the absolute value, so the
    // parts are never negative.
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(offset).count();
    const QString sign = minutes > 0 ? QStringLiteral("+") : QStringLiteral("\u2212");
    const qint64 hours = qAbs(minutes) / 60;
    const qint64 rest = qAbs(minutes) % 60;
    QString label = QStringLiteral("UTC") + sign + QString::number(hours);
    if (rest != 0)
        label += QLatin1Char(':') + QString::number(rest).rightJustified(2, QLatin1Char('0'));
    return label;
}

// ---- Wiring --------------------------------------------------------------------------

void ClinicTime::setClock(const core::Clock *clock)
{
    // Null goes back to core::appClock().
    state().clock = clock;
}

void ClinicTime::setDeviceZone(const platform::DeviceZone *deviceZone)
{
    // Null goes back to the registered device zone, or else the system's.
    state().deviceZone = deviceZone;
}

void ClinicTime::resetForTests()
{
    ClinicTimeState &s = state();
    s.initialized = false;
    s.location = QTimeZone();
    s.locationId.clear();
    s.zoneRead = false;
    s.clock = nullptr;
    s.deviceZone = nullptr;
    // Removed along with `initialized`, so the next ensureInitialized installs the parser again.
    core::setInstantParser({});
    // The notifier is set back, not destroyed, since others may still hold a reference to it.
    if (s.preferDeviceLocal)
        s.preferDeviceLocal->setValue(false);
}
