#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/account/dnd_mode.h"
#include "models/account/staff_notification_category.h"
#include "models/agenda/week_day_schedule.h"

#include <QList>

#include <optional>

namespace models {

// Which notices the back-end may send the therapist, and when they arrive
// silently. Immutable: every change makes a new record through copyWith.
class APP_EXPORT NotificationPreferences
{
public:
    struct Changes {
        std::optional<QList<StaffNotificationCategory>> disabled;
        std::optional<bool> dndEnabled;
        std::optional<DndMode> dndMode;
        std::optional<bool> dndAllowSessionReminder;
        std::optional<bool> dndAllowNewRequests;
        std::optional<QList<WeekDaySchedule>> customSchedule;
    };

    // Nothing disabled, do-not-disturb off in working-hours mode, session
    // reminders allowed, new requests not, the empty week: what `{}` reads as.
    NotificationPreferences();

    // An object (anything else reads as `{}`). A custom week whose day or
    // ranges are of the wrong JSON kind throws core::JsonTypeError.
    static NotificationPreferences fromJson(const core::JsonValue &json);
    static NotificationPreferences fromJson(const core::Json &json);
    // Only the days that are enabled and have hours go to "customSchedule",
    // Sunday written as 0.
    core::Json toJson() const;

    NotificationPreferences copyWith(Changes changes) const;

    // The switched-off categories, in the order they were switched off; no
    // category twice.
    const QList<StaffNotificationCategory> &disabled() const { return _disabled; }
    bool enabled(StaffNotificationCategory category) const { return !_disabled.contains(category); }
    bool dndEnabled() const { return _dndEnabled; }
    DndMode dndMode() const { return _dndMode; }
    bool dndAllowSessionReminder() const { return _dndAllowSessionReminder; }
    bool dndAllowNewRequests() const { return _dndAllowNewRequests; }
    // Always the seven days, Monday to Sunday.
    const QList<WeekDaySchedule> &customSchedule() const { return _customSchedule; }

private:
    QList<StaffNotificationCategory> _disabled;
    bool _dndEnabled = false;
    DndMode _dndMode = DndMode::workingHours;
    bool _dndAllowSessionReminder = true;
    bool _dndAllowNewRequests = false;
    QList<WeekDaySchedule> _customSchedule;
};

// Monday ("Lunes", 1) to Sunday ("Domingo", 7), each silent all day.
APP_EXPORT QList<WeekDaySchedule> emptyCustomWeek();
// A number, truncated, against the bit values; anything else as text against
// the PascalCase names ("ProductNews"), case included.
APP_EXPORT std::optional<StaffNotificationCategory> categoryFrom(const core::JsonValue &value);
// 1 (integer part) or the text "Custom" give custom; everything else,
// a missing value included, working hours.
APP_EXPORT DndMode modeFrom(const core::JsonValue &value);
// The seven days of a custom week read from its list of days with hours.
// Days that are not objects or name no weekday 0..7 are skipped; "dayOfWeek"
// that is not a number, or "ranges" that is not a list, throws
// core::JsonTypeError.
APP_EXPORT QList<WeekDaySchedule> scheduleFrom(const core::JsonValue &value);

} // namespace models
