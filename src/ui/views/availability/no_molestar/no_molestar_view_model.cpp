/*
 * Holds the state and the wording of the do-not-disturb screens. initialise() listens to the
 * preferences and agenda services, makes sure there is a draft and reads the working hours if no
 * day is enabled. The setters replace the draft in the preferences service, and the text methods
 * read the schedule of the chosen mode, so they follow unsaved choices. save() sends the whole
 * record and leaves the screen on success. dispose() cuts the connections, and the coroutines
 * check an alive guard after waiting before they touch members again.
 */
#include "ui/views/availability/no_molestar/no_molestar_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/routes.h"
#include "services/account/notification_preferences_service.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/session/api_service.h"
#include "services/shell/desktop_dialog_service.h"

#include <QStringList>

#include <algorithm>

using models::NotificationPreferences;
using models::TimeRange;
using models::WeekDaySchedule;

namespace {

// Index 0 is Monday, while weekdays are numbered from 1. nameOf() makes that shift; groups() reads
// by position in the list instead.
const QStringList &shortNames()
{
    static const QStringList names{QStringLiteral("Lun"), QStringLiteral("Mar"), QStringLiteral("Mié"),
                                   QStringLiteral("Jue"), QStringLiteral("Vie"), QStringLiteral("Sáb"),
                                   QStringLiteral("Dom")};
    return names;
}

// A single day's name in a sentence; the weekend reads in the plural.
const QStringList &longNames()
{
    static const QStringList names{QStringLiteral("Lunes"),   QStringLiteral("Martes"),  QStringLiteral("Miércoles"),
                                   QStringLiteral("Jueves"),  QStringLiteral("Viernes"), QStringLiteral("Sábados"),
                                   QStringLiteral("Domingos")};
    return names;
}

// Weekday 1 gives the first name and 7 the last. A number outside the list, such as 0 or 8, gives
// an empty string instead of reading past the end.
QString nameOf(const QStringList &names, int weekday)
{
    return weekday >= 1 && weekday <= names.size() ? names.at(weekday - 1) : QString();
}

// Both conditions count: a switched-off day may still carry ranges, and an enabled one may have
// none. Either way the day is described as silent.
bool hasHours(const WeekDaySchedule &day)
{
    return day.enabled() && !day.ranges().isEmpty();
}

QString lowerFirst(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toLower() + text.mid(1);
}

// Turns a task with a result into one without, the kind core::spawn() is given here. What the
// opened screen returns is dropped.
core::Task<> ignoreResult(core::Task<QVariant> task)
{
    co_await std::move(task);
}

} // namespace

NoMolestarViewModel::NoMolestarViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _preferences(core::locator().get<NotificationPreferencesService>()),
      _agenda(core::locator().get<StaffAgendaService>()),
      _navigation(core::locator().get<core::NavigationService>())
{
    // The dialog service is optional. editSchedule() tests the pointer and opens the day as a
    // route when there is none.
    if (core::locator().isRegistered<DesktopDialogService>())
        _desktopDialogs = &core::locator().get<DesktopDialogService>();
}

// ---- Lifecycle -----------------------------------------------------------------------------------

core::Task<> NoMolestarViewModel::initialise()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // Guards against connecting twice if this runs again, which would announce each service change
    // twice.
    if (_listening.isEmpty()) {
        _listening << connect(&_preferences, &NotificationPreferencesService::changed, this,
                              &NoMolestarViewModel::notifyListeners);
        _listening << connect(&_agenda, &StaffAgendaService::changed, this, &NoMolestarViewModel::notifyListeners);
    }
    // A draft already under way is kept, with the choices made in it.
    if (!_preferences.draft())
        _preferences.beginDraft();
    const QList<WeekDaySchedule> &week = _agenda.weeklySchedule();
    // An empty list also counts as none enabled, so both a week not read yet and a week fully
    // switched off lead to a read.
    const bool noneEnabled = std::none_of(week.cbegin(), week.cend(), [](const WeekDaySchedule &day) {
        return day.enabled();
    });
    if (noneEnabled) {
        core::Task<> work = loadWorkingHours();
        co_await runBusy(modelKey(), std::move(work));
        if (!alive)
            co_return;
    }
    notifyListeners();
}

core::Task<> NoMolestarViewModel::retryWorkingHours()
{
    // Pressing retry again during a read does nothing, so two reads do not overlap.
    if (isBusy())
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    core::Task<> work = loadWorkingHours();
    co_await runBusy(modelKey(), std::move(work));
    if (alive)
        notifyListeners();
}

// Makes both reads in turn and reports failure only at the end. Each exception is stored so that
// the first failure does not skip the second read.
core::Task<> NoMolestarViewModel::loadWorkingHours()
{
    const core::AliveToken::Guard alive = aliveGuard();
    // The weekly hours are read even when the profile is not: the profile
    // only names the professional the working hours belong to.
    std::exception_ptr profileFailure;
    try {
        co_await _agenda.loadProfile();
    } catch (...) {
        profileFailure = std::current_exception();
    }
    if (!alive)
        co_return;
    std::exception_ptr hoursFailure;
    try {
        co_await _agenda.loadAvailability();
    } catch (...) {
        hoursFailure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Set before anything is rethrown, so the flag is right on both paths, and a retry that
    // succeeds clears it.
    _workingHoursUnread = hoursFailure || profileFailure;
    // When both reads fail, the hours failure is the one passed on.
    if (hoursFailure)
        std::rethrow_exception(hoursFailure);
    if (profileFailure)
        std::rethrow_exception(profileFailure);
}

// The list is cleared after disconnecting, because initialise() takes an empty list to mean that
// nothing is connected.
void NoMolestarViewModel::dispose()
{
    for (const QMetaObject::Connection &connection : std::as_const(_listening))
        disconnect(connection);
    _listening.clear();
    core::BaseViewModel::dispose();
}

// ---- What the screen shows ----------------------------------------------------------------------

const NotificationPreferences &NoMolestarViewModel::current() const
{
    // The reference belongs to the service and the draft can be replaced, so code that waits
    // should hold a copy, as save() does.
    return _preferences.workingCopy();
}

QList<WeekDaySchedule> NoMolestarViewModel::displaySchedule() const
{
    if (current().dndMode() == DndMode::custom)
        return current().customSchedule();
    return _agenda.weeklySchedule();
}

bool NoMolestarViewModel::hasProfessional() const
{
    // An absent id and an empty one both mean that there is no professional.
    const std::optional<QString> &id = _agenda.professionalId();
    return id && !id->isEmpty();
}

bool NoMolestarViewModel::canEditDays() const
{
    return current().dndMode() == DndMode::custom;
}

// Gives nothing when the schedule on show lacks that weekday, for instance while the working hours
// are still empty. Callers need a fallback.
std::optional<WeekDaySchedule> NoMolestarViewModel::selectedDay() const
{
    for (const WeekDaySchedule &day : displaySchedule())
        if (day.weekday() == _selectedWeekday)
            return day;
    return std::nullopt;
}

QString NoMolestarViewModel::selectedDayHeader() const
{
    const std::optional<WeekDaySchedule> day = selectedDay();
    return QStringLiteral("Así queda tu ") + (day ? day->label().toLower() : QStringLiteral("día"));
}

QString NoMolestarViewModel::selectedSummary() const
{
    const std::optional<WeekDaySchedule> day = selectedDay();
    if (!day || !hasHours(*day))
        return QStringLiteral("Todo el día en silencio.");
    // Two ranges read as "Recibes avisos de 09:00 a 13:00 y de 15:00 a 19:00."
    QStringList parts;
    for (const TimeRange &range : day->ranges())
        parts << range.start + QStringLiteral(" a ") + range.end;
    return QStringLiteral("Recibes avisos de ") + parts.join(QStringLiteral(" y de ")) + QLatin1Char('.');
}

QString NoMolestarViewModel::daySummary(const WeekDaySchedule &day)
{
    if (!hasHours(day))
        return QStringLiteral("Todo el día en silencio");
    QStringList parts;
    for (const TimeRange &range : day.ranges())
        parts << range.start + QStringLiteral("–") + range.end;
    return parts.join(QStringLiteral(" y "));
}

// Joins neighbouring days with equal summaries. With Monday to Friday alike and a silent weekend,
// the first pass covers indexes 0 to 4 and gives "Lun a Vie", and the second covers 5 and 6 and
// gives "Sáb a Dom".
QList<ScheduleSummaryGroup> NoMolestarViewModel::groups() const
{
    const QList<WeekDaySchedule> schedule = displaySchedule();
    QList<ScheduleSummaryGroup> result;
    int first = 0;
    while (first < schedule.size()) {
        int last = first;
        while (last + 1 < schedule.size() && schedule.at(last + 1).summary() == schedule.at(first).summary())
            ++last;
        // The name comes from the position in the list, not from the day's own number, so the
        // schedule has to run from Monday in order.
        const QString firstName = shortNames().value(first);
        ScheduleSummaryGroup group;
        group.daysLabel = first == last ? firstName : firstName + QStringLiteral(" a ") + shortNames().value(last);
        const WeekDaySchedule &day = schedule.at(first);
        if (hasHours(day)) {
            QStringList parts;
            for (const TimeRange &range : day.ranges())
                parts << range.start + QLatin1Char('-') + range.end;
            group.hoursText = parts.join(QStringLiteral(" · "));
        } else {
            group.hoursText = QStringLiteral("Todo el día en silencio");
        }
        result << group;
        first = last + 1;
    }
    return result;
}

// Splits the week into stretches of equal days. A stretch is never empty, so its first day can be
// compared directly. Sunday is not joined to the next Monday, even when both are alike.
QList<QList<WeekDaySchedule>> NoMolestarViewModel::_weekRuns(const QList<WeekDaySchedule> &schedule)
{
    QList<QList<WeekDaySchedule>> runs;
    for (const WeekDaySchedule &day : schedule) {
        if (!runs.isEmpty() && runs.last().first().summary() == day.summary())
            runs.last() << day;
        else
            runs << QList<WeekDaySchedule>{day};
    }
    return runs;
}

// Monday to Friday from 09:00 to 13:00 becomes "Lun a vie · 09:00–13:00" as a headline and "Lun a
// vie 09:00–13:00" in the detail. A lone silent Sunday becomes "Domingos en silencio".
QString NoMolestarViewModel::_describeRun(const QList<WeekDaySchedule> &run, bool headline)
{
    if (run.isEmpty())
        return QString();
    QString days;
    if (run.size() == 7)
        days = QStringLiteral("Todos los días");
    else if (run.size() == 1)
        days = nameOf(longNames(), run.first().weekday());
    else
        days = nameOf(shortNames(), run.first().weekday()) + QStringLiteral(" a ") +
               nameOf(shortNames(), run.last().weekday()).toLower();
    // The first day can speak for the whole run, because runs are made of days with equal
    // summaries.
    const WeekDaySchedule &first = run.first();
    if (hasHours(first))
        return days + (headline ? QStringLiteral(" · ") : QStringLiteral(" ")) + daySummary(first);
    return days + QStringLiteral(" en silencio");
}

QString NoMolestarViewModel::weekHeadline() const
{
    // Hours that could not be read are not a week without avisos.
    if (current().dndMode() != DndMode::custom && workingHoursUnread())
        return QString();
    const QList<QList<WeekDaySchedule>> runs = _weekRuns(displaySchedule());
    if (runs.isEmpty())
        return QString();
    return _describeRun(runs.first(), true);
}

std::optional<QString> NoMolestarViewModel::weekDetail() const
{
    if (current().dndMode() != DndMode::custom && workingHoursUnread())
        return std::nullopt;
    const QList<QList<WeekDaySchedule>> runs = _weekRuns(displaySchedule());
    if (runs.size() < 2)
        return std::nullopt;
    QStringList parts;
    // Starts at 1 because the headline already tells the first run. Only the first part keeps its
    // capital, as in "Sábados 09:00–13:00 · domingos en silencio".
    for (int i = 1; i < runs.size(); ++i) {
        const QString text = _describeRun(runs.at(i), false);
        parts << (i == 1 ? text : lowerFirst(text));
    }
    return parts.join(QStringLiteral(" · "));
}

QString NoMolestarViewModel::modeSubtitle() const
{
    if (!current().dndEnabled())
        return QStringLiteral("Desactivado");
    if (current().dndMode() == DndMode::custom)
        return QStringLiteral("Activo · horario personalizado");
    return QStringLiteral("Activo · según tu horario de atención");
}

// ---- Edits ---------------------------------------------------------------------------------------

void NoMolestarViewModel::selectWeekday(int weekday)
{
    _selectedWeekday = weekday;
    // The selected day lives here and not in a service, so no service signal would announce it.
    notifyListeners();
}

void NoMolestarViewModel::setEnabled(bool value)
{
    // Changes one field in a copy of the whole record and leaves the rest as it was. Nothing is
    // sent until save().
    _preferences.updateDraft(current().copyWith({.dndEnabled = value}));
}

void NoMolestarViewModel::setMode(DndMode mode)
{
    // The desktop tile already withholds this choice, but the rule is kept here for other callers
    // too.
    if (mode == DndMode::workingHours && !hasProfessional())
        return;
    _preferences.updateDraft(current().copyWith({.dndMode = mode}));
}

void NoMolestarViewModel::setAllowReminder(bool value)
{
    _preferences.updateDraft(current().copyWith({.dndAllowSessionReminder = value}));
}

void NoMolestarViewModel::setAllowRequests(bool value)
{
    _preferences.updateDraft(current().copyWith({.dndAllowNewRequests = value}));
}

// Opens the place where the schedule on show is edited: the availability screen for working hours,
// or the day editor for a custom week, as a dialog if asked for and possible, else as a route.
core::Task<> NoMolestarViewModel::editSchedule(bool asDialog)
{
    if (current().dndMode() == DndMode::workingHours) {
        const QString path = QString::fromLatin1(Routes::disponibilidadView);
        core::Task<> open = ignoreResult(_navigation.navigateTo(path));
        // Started on its own instead of awaited, so this task ends now and does not wait for a
        // result from the opened screen.
        core::spawn(std::move(open), "NoMolestarViewModel.editSchedule");
        co_return;
    }
    // Has to come before either way of opening the editor, so that the weekday is already in the
    // service when the editor appears.
    _preferences.setEditingWeekday(_selectedWeekday);
    // The dialog needs the request, the service and the factory together. If one is missing, the
    // code falls through to the route below.
    if (asDialog && _desktopDialogs && _dayDialogFactory) {
        QWidget *dialog = _dayDialogFactory();
        co_await _desktopDialogs->showDialog(dialog);
        co_return;
    }
    const QString path = QString::fromLatin1(Routes::noMolestarDiaView);
    core::Task<> open = ignoreResult(_navigation.navigateTo(path));
    core::spawn(std::move(open), "NoMolestarViewModel.editSchedule");
}

core::Task<> NoMolestarViewModel::editDay(int weekday)
{
    // Selected first, because editSchedule() passes on the selected weekday, and announced so the
    // screen shows the same day as the editor.
    _selectedWeekday = weekday;
    notifyListeners();
    core::Task<> edit = editSchedule(true);
    co_await std::move(edit);
}

core::Task<> NoMolestarViewModel::save()
{
    const core::AliveToken::Guard alive = aliveGuard();
    setBusy(true);
    // A copy, so edits made to the draft while the request is under way do not alter what is sent.
    const NotificationPreferences sent = current();
    bool saved = false;
    // A failure records its message and then goes on to the common end, where busy is cleared. The
    // flag keeps it from leaving the screen, so the message can be read and the save tried again.
    try {
        co_await _preferences.save(sent);
        saved = true;
    } catch (...) {
        if (!alive)
            co_return;
        // The draft stays as chosen either way; the whole record sent again
        // makes nothing twice.
        _saveError = saveErrorText(std::current_exception());
        notifyListeners();
    }
    // If the view model was disposed during the wait, the task stops before touching its state or
    // navigating.
    if (!alive)
        co_return;
    setBusy(false);
    if (saved)
        _navigation.backFrom(this);
}

QString NoMolestarViewModel::saveErrorText(const std::exception_ptr &failure)
{
    return ApiService::changeFailureText(
        failure, QStringLiteral("No se pudo guardar. Intentá de nuevo."),
        QStringLiteral("se guardaron los cambios de «No molestar»"),
        QStringLiteral("Lo que elegiste sigue acá; «Guardar» lo envía otra vez tal cual."));
}

void NoMolestarViewModel::goBack()
{
    // The same exit as after a successful save, but with nothing sent.
    _navigation.backFrom(this);
}

#include "moc_no_molestar_view_model.cpp"
