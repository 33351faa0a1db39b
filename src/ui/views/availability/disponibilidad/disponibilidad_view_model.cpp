/*
 * Keeps one editable draft per date in a map that loading, queries, edits and saving share.
 * Loading adds only the dates the map lacks, and queries look drafts up by date and must cope with
 * finding none. Most edits pass through edit(), which changes the selected draft, flags it and
 * notifies. Saving sends the flagged drafts of all weeks and puts the server's answer in their
 * place. Coroutines that touch members after a wait take an alive guard first, because the model
 * may be gone when they resume.
 */
#include "ui/views/availability/disponibilidad/disponibilidad_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "routing/navigator_state_extension.h"
#include "routing/routes.h"
#include "services/agenda/staff_agenda_service.h"
#include "services/session/api_service.h"
#include "services/shell/current_route_service.h"
#include "services/shell/desktop_dialog_service.h"
#include "time/clinic_time.h"
#include "time/date_labels.h"

#include <QLoggingCategory>
#include <QVariant>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcDisponibilidad, "halvora.availability")

using models::AvailabilityBlock;
using models::DayDraft;
using models::StaffHourSlot;

namespace {

// Monday comes first so that QDate::dayOfWeek() - 1 is the index; the short names below follow the
// same order.
const QStringList kDayNames = {QStringLiteral("Lunes"),   QStringLiteral("Martes"), QStringLiteral("Miércoles"),
                               QStringLiteral("Jueves"),  QStringLiteral("Viernes"), QStringLiteral("Sábado"),
                               QStringLiteral("Domingo")};
const QStringList kShortDayNames = {QStringLiteral("Lun"), QStringLiteral("Mar"), QStringLiteral("Mié"),
                                    QStringLiteral("Jue"), QStringLiteral("Vie"), QStringLiteral("Sáb"),
                                    QStringLiteral("Dom")};
const QStringList kMonthNames = {QStringLiteral("Enero"),   QStringLiteral("Febrero"), QStringLiteral("Marzo"),
                                 QStringLiteral("Abril"),   QStringLiteral("Mayo"),    QStringLiteral("Junio"),
                                 QStringLiteral("Julio"),   QStringLiteral("Agosto"),  QStringLiteral("Septiembre"),
                                 QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};

// Only exactly 1 takes the singular: 0 gives "0 horarios", 1 gives "1 horario".
QString counted(int count, const QString &singular, const QString &plural)
{
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? singular : plural);
}

} // namespace

DisponibilidadViewModel::DisponibilidadViewModel(QObject *parent)
    : core::BaseViewModel(parent),
      _agenda(core::locator().get<StaffAgendaService>()),
      _navigation(core::locator().get<core::NavigationService>())
{
    core::ServiceLocator &locator = core::locator();
    // The dialog service is optional: where it is not registered the pointer stays null and
    // openCopyDialog does nothing.
    if (locator.isRegistered<DesktopDialogService>())
        _desktopDialogs = &locator.get<DesktopDialogService>();
    // Read once: the current week and the limit on going back are measured from this date for the
    // life of the model.
    _today = ClinicTime::now().date();
    _weekStart = mondayOf(_today);
    _selected = _today;
}

DisponibilidadViewModel::~DisponibilidadViewModel() = default;

// ---- Queries -------------------------------------------------------------------------------

QDate DisponibilidadViewModel::mondayOf(QDate date)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday (3) moves back 2 days, a
    // Sunday 6 and a Monday none.
    return date.addDays(1 - date.dayOfWeek());
}

QList<QDate> DisponibilidadViewModel::weekDates() const
{
    QList<QDate> dates;
    for (int i = 0; i < 7; ++i)
        dates << _weekStart.addDays(i);
    return dates;
}

const DayDraft *DisponibilidadViewModel::selected() const
{
    return draftFor(_selected);
}

const DayDraft *DisponibilidadViewModel::draftFor(QDate date) const
{
    const auto it = _drafts.constFind(date);
    // The pointer leads into _drafts, so it must not be kept across a load, a save or another
    // change to the map.
    return it == _drafts.cend() ? nullptr : &it.value();
}

const StaffHourSlot *DisponibilidadViewModel::slotAt(QDate date, const QString &time) const
{
    const DayDraft *draft = draftFor(date);
    if (!draft)
        return nullptr;
    // Slots are matched by the exact text of their start, so `time` must be written the way the
    // slots write it.
    for (const StaffHourSlot &slot : draft->hourSlots)
        if (slot.start() == time)
            return &slot;
    return nullptr;
}

bool DisponibilidadViewModel::isOffered(QDate date, const QString &time) const
{
    const DayDraft *draft = draftFor(date);
    // The day's switch outranks its slots: closing a day leaves the slot marks in place, yet none
    // of them counts as offered.
    if (!draft || !draft->enabled)
        return false;
    const StaffHourSlot *slot = slotAt(date, time);
    return slot && slot->available();
}

QStringList DisponibilidadViewModel::gridTimes() const
{
    QStringList times;
    // Collects the union of the starts of all seven days, so days with different hours can share
    // one set of rows. Dates without a draft add nothing.
    for (const QDate &date : weekDates())
        if (const DayDraft *draft = draftFor(date))
            for (const StaffHourSlot &slot : draft->hourSlots)
                if (!times.contains(slot.start()))
                    times << slot.start();
    // This is a text sort, which matches time order as long as the hours are zero-padded: "09:00"
    // comes before "10:00", but "9:00" would come after it.
    std::sort(times.begin(), times.end());
    return times;
}

bool DisponibilidadViewModel::isCurrentWeek() const
{
    return _weekStart == mondayOf(_today);
}

bool DisponibilidadViewModel::canGoBackWeek() const
{
    // Both sides are Mondays, so the comparison is by whole weeks and the current week itself
    // cannot be left backwards.
    return _weekStart > mondayOf(_today);
}

bool DisponibilidadViewModel::blockAvailable(const AvailabilityBlock &block) const
{
    const DayDraft *draft = selected();
    if (!draft)
        return false;
    // Asks only whether the block holds a slot that can be edited, whatever its mark and whether
    // or not the day is open.
    return std::any_of(draft->hourSlots.cbegin(), draft->hourSlots.cend(),
                       [&](const StaffHourSlot &slot) { return DayDraft::isEditable(slot) && block.contains(slot); });
}

bool DisponibilidadViewModel::blockSelected(const AvailabilityBlock &block) const
{
    const DayDraft *draft = selected();
    if (!draft)
        return false;
    // Counted so that a block without editable slots answers false. With three editable slots the
    // block is selected when all three are available; a single unavailable one ends the search.
    int inBlock = 0;
    for (const StaffHourSlot &slot : draft->hourSlots) {
        if (!DayDraft::isEditable(slot) || !block.contains(slot))
            continue;
        if (!slot.available())
            return false;
        ++inBlock;
    }
    return inBlock > 0;
}

bool DisponibilidadViewModel::quickMarkSelected(const AvailabilityBlock &block) const
{
    const DayDraft *draft = selected();
    // blockSelected() ignores the day's switch, so it is checked here: a closed day whose slots
    // are still marked shows no quick mark.
    return draft && draft->enabled && blockSelected(block);
}

int DisponibilidadViewModel::weekFreeCount() const
{
    int sum = 0;
    // Dates without a draft add nothing, so the sum covers the whole week only once
    // pageContentKnown() is true.
    for (const QDate &date : weekDates())
        if (const DayDraft *draft = draftFor(date))
            sum += draft->freeCount();
    return sum;
}

int DisponibilidadViewModel::weekReservedCount() const
{
    int sum = 0;
    for (const QDate &date : weekDates())
        if (const DayDraft *draft = draftFor(date))
            sum += draft->reservedCount();
    return sum;
}

// ---- Texts ---------------------------------------------------------------------------------

QString DisponibilidadViewModel::dayName(QDate date)
{
    // Needs a valid date: a null QDate has dayOfWeek() 0, which would give index -1. The two
    // methods below have the same need.
    return kDayNames.at(date.dayOfWeek() - 1);
}

QString DisponibilidadViewModel::shortDayName(QDate date)
{
    return kShortDayNames.at(date.dayOfWeek() - 1);
}

QString DisponibilidadViewModel::monthName(QDate date)
{
    return kMonthNames.at(date.month() - 1);
}

QString DisponibilidadViewModel::weekLabel() const
{
    const QDate sunday = _weekStart.addDays(6);
    // Within one month the day numbers are enough, as in "Semana del 3 al 9"; a week that crosses
    // into another month names the month on both ends.
    if (_weekStart.month() == sunday.month() && _weekStart.year() == sunday.year())
        return QStringLiteral("Semana del %1 al %2").arg(_weekStart.day()).arg(sunday.day());
    return QStringLiteral("Semana del %1 al %2").arg(date_labels::dayMonth(_weekStart), date_labels::dayMonth(sunday));
}

QString DisponibilidadViewModel::monthLabel() const
{
    return monthName(_selected) + QLatin1Char(' ') + QString::number(_selected.year());
}

QString DisponibilidadViewModel::selectedDayLabel() const
{
    return dayName(_selected).toLower() + QLatin1Char(' ') + QString::number(_selected.day());
}

QString DisponibilidadViewModel::dayTitle() const
{
    return QStringLiteral("Atiendo el ") + selectedDayLabel();
}

QString DisponibilidadViewModel::daySubtitle() const
{
    const DayDraft *draft = selected();
    return draft && draft->enabled ? QStringLiteral("Marca los horarios que quieres ofrecer")
                                   : QStringLiteral("Este día no aparece en tu link");
}

QString DisponibilidadViewModel::repeatTitle() const
{
    QString name = dayName(_selected).toLower();
    // The names from lunes to viernes already end in "s" and keep that form in the plural; only
    // sábado (6) and domingo (7) need one added.
    if (_selected.dayOfWeek() >= 6)
        name += QLatin1Char('s');
    return QStringLiteral("Repetir todos los ") + name;
}

QString DisponibilidadViewModel::countLabel(QDate date) const
{
    const DayDraft *draft = draftFor(date);
    if (!draft)
        return {};
    // Checked before counting, so a closed day reads "Cerrado" even while its slots keep their
    // marks.
    if (!draft->enabled)
        return QStringLiteral("Cerrado");
    return QString::number(draft->freeCount()) + QStringLiteral(" libres");
}

QString DisponibilidadViewModel::summaryLead() const
{
    QString lead = shortDayName(_selected) + QLatin1Char(' ') + QString::number(_selected.day());
    const DayDraft *draft = selected();
    // Without a draft only the day is named, for example "Lun 3", since neither a count nor a
    // closed state is known yet.
    if (!draft)
        return lead;
    if (!draft->enabled)
        return lead + QStringLiteral(": cerrado");
    return lead + QStringLiteral(": ")
           + counted(draft->freeCount(), QStringLiteral("horario libre"), QStringLiteral("horarios libres"));
}

QString DisponibilidadViewModel::summaryTail() const
{
    const DayDraft *draft = selected();
    return counted(draft ? draft->reservedCount() : 0, QStringLiteral("reservado"), QStringLiteral("reservados"));
}

QString DisponibilidadViewModel::offNote() const
{
    const DayDraft *draft = selected();
    const int reserved = draft ? draft->reservedCount() : 0;
    // A day without a draft also ends up here, because its reserved count is taken as 0.
    if (reserved == 0)
        return QStringLiteral("No se ofrecerán horarios este día.");
    return QStringLiteral("Tienes ")
           + counted(reserved, QStringLiteral("sesión reservada"), QStringLiteral("sesiones reservadas"))
           + QStringLiteral(" este día. Se mantienen; solo dejas de recibir nuevas solicitudes.");
}

QString DisponibilidadViewModel::weekFreeLabel() const
{
    return counted(weekFreeCount(), QStringLiteral("horario"), QStringLiteral("horarios"));
}

QString DisponibilidadViewModel::weekSummaryDetail() const
{
    const int free = weekFreeCount();
    const int reserved = weekReservedCount();
    // The free total itself is not in this text, only its agreement; weekFreeLabel() carries the
    // number. With 5 free and 1 reserved the two read "5 horarios" and "disponibles esta semana ·
    // 1 ya reservado".
    return (free == 1 ? QStringLiteral("disponible") : QStringLiteral("disponibles")) + QStringLiteral(" esta semana · ")
           + QString::number(reserved) + QStringLiteral(" ya ")
           + (reserved == 1 ? QStringLiteral("reservado") : QStringLiteral("reservados"));
}

// ---- Loading and week moves ----------------------------------------------------------------------

bool DisponibilidadViewModel::pageContentKnown() const
{
    const QList<QDate> dates = weekDates();
    return std::all_of(dates.cbegin(), dates.cend(), [this](const QDate &date) { return _drafts.contains(date); });
}

core::Task<> DisponibilidadViewModel::load()
{
    QList<QDate> missing;
    for (const QDate &date : weekDates())
        if (!_drafts.contains(date))
            missing << date;
    if (missing.isEmpty()) {
        // Every date of this week is held: nothing of it failed to load.
        _loadFailed = false;
        // All weeks share one load key, so a failure left by another week would otherwise still
        // show on this one.
        clearErrorFor(loadKey());
        notifyListeners();
        co_return;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    _loadFailed = false;
    // weekDates() ascends, so the first and last missing dates bound the range. If only Tuesday
    // and Friday are missing, Tuesday to Friday is requested and fetch() ignores the days already
    // held.
    const QDate from = missing.first();
    const QDate to = missing.last();
    core::Task<> work = fetch(from, to);
    const QString key = loadKey();
    co_await runBusy(key, std::move(work));
    if (!alive)
        co_return;
    // The failure stays under the page's key until the next load: the page
    // shows it, and a load that failed for want of a connection runs again
    // by itself once the server can be reached.
    _loadFailed = hasErrorFor(key);
    // Runs after success and failure alike, so listeners see either the new drafts or the failed
    // state.
    notifyListeners();
}

core::Task<> DisponibilidadViewModel::fetch(QDate from, QDate to)
{
    // fetch() writes to _drafts after its own wait, before load() gets to check its guard, so it
    // needs one of its own.
    const core::AliveToken::Guard alive = aliveGuard();
    const QList<models::StaffDayAvailability> days = co_await _agenda.loadDailyAvailability(from, to);
    if (!alive)
        co_return;
    // Put-if-absent: a load never replaces a draft, edited or not.
    for (const models::StaffDayAvailability &day : days)
        if (!_drafts.contains(day.date()))
            _drafts.insert(day.date(), DayDraft::fromDay(day));
}

core::Task<> DisponibilidadViewModel::moveBy(int days)
{
    // Read before the move so that the same weekday stays selected: from a Thursday (4), the new
    // selection is the new Monday plus 3 days.
    const int weekday = _selected.dayOfWeek();
    _weekStart = _weekStart.addDays(days);
    _selected = _weekStart.addDays(weekday - 1);
    // Notifies before loading, so the page turns to the new week at once, possibly with no drafts
    // for it yet.
    notifyListeners();
    co_await load();
}

core::Task<> DisponibilidadViewModel::nextWeek()
{
    co_await moveBy(7);
}

core::Task<> DisponibilidadViewModel::previousWeek()
{
    if (!canGoBackWeek())
        co_return;
    co_await moveBy(-7);
}

core::Task<> DisponibilidadViewModel::goToCurrentWeek()
{
    const QDate monday = mondayOf(_today);
    if (_weekStart == monday)
        co_return;
    // Negative when the week shown lies ahead: from two weeks later it is -14.
    const int days = int(_weekStart.daysTo(monday));
    co_await moveBy(days);
}

void DisponibilidadViewModel::selectDay(QDate date)
{
    _selected = date;
    notifyListeners();
}

// ---- Edits ---------------------------------------------------------------------------------------

void DisponibilidadViewModel::edit(const std::function<void(DayDraft &)> &change)
{
    auto it = _drafts.find(_selected);
    if (it == _drafts.end())
        return;
    change(it.value());
    // Set whatever `change` did, so an edit that leaves the values as they were still causes the
    // day to be sent.
    it->edited = true;
    notifyListeners();
}

void DisponibilidadViewModel::reopen(DayDraft &draft)
{
    draft.enabled = true;
    // Clears the marks left from before the day was closed. Callers then mark the wanted slot or
    // block, and only that is added to the reopened day.
    setEditable(draft, [](const StaffHourSlot &) { return true; }, false);
}

void DisponibilidadViewModel::setEditable(DayDraft &draft, const std::function<bool(const StaffHourSlot &)> &which,
                                          bool value)
{
    QList<StaffHourSlot> hourSlots;
    hourSlots.reserve(draft.hourSlots.size());
    // Slots that are not editable are copied over unchanged, so a change to a whole block or day
    // cannot alter them. The order of the slots stays the same.
    for (const StaffHourSlot &slot : draft.hourSlots)
        hourSlots << (DayDraft::isEditable(slot) && which(slot) ? DayDraft::withAvailable(slot, value) : slot);
    draft.hourSlots = std::move(hourSlots);
}

void DisponibilidadViewModel::setSlotAt(QDate date, const QString &time, bool value)
{
    auto it = _drafts.find(date);
    const StaffHourSlot *slot = slotAt(date, time);
    // `slot` points into the list that setEditable() replaces below, so it serves only for this
    // check.
    if (it == _drafts.end() || !slot || !DayDraft::isEditable(*slot))
        return;
    // The day becomes selected even when the slot already has the wanted value, which is why the
    // notification is also outside the condition.
    _selected = date;
    // Compares with what is offered, not with the slot's own mark. On a closed day a marked slot
    // counts as not offered, so asking for it reopens the day, while asking to remove it changes
    // nothing and flags no edit.
    if (value != isOffered(date, time)) {
        DayDraft &draft = it.value();
        // Must come before the slot is marked, because reopening clears every editable slot.
        if (value && !draft.enabled)
            reopen(draft);
        setEditable(draft, [&](const StaffHourSlot &s) { return s.start() == time; }, value);
        draft.edited = true;
    }
    notifyListeners();
}

void DisponibilidadViewModel::toggleSlotAt(QDate date, const QString &time)
{
    setSlotAt(date, time, !isOffered(date, time));
}

void DisponibilidadViewModel::toggleSlot(const StaffHourSlot &slot)
{
    if (!DayDraft::isEditable(slot))
        return;
    // Copied first, since the argument may belong to the very list that the edit replaces.
    const QString start = slot.start();
    edit([&](DayDraft &draft) {
        QList<StaffHourSlot> hourSlots;
        // Flips the draft's own value rather than the argument's, which may be out of date. Unlike
        // setSlotAt(), this leaves the day's switch alone.
        for (const StaffHourSlot &s : draft.hourSlots)
            hourSlots << (s.start() == start ? DayDraft::withAvailable(s, !s.available()) : s);
        draft.hourSlots = std::move(hourSlots);
    });
}

void DisponibilidadViewModel::quickMark(const AvailabilityBlock &block)
{
    // Decided before the edit changes the draft. A partly marked block is filled, a fully marked
    // one is cleared, and on a closed day the answer is to mark, which reopens the day with this
    // block.
    const bool value = !quickMarkSelected(block);
    edit([&](DayDraft &draft) {
        if (value && !draft.enabled)
            reopen(draft);
        setEditable(draft, [&](const StaffHourSlot &s) { return block.contains(s); }, value);
    });
}

void DisponibilidadViewModel::toggleBlock(const AvailabilityBlock &block)
{
    // Goes by the slots alone: on a closed day the block's marks change but, unlike with
    // quickMark(), the day stays closed.
    const bool value = !blockSelected(block);
    edit([&](DayDraft &draft) { setEditable(draft, [&](const StaffHourSlot &s) { return block.contains(s); }, value); });
}

void DisponibilidadViewModel::markWholeDay()
{
    edit([](DayDraft &draft) {
        // No reopen() is needed here, because every editable slot is set right after and no old
        // mark can matter.
        draft.enabled = true;
        setEditable(draft, [](const StaffHourSlot &) { return true; }, true);
    });
}

void DisponibilidadViewModel::clearDay()
{
    // Leaves the day's switch as it is, so an open day stays open with its editable slots
    // unmarked.
    edit([](DayDraft &draft) { setEditable(draft, [](const StaffHourSlot &) { return true; }, false); });
}

void DisponibilidadViewModel::setEnabled(bool value)
{
    // Only the switch changes. The slots keep their marks, so closing a day and opening it again
    // this way brings back the same hours.
    edit([value](DayDraft &draft) { draft.enabled = value; });
}

void DisponibilidadViewModel::setRepeatWeekly(bool value)
{
    edit([value](DayDraft &draft) { draft.repeatWeekly = value; });
}

void DisponibilidadViewModel::copyTo(const QSet<QDate> &dates)
{
    const DayDraft *source = selected();
    if (!source)
        return;
    // Days are matched by start time, as their slots may differ. If the source has 09:00 and 10:00
    // available and a target has slots at 09:00 and 11:00, 09:00 is set, 11:00 is cleared and
    // 10:00 is not added.
    QSet<QString> starts;
    for (const StaffHourSlot &slot : source->hourSlots)
        if (slot.available())
            starts.insert(slot.start());
    const bool enabled = source->enabled;
    const bool repeatWeekly = source->repeatWeekly;
    for (const QDate &date : dates) {
        auto it = _drafts.find(date);
        // Dates without a draft have no slots to mark and are skipped, as is the source day
        // itself.
        if (it == _drafts.end() || date == _selected)
            continue;
        DayDraft &target = it.value();
        target.enabled = enabled;
        target.repeatWeekly = repeatWeekly;
        QList<StaffHourSlot> hourSlots;
        for (const StaffHourSlot &slot : target.hourSlots)
            hourSlots << DayDraft::withAvailable(slot, starts.contains(slot.start()));
        target.hourSlots = std::move(hourSlots);
        target.edited = true;
    }
    notifyListeners();
}

core::Task<> DisponibilidadViewModel::openCopyDialog()
{
    if (!selected() || !_desktopDialogs || !_copyDialogFactory)
        co_return;
    const core::AliveToken::Guard alive = aliveGuard();
    QList<QDate> others;
    // Offers the other six days of the week shown; days of other weeks cannot be chosen.
    for (const QDate &date : weekDates())
        if (date != _selected)
            others << date;
    QWidget *dialog = _copyDialogFactory(selectedDayLabel(), others);
    const std::optional<QVariant> answer = co_await _desktopDialogs->showDialog(dialog);
    // A dialog closed without an answer leaves the drafts untouched, and so does an empty choice
    // below.
    if (!alive || !answer)
        co_return;
    const QList<QDate> chosen = answer->value<QList<QDate>>();
    if (!chosen.isEmpty())
        copyTo(QSet<QDate>(chosen.cbegin(), chosen.cend()));
}

// ---- Saving and leaving --------------------------------------------------------------------------

bool DisponibilidadViewModel::saveOffered() const
{
    if (!failureStandsAlone())
        return true;
    // Looks through the drafts of every week visited, not just the one shown, because save() sends
    // them all.
    return std::any_of(_drafts.cbegin(), _drafts.cend(), [](const DayDraft &draft) { return draft.edited; });
}

core::Task<> DisponibilidadViewModel::save()
{
    if (!saveOffered())
        co_return;
    // QMap keeps the dates in order: the earliest edited date goes first.
    QList<models::StaffDayAvailabilityInput> inputs;
    for (const DayDraft &draft : std::as_const(_drafts))
        if (draft.edited)
            inputs << draft.toInput();
    // With nothing edited there is nothing to send, so saving simply leaves the screen.
    if (inputs.isEmpty()) {
        goBack();
        co_return;
    }
    const core::AliveToken::Guard alive = aliveGuard();
    const QString key = saveKey();
    core::Task<> work = store(std::move(inputs));
    co_await runBusy(key, std::move(work));
    if (!alive)
        co_return;
    // A failed request is found here under its key, not caught as an exception, so this check must
    // come before leaving.
    if (hasErrorFor(key)) {
        // The drafts keep their edits and flags: sent again, the same days
        // make nothing twice.
        const std::exception_ptr failure = exceptionFor(key);
        // Cleared only after the exception has been copied, since the message is built from it.
        // The failure is then told once in the snackbar and does not stay on the page.
        clearErrorFor(key);
        showSnackbar(saveFailedText(failure));
        notifyListeners();
        co_return;
    }
    goBack();
}

core::Task<> DisponibilidadViewModel::store(QList<models::StaffDayAvailabilityInput> days)
{
    const core::AliveToken::Guard alive = aliveGuard();
    const QList<models::StaffDayAvailability> stored = co_await _agenda.saveDailyAvailability(std::move(days));
    if (!alive)
        co_return;
    // Drops the unedited drafts of all weeks, so those dates are loaded afresh when next shown.
    // Edited drafts stay until the answer replaces them by date; an edited date that the answer
    // lacks keeps its draft and its flag.
    _drafts.removeIf([](const auto &entry) { return !entry.value().edited; });
    for (const models::StaffDayAvailability &day : stored)
        _drafts.insert(day.date(), DayDraft::fromDay(day));
}

QString DisponibilidadViewModel::saveFailedText(const std::exception_ptr &failure)
{
    return ApiService::changeFailureText(failure, saveFailedText(), QStringLiteral("se guardó la disponibilidad"),
                                         QStringLiteral("Tus cambios siguen acá; «Guardar disponibilidad» los envía "
                                                        "otra vez tal cual."));
}

void DisponibilidadViewModel::showSnackbar(const QString &message)
{
    core::ServiceLocator &locator = core::locator();
    // Without a snackbar service the message goes to the log instead of being lost.
    if (locator.isRegistered<core::SnackbarService>())
        tellOnPage(locator.get<core::SnackbarService>(), message);
    else
        qCWarning(lcDisponibilidad) << "no snackbar service for:" << message;
}

void DisponibilidadViewModel::goBack()
{
    _navigation.backFrom(this);
}

core::Task<> DisponibilidadViewModel::openAgenda()
{
    core::ServiceLocator &locator = core::locator();
    const QStringList stack =
        locator.isRegistered<CurrentRouteService>() ? locator.get<CurrentRouteService>().stack() : QStringList();
    // Looks at the route just beneath the top of the stack. If that is the agenda, going back
    // reaches it without opening a second one; otherwise, or when no route service is registered
    // and the list is empty, the stack is replaced by the agenda.
    if (stack.size() >= 2 && stack.at(stack.size() - 2) == QLatin1String(Routes::agendaView)) {
        _navigation.backFrom(this);
        co_return;
    }
    _navigation.clearStackAndShow(QString::fromLatin1(Routes::agendaView));
}

core::Task<> DisponibilidadViewModel::openBlocks()
{
    // Lives in the coroutine's frame, so awaiting the navigation keeps it valid until that ends.
    NavigatorStateExtension routes(_navigation);
    co_await routes.navigateToDiasLibresView();
}

#include "moc_disponibilidad_view_model.cpp"
