/*
 * Holds Monday's hours as minutes since midnight while they are edited, and converts them from and
 * to the stored text ranges. initialise() takes the day from the agenda service and readRanges()
 * splits it into opening, closing and break; the setters change a value and notify the view. On
 * saving, canSave() checks the values, editedWeek() puts them into a full week and the service
 * stores it. The page is left only when that succeeded.
 */
#include "ui/views/availability/editar_dia/editar_dia_view_model.h"

#include "core/dialog_service.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/session/api_service.h"
#include "time/time_of_day.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcEditarDia, "halvora.availability.weekday")

using models::TimeRange;
using models::WeekDaySchedule;

const QList<int> &EditarDiaViewModel::breakChoices()
{
    static const QList<int> choices{15, 30, 45, 60, 90, 120};
    return choices;
}

EditarDiaViewModel::EditarDiaViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _navigation(core::locator().get<core::NavigationService>()),
      _agenda(core::locator().get<StaffAgendaService>())
{
    core::ServiceLocator &locator = core::locator();
    // Dialogs are optional: the pointer stays null when no such service is registered, and save()
    // tests it before asking.
    if (locator.isRegistered<core::DialogService>())
        _dialogs = &locator.get<core::DialogService>();
}

core::Task<> EditarDiaViewModel::initialise()
{
    // Taken before the first wait. The object may be gone when the coroutine resumes, so no member
    // may be touched before this guard has been tested.
    const core::AliveToken::Guard alive = aliveGuard();
    const QList<WeekDaySchedule> &week = _agenda.weeklySchedule();
    // There is no separate loaded flag: a week without an enabled day and without ranges counts as
    // not loaded. A week that really has every day off is therefore fetched again each time.
    const bool neverLoaded = std::none_of(week.cbegin(), week.cend(), [](const WeekDaySchedule &day) {
        return day.enabled() || !day.ranges().isEmpty();
    });
    if (neverLoaded) {
        try {
            co_await _agenda.loadAvailability();
        } catch (...) {
            // A failed load does not stop the page; the form is filled from whatever the cache
            // holds.
            qCWarning(lcEditarDia) << "the weekly schedule could not be loaded";
        }
        if (!alive)
            co_return;
    }
    const WeekDaySchedule monday = _agenda.scheduleFor(1);
    _label = monday.label();
    _enabled = monday.enabled();
    _copyTargets.clear();
    readRanges(monday.ranges());
    notifyListeners();
}

// Ranges 09:00 to 13:00 and 14:00 to 18:00 give opening 540, closing 1080 and a break of 60
// starting at 780. ranges() does the reverse.
void EditarDiaViewModel::readRanges(const QList<TimeRange> &ranges)
{
    if (ranges.isEmpty()) {
        _opensAt = kDefaultOpensAt;
        _closesAt = kDefaultClosesAt;
        _hasBreak = false;
        return;
    }
    // Sorted in a copy, so the stored order does not matter. The starts compare as text, which
    // equals time order when hours are written with two digits.
    QList<TimeRange> sorted = ranges;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TimeRange &a, const TimeRange &b) { return a.start < b.start; });
    _opensAt = time_of_day::tryParseHm(sorted.first().start).value_or(kDefaultOpensAt);
    _closesAt = time_of_day::tryParseHm(sorted.last().end).value_or(kDefaultClosesAt);
    if (sorted.size() < 2) {
        _hasBreak = false;
        return;
    }
    const int a = time_of_day::tryParseHm(sorted.at(0).end).value_or(_opensAt);
    const int b = time_of_day::tryParseHm(sorted.at(1).start).value_or(_closesAt);
    // Only a real gap is a break. For 09:00 to 13:00 and 13:00 to 18:00 the difference is 0, so
    // the day reads as one stretch from 540 to 1080.
    if (b - a > 0) {
        _hasBreak = true;
        _breakStart = a;
        _breakMinutes = b - a;
    } else {
        _hasBreak = false;
    }
}

void EditarDiaViewModel::toggleEnabled(bool value)
{
    _enabled = value;
    notifyListeners();
}

// Like the other time setters, this stores the value unchecked. An impossible combination may
// exist during editing; closeError() and breakError() report it and canSave() keeps it from being
// stored.
void EditarDiaViewModel::setOpensAt(int minutes)
{
    _opensAt = minutes;
    notifyListeners();
}

void EditarDiaViewModel::setClosesAt(int minutes)
{
    _closesAt = minutes;
    notifyListeners();
}

void EditarDiaViewModel::setBreakStart(int minutes)
{
    _breakStart = minutes;
    notifyListeners();
}

void EditarDiaViewModel::setBreakMinutes(int minutes)
{
    _breakMinutes = minutes;
    notifyListeners();
}

void EditarDiaViewModel::applyDefaultBreak()
{
    _breakStart = kDefaultBreakStart;
    _breakMinutes = kDefaultBreakMinutes;
}

void EditarDiaViewModel::setHasBreak(bool value)
{
    // Defaults apply only on the step from off to on. A repeated true leaves a chosen break alone,
    // while off and on again resets it to 780 and 60.
    if (value && !_hasBreak)
        applyDefaultBreak();
    _hasBreak = value;
    notifyListeners();
}

void EditarDiaViewModel::toggleCopyTarget(int weekday)
{
    if (weekday < 2 || weekday > 7)
        return;
    QSet<int> targets = _copyTargets;
    // remove() returns false when the day was not in the set, which is the case where it has to be
    // added.
    if (!targets.remove(weekday))
        targets.insert(weekday);
    _copyTargets = targets;
    notifyListeners();
}

QList<TimeRange> EditarDiaViewModel::ranges() const
{
    using time_of_day::formatHm;
    if (_hasBreak)
        return {TimeRange{formatHm(_opensAt), formatHm(_breakStart)},
                TimeRange{formatHm(_breakStart + _breakMinutes), formatHm(_closesAt)}};
    return {TimeRange{formatHm(_opensAt), formatHm(_closesAt)}};
}

std::optional<QString> EditarDiaViewModel::closeError() const
{
    // Equal times are an error too, since the day would have no length. A day that is off is not
    // checked.
    if (_enabled && _opensAt >= _closesAt)
        return QStringLiteral("El cierre tiene que ser después de la apertura.");
    return std::nullopt;
}

std::optional<QString> EditarDiaViewModel::breakError() const
{
    // Both comparisons are strict, so each of the two ranges keeps some length. With closing at
    // 1080, a break at 1020 fails with 60 minutes (1080) and passes with 45 (1065).
    if (_enabled && _hasBreak && !(_opensAt < _breakStart && _breakStart + _breakMinutes < _closesAt))
        return QStringLiteral("El descanso tiene que quedar dentro del horario.");
    return std::nullopt;
}

bool EditarDiaViewModel::canSave() const
{
    return !closeError() && !breakError();
}

QList<WeekDaySchedule> EditarDiaViewModel::editedWeek() const
{
    // A day that is off is stored without ranges, so its times are not kept; opening it later
    // shows the defaults.
    const QList<TimeRange> mondayRanges = _enabled ? ranges() : QList<TimeRange>();
    QList<WeekDaySchedule> week;
    for (int weekday = 1; weekday <= 7; ++weekday) {
        const WeekDaySchedule cached = _agenda.scheduleFor(weekday);
        if (weekday == 1 || _copyTargets.contains(weekday))
            week << cached.copyWith(_enabled, mondayRanges);
        else
            week << cached;
    }
    return week;
}

core::Task<> EditarDiaViewModel::save()
{
    // Tested again here because the caller may act on an outdated state; notifying redraws the
    // form with its messages.
    if (!canSave()) {
        notifyListeners();
        co_return;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    const std::optional<QList<WeekDaySchedule>> week = editedWeek();
    // The same key goes to runBusy() and to the error lookups below, which ties the error to this
    // operation.
    const QString key = modelKey();
    core::Task<> work = _agenda.saveSchedule(week);
    co_await runBusy(key, std::move(work));
    // Must come before hasErrorFor() and _navigation, which both belong to this object.
    if (!alive)
        co_return;
    if (hasErrorFor(key)) {
        // The cache still holds what the server has; the edits stay on screen.
        if (_dialogs) {
            core::DialogRequest request;
            request.title = QStringLiteral("No se pudo completar");
            request.description = ApiService::messageFrom(exceptionFor(key));
            request.mainButtonTitle = QStringLiteral("Entendido");
            co_await askOnPage(*_dialogs, request);
        }
        co_return;
    }
    _navigation.backFrom(this);
}

#include "moc_editar_dia_view_model.cpp"
