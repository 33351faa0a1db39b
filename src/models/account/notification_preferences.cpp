/*
 * Converts the notification settings between JSON and the in-memory record, and derives changed
 * copies of that record. Reading starts from the default record and passes each key to a tolerant
 * parser: unknown categories are dropped and unknown modes fall back, while a custom week can
 * still throw for a value of the wrong JSON kind. The week is held as seven entries indexed by
 * weekday minus one, so days absent from the input remain the silent ones laid down by
 * emptyCustomWeek. Writing reverses the mapping, with categories as bits and only days with hours
 * listed.
 */
#include "models/account/notification_preferences.h"

#include <QStringList>

#include <cmath>

namespace models {

namespace {

// The order must match StaffNotificationCategory, because categoryFrom casts a position in this
// list straight to the enum. "NoteReady" sits at index 3, which is noteReady and bit value 8.
const QStringList &categoryNames()
{
    static const QStringList names{
        QStringLiteral("NewReservations"),     QStringLiteral("Cancellations"),   QStringLiteral("UpcomingSession"),
        QStringLiteral("NoteReady"),           QStringLiteral("TransferredPatients"),
        QStringLiteral("SilenceDuringSession"), QStringLiteral("HidePatientData"), QStringLiteral("PlanUsage"),
        QStringLiteral("ProductNews")};
    return names;
}

// Integer part of a finite number, kept within a range that cannot overflow.
std::optional<long long> truncated(const core::JsonValue &value)
{
    if (!value.is_number())
        return std::nullopt;
    if (value.is_number_unsigned())
        return std::nullopt; // far beyond every bit value and weekday
    if (value.is_number_integer())
        return value.integer();
    const double real = value.real();
    // Checked before the cast, since converting NaN, an infinity or a double outside the range of
    // long long is undefined behaviour.
    if (!std::isfinite(real) || std::fabs(real) > 1e15)
        return std::nullopt;
    return static_cast<long long>(std::trunc(real));
}

} // namespace

QList<WeekDaySchedule> emptyCustomWeek()
{
    QList<WeekDaySchedule> week;
    week.reserve(7);
    // Weekdays 1 to 7 land at indexes 0 to 6, which scheduleFrom relies on when it writes to
    // week[day - 1].
    for (int weekday = 1; weekday <= 7; ++weekday)
        week.append(WeekDaySchedule(weekday, false, {}));
    return week;
}

std::optional<StaffNotificationCategory> categoryFrom(const core::JsonValue &value)
{
    if (value.is_number()) {
        const std::optional<long long> number = truncated(value);
        if (!number)
            return std::nullopt;
        // Only a single bit matches: 4.7 truncates to 4, equal to 1 << 2, and gives
        // upcomingSession, while 3.0 combines two bits and gives nothing.
        for (int i = 0; i < kStaffNotificationCategoryCount; ++i)
            if (*number == (1LL << i))
                return StaffNotificationCategory(i);
        return std::nullopt;
    }
    const int index = categoryNames().indexOf(core::jsonScalarText(value));
    // Objects and arrays are turned away here, whatever text jsonScalarText gave for them.
    if (index < 0 || value.is_structured())
        return std::nullopt;
    return StaffNotificationCategory(index);
}

DndMode modeFrom(const core::JsonValue &value)
{
    // An empty optional never equals 1, so a number that truncated() refuses ends as working
    // hours; 1.9 truncates to 1 and gives custom.
    if (value.is_number())
        return truncated(value) == 1 ? DndMode::custom : DndMode::workingHours;
    if (value.is_string() && value.text() == QStringLiteral("Custom"))
        return DndMode::custom;
    return DndMode::workingHours;
}

QList<WeekDaySchedule> scheduleFrom(const core::JsonValue &value)
{
    // Filled first, so the caller gets all seven days even when the value is no array or lists
    // just a few of them.
    QList<WeekDaySchedule> week = emptyCustomWeek();
    if (!value.is_array())
        return week;
    qsizetype index = -1;
    for (const core::JsonValue item : value.elements()) {
        // Counted before any skip, so the path in an error names the item's real position in the
        // source list.
        ++index;
        if (!item.is_object())
            continue;
        const QString itemPath = core::jsonItemPath(QStringLiteral("customSchedule"), index);
        const core::JsonValue dayOfWeek = item.member("dayOfWeek");
        if (dayOfWeek.is_null())
            continue;
        if (!dayOfWeek.is_number())
            throw core::JsonTypeError::wrongKind(itemPath + QStringLiteral(".dayOfWeek"), QStringLiteral("a number"),
                                                 dayOfWeek);
        std::optional<long long> weekday = truncated(dayOfWeek);
        // Sunday comes in as 0 but is kept as 7. Truncation has already happened, so 0.5 also
        // means Sunday.
        if (weekday == 0)
            weekday = 7;
        if (!weekday || *weekday < 1 || *weekday > 7)
            continue;
        const core::JsonValue rangesValue = item.member("ranges");
        // Reached only for a valid weekday: malformed ranges under a dayOfWeek of 9 are skipped
        // with their item instead of throwing. Null passes this check.
        if (!rangesValue.is_null() && !rangesValue.is_array())
            throw core::JsonTypeError::wrongKind(itemPath + QStringLiteral(".ranges"), QStringLiteral("a list"),
                                                 rangesValue);
        QList<TimeRange> ranges;
        for (const core::JsonValue range : rangesValue.elements()) {
            if (!range.is_object())
                continue;
            const core::JsonValue start = range.member("start");
            const core::JsonValue end = range.member("end");
            // Drops just this range; the day keeps its other ranges.
            if (!start.is_string() || !end.is_string())
                continue;
            ranges.append(TimeRange{start.text(), end.text()});
        }
        const int day = int(*weekday);
        // A later item for the same weekday replaces the earlier one, and ranges are not merged.
        // If the later item has no usable range, the day ends up disabled.
        week[day - 1] = WeekDaySchedule(day, !ranges.isEmpty(), ranges);
    }
    return week;
}

NotificationPreferences::NotificationPreferences() : _customSchedule(emptyCustomWeek()) {}

NotificationPreferences NotificationPreferences::fromJson(const core::Json &json)
{
    const core::JsonDocument document(json);
    return fromJson(document.root());
}

NotificationPreferences NotificationPreferences::fromJson(const core::JsonValue &json)
{
    NotificationPreferences result;
    const core::JsonValue disabled = json.member("disabledCategories");
    if (disabled.is_array()) {
        for (const core::JsonValue item : disabled.elements()) {
            const std::optional<StaffNotificationCategory> category = categoryFrom(item);
            // The first appearance fixes the position and repeats are dropped, even across
            // notations: 1.0 and "NewReservations" name the same category and leave one entry.
            if (category && !result._disabled.contains(*category))
                result._disabled.append(*category);
        }
    }
    const core::JsonValue enabled = json.member("dndEnabled");
    // Needs a real JSON true; a number 1 or the text "true" reads as off.
    result._dndEnabled = enabled.is_boolean() && enabled.boolean();
    result._dndMode = modeFrom(json.member("dndMode"));
    const core::JsonValue reminder = json.member("dndAllowSessionReminder");
    // The default is reversed here: only an explicit false forbids reminders, so a missing value
    // or one of another kind leaves them allowed.
    result._dndAllowSessionReminder = !(reminder.is_boolean() && !reminder.boolean());
    const core::JsonValue requests = json.member("dndAllowNewRequests");
    result._dndAllowNewRequests = requests.is_boolean() && requests.boolean();
    result._customSchedule = scheduleFrom(json.member("customSchedule"));
    return result;
}

core::Json NotificationPreferences::toJson() const
{
    core::Json categories = core::Json::array();
    // Each category becomes its own number instead of being merged into one mask: newReservations
    // and noteReady give [1, 8].
    for (StaffNotificationCategory category : _disabled)
        categories.push_back(notificationCategoryBit(category));
    core::Json week = core::Json::array();
    for (const WeekDaySchedule &day : _customSchedule) {
        // A day left out is read back by scheduleFrom as disabled and without ranges, so ranges
        // held by a disabled day do not survive a round trip.
        if (!day.enabled() || day.ranges().isEmpty())
            continue;
        core::Json ranges = core::Json::array();
        for (const TimeRange &range : day.ranges())
            ranges.push_back(core::Json{{"start", range.start.toStdString()}, {"end", range.end.toStdString()}});
        core::Json entry = core::Json::object();
        entry["dayOfWeek"] = day.weekday() == 7 ? 0 : day.weekday();
        entry["ranges"] = std::move(ranges);
        week.push_back(std::move(entry));
    }
    core::Json json = core::Json::object();
    json["disabledCategories"] = std::move(categories);
    json["dndEnabled"] = _dndEnabled;
    json["dndMode"] = _dndMode == DndMode::custom ? 1 : 0;
    json["dndAllowSessionReminder"] = _dndAllowSessionReminder;
    json["dndAllowNewRequests"] = _dndAllowNewRequests;
    json["customSchedule"] = std::move(week);
    return json;
}

// Starts from a full copy and overwrites only the fields whose optional is set. A set but empty
// list still counts as a change: an empty disabled list switches every category back on.
NotificationPreferences NotificationPreferences::copyWith(Changes changes) const
{
    NotificationPreferences copy = *this;
    if (changes.disabled) {
        copy._disabled.clear();
        for (StaffNotificationCategory category : *changes.disabled)
            if (!copy._disabled.contains(category))
                copy._disabled.append(category);
    }
    if (changes.dndEnabled)
        copy._dndEnabled = *changes.dndEnabled;
    if (changes.dndMode)
        copy._dndMode = *changes.dndMode;
    if (changes.dndAllowSessionReminder)
        copy._dndAllowSessionReminder = *changes.dndAllowSessionReminder;
    if (changes.dndAllowNewRequests)
        copy._dndAllowNewRequests = *changes.dndAllowNewRequests;
    // Taken as given, so the caller has to pass seven days from Monday to Sunday to keep what
    // customSchedule() promises.
    if (changes.customSchedule)
        copy._customSchedule = *changes.customSchedule;
    return copy;
}

} // namespace models
