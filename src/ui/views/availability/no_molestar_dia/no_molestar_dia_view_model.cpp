/*
 * Edits one weekday of the custom schedule as plain numbers: opening, closing, and an optional
 * break held as start and length. initialise() and selectWeekday() load these from the working
 * copy, the setters change them and notify, and apply() turns them back into time ranges for the
 * draft. Until apply() runs, the edits live only here.
 */
#include "ui/views/availability/no_molestar_dia/no_molestar_dia_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/account/notification_preferences_service.h"
#include "time/time_of_day.h"

using models::TimeRange;
using models::WeekDaySchedule;
using time_of_day::formatHm;
using time_of_day::tryParseHm;

NoMolestarDiaViewModel::NoMolestarDiaViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _preferences(core::locator().get<NotificationPreferencesService>()),
      _navigation(core::locator().get<core::NavigationService>())
{
}

void NoMolestarDiaViewModel::initialise()
{
    _weekday = _preferences.editingWeekday();
    _loadDay(_weekday);
    notifyListeners();
}

std::optional<WeekDaySchedule> NoMolestarDiaViewModel::dayOf(int weekday) const
{
    for (const WeekDaySchedule &day : _preferences.workingCopy().customSchedule())
        if (day.weekday() == weekday)
            return day;
    return std::nullopt;
}

// Times that cannot be parsed keep their previous value. For 09:00-13:00 and 15:00-19:00, the day
// opens at 540 and closes at 1140, with a break starting at 780.
void NoMolestarDiaViewModel::_loadDay(int weekday)
{
    const std::optional<WeekDaySchedule> day = dayOf(weekday);
    if (!day || !day->enabled() || day->ranges().isEmpty()) {
        // The hidden times stay those of the day shown before.
        _silent = true;
        return;
    }
    const QList<TimeRange> &ranges = day->ranges();
    _silent = false;
    _opensAt = tryParseHm(ranges.first().start).value_or(_opensAt);
    _closesAt = tryParseHm(ranges.last().end).value_or(_closesAt);
    _hasBreak = ranges.size() >= 2;
    if (!_hasBreak)
        return;
    _breakStart = tryParseHm(ranges.at(0).end).value_or(_breakStart);
    const int resumes = tryParseHm(ranges.at(1).start).value_or(_breakStart);
    // The gap is 900 - 780 = 120 minutes in that example, then held within the allowed limits. An
    // unreadable resume time counts as a gap of zero and ends up at the minimum.
    _breakMinutes = qBound(kMinBreak, resumes - _breakStart, kMaxBreak);
}

void NoMolestarDiaViewModel::selectWeekday(int weekday)
{
    _weekday = weekday;
    _loadDay(weekday);
    notifyListeners();
}

void NoMolestarDiaViewModel::setSilent(bool value)
{
    _silent = value;
    notifyListeners();
}

void NoMolestarDiaViewModel::setOpensAt(int minutes)
{
    _opensAt = minutes;
    notifyListeners();
}

void NoMolestarDiaViewModel::setClosesAt(int minutes)
{
    _closesAt = minutes;
    notifyListeners();
}

void NoMolestarDiaViewModel::setBreak(bool value)
{
    _hasBreak = value;
    notifyListeners();
}

void NoMolestarDiaViewModel::setBreakStart(int minutes)
{
    // The length stays the same, so moving a 120 minute break from 780 to 810 also moves its end
    // from 900 to 930.
    _breakStart = minutes;
    notifyListeners();
}

QString NoMolestarDiaViewModel::dayLabel() const
{
    const std::optional<WeekDaySchedule> day = dayOf(_weekday);
    return day ? day->label() : QString();
}

bool NoMolestarDiaViewModel::isValid() const
{
    if (_silent)
        return true;
    if (!(_opensAt < _closesAt))
        return false;
    // Strict comparisons keep both ranges from being empty: a 120 minute break at 1020 ends at
    // 1140 and is refused when the day closes at 1140.
    if (_hasBreak)
        return _opensAt < _breakStart && _breakStart + _breakMinutes < _closesAt;
    return true;
}

void NoMolestarDiaViewModel::apply()
{
    if (!isValid())
        return;
    const std::optional<WeekDaySchedule> day = dayOf(_weekday);
    if (!day)
        return;
    QList<TimeRange> ranges;
    if (!_silent) {
        if (_hasBreak) {
            ranges << TimeRange{formatHm(_opensAt), formatHm(_breakStart)}
                   << TimeRange{formatHm(_breakStart + _breakMinutes), formatHm(_closesAt)};
        } else {
            ranges << TimeRange{formatHm(_opensAt), formatHm(_closesAt)};
        }
    }
    // A silent day has no ranges and is stored as disabled, which _loadDay() reads back as silent.
    _preferences.setDraftDay(day->copyWith(!ranges.isEmpty(), ranges));
    _navigation.backFrom(this);
}

void NoMolestarDiaViewModel::goBack()
{
    _navigation.backFrom(this);
}

#include "moc_no_molestar_dia_view_model.cpp"
