/*
 * Holds an editable copy of the booking settings and turns every change into a save of the full
 * record. Two records carry the state: _settings is what the page shows, unanswered changes
 * included, and _confirmed is what a failed save falls back to. load fills both through _fetch.
 * The setters derive a new record from _settings and hand it to _patch, which publishes it and
 * either starts _runSaves or leaves a flag for the loop already running.
 */
#include "ui/views/account/configuraciones/configuraciones_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "services/agenda/booking_api_service.h"
#include "services/session/api_service.h"


#include <algorithm>

using models::ProfessionalBookingSettingsDto;
using Fields = models::ProfessionalBookingSettingsDto::Fields;


ConfiguracionesViewModel::ConfiguracionesViewModel(QObject *parent) : core::BaseViewModel(parent)
{
}

// A call made while a load is under way returns at once and starts no second read.
core::Task<> ConfiguracionesViewModel::load()
{
    const QString key = loadKey();
    if (busy(key))
        co_return;
    core::Task<> work = _fetch();
    // A failure is the page's to say (its notice, or the bar over what it
    // keeps): a snackbar beside it would say it twice.
    co_await runBusy(key, std::move(work));
}

core::Task<> ConfiguracionesViewModel::_fetch()
{
    // Taken before the wait and checked after it: the page may be closed while the request is out,
    // and no member may be touched then. The reply goes to a local first for the same reason.
    const core::AliveToken::Guard alive = aliveGuard();
    const ProfessionalBookingSettingsDto loaded =
        co_await core::locator().get<BookingApiService>().getMyBookingSettings();
    // A save under way carries what the therapist chose; its answer is the record.
    if (!alive || _saving)
        co_return;
    _settings = loaded;
    _confirmed = loaded;
    notifyListeners();
}

core::Task<> ConfiguracionesViewModel::_patch(ProfessionalBookingSettingsDto next)
{
    // A change asked for before the first successful load ends here without a message.
    if (!pageContentKnown())
        co_return;
    _settings = next;
    notifyListeners();
    // Set before the _saving test, so that a running loop finds it when its request returns.
    // Changes made during one request collapse: with A on its way, B and then C leave only C in
    // _settings, and the next round sends C alone.
    _pendingSave = true;
    if (_saving)
        co_return; // the running save sends this record when it is done
    co_await _runSaves();
}

// Sends _settings until a round ends with no newer change. _patch starts it only while _saving is
// false, so requests cannot overtake each other.
core::Task<> ConfiguracionesViewModel::_runSaves()
{
    const core::AliveToken::Guard alive = aliveGuard();
    BookingApiService &booking = core::locator().get<BookingApiService>();
    _saving = true;
    while (_pendingSave) {
        // Cleared before the wait; clearing it after the reply would lose a change made while the
        // request was out.
        _pendingSave = false;
        // A fixed copy, because _settings may change during the wait and the read below must be
        // compared with what was really sent.
        const ProfessionalBookingSettingsDto sent = _settings;
        std::exception_ptr failure;
        bool notKept = false;
        ProfessionalBookingSettingsDto saved;
        try {
            saved = co_await booking.updateMyBookingSettings(sent);
        } catch (...) {
            // co_await is not allowed inside a catch handler, so the exception is kept and dealt
            // with after the block.
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
        if (failure && ApiService::isUnknownOutcome(failure)) {
            // No answer: the server may have kept it. The record as it is
            // now tells; when it holds what was sent, that save was done.
            std::optional<ProfessionalBookingSettingsDto> read;
            // If this read fails too, the first failure stands and notKept stays false: the
            // outcome is still unknown.
            try {
                read = co_await booking.getMyBookingSettings();
            } catch (...) {
            }
            if (!alive)
                co_return;
            if (read) {
                // Taken over even when the save was not kept, so the rollback below shows what the
                // server holds now.
                _confirmed = *read;
                notKept = *read != sent;
                if (!notKept) {
                    failure = nullptr;
                    saved = *read;
                }
            }
        }
        if (failure) {
            // What the server holds comes back; the changes made meanwhile were never sent.
            _pendingSave = false;
            _settings = _confirmed;
            // Cleared before the notification, so listeners see saving() false together with the
            // restored values.
            _saving = false;
            notifyListeners();
            tellOnPage(saveFailedText(failure, notKept));
            co_return;
        }
        _confirmed = saved;
        // The reply is shown only when nothing newer waits. If 24 was sent and 48 chosen
        // meanwhile, _confirmed becomes 24 and _settings stays 48; otherwise the control would
        // jump back until the next round.
        if (!_pendingSave)
            _settings = saved;
        notifyListeners();
    }
    // The notification inside the loop went out with _saving still true; this one reports the end.
    _saving = false;
    notifyListeners();
}

QString ConfiguracionesViewModel::saveFailedText(const std::exception_ptr &failure, bool knownNotKept)
{
    const QString failed = QStringLiteral("No se pudo guardar el cambio");
    // Checked first because the failure itself is still the one without an answer, although the
    // later read has settled it.
    if (knownNotKept)
        return failed;
    return ApiService::changeFailureText(failure, failed, QStringLiteral("se guardó el cambio"),
                                         QStringLiteral("Volvé a abrir esta pantalla para ver cómo quedó."));
}

core::Task<> ConfiguracionesViewModel::setMaxReservations(int value)
{
    // Built on _settings, not _confirmed, so quick changes to different fields add up in one
    // record.
    co_await _patch(_settings.with(&Fields::maxFutureReservationsPerConsumer, value));
}

core::Task<> ConfiguracionesViewModel::setBookingWindow(int days)
{
    co_await _patch(_settings.with(&Fields::bookingWindowDays, days));
}

core::Task<> ConfiguracionesViewModel::setMinAdvance(int hours)
{
    co_await _patch(_settings.with(&Fields::minAdvanceHours, hours));
}

core::Task<> ConfiguracionesViewModel::setCancellation(int hours)
{
    co_await _patch(_settings.with(&Fields::cancellationCutoffHours, hours));
}

core::Task<> ConfiguracionesViewModel::setPrice(double price)
{
    co_await _patch(_settings.with(&Fields::sessionPrice, price));
}

core::Task<> ConfiguracionesViewModel::setAutoApprove(bool value)
{
    co_await _patch(_settings.with(&Fields::autoApproveBookings, value));
}

core::Task<> ConfiguracionesViewModel::setWhatsAppLead(std::optional<int> leadHours)
{
    // Both fields are set on one copy and saved together. Without a value only the switch goes
    // off: a lead of 24 stays in the record.
    Fields f = _settings.fields();
    if (leadHours) {
        f.whatsAppRemindersEnabled = true;
        f.whatsAppReminderLeadHours = *leadHours;
    } else {
        f.whatsAppRemindersEnabled = false;
    }
    co_await _patch(ProfessionalBookingSettingsDto(f));
}

core::Task<> ConfiguracionesViewModel::selectWhatsAppLead(int leadHours)
{
    // The select uses 0 for no reminder; as an empty optional it does not reach the record as a
    // lead time.
    std::optional<int> lead;
    if (leadHours != 0)
        lead = leadHours;
    co_await setWhatsAppLead(lead);
}

bool ConfiguracionesViewModel::canIncreaseMaxReservations() const
{
    const int current = _settings.maxFutureReservationsPerConsumer();
    return std::any_of(maxReservationsOptions().begin(), maxReservationsOptions().end(),
                       [current](int option) { return option > current; });
}

bool ConfiguracionesViewModel::canDecreaseMaxReservations() const
{
    const int current = _settings.maxFutureReservationsPerConsumer();
    return std::any_of(maxReservationsOptions().begin(), maxReservationsOptions().end(),
                       [current](int option) { return option < current; });
}

core::Task<> ConfiguracionesViewModel::increaseMaxReservations()
{
    const int current = _settings.maxFutureReservationsPerConsumer();
    std::optional<int> next;
    // Looks for the smallest option above the current value: 3 gives 4. At 5 or more, next stays
    // empty and nothing is saved.
    for (int option : maxReservationsOptions())
        if (option > current && (!next || option < *next))
            next = option;
    if (next)
        co_await setMaxReservations(*next);
}

core::Task<> ConfiguracionesViewModel::decreaseMaxReservations()
{
    const int current = _settings.maxFutureReservationsPerConsumer();
    std::optional<int> next;
    // Looks for the largest option below, which also brings a value outside the list back into it:
    // 7 gives 5.
    for (int option : maxReservationsOptions())
        if (option < current && (!next || option > *next))
            next = option;
    if (next)
        co_await setMaxReservations(*next);
}

QString ConfiguracionesViewModel::maxReservationsLabel() const
{
    return QString::number(_settings.maxFutureReservationsPerConsumer());
}

QString ConfiguracionesViewModel::bookingWindowLabel() const
{
    return daysLabel(_settings.bookingWindowDays());
}

QString ConfiguracionesViewModel::minAdvanceLabel() const
{
    return hoursLabel(_settings.minAdvanceHours());
}

QString ConfiguracionesViewModel::cancellationLabel() const
{
    return hoursLabel(_settings.cancellationCutoffHours());
}

QString ConfiguracionesViewModel::whatsAppLeadLabel() const
{
    if (!_settings.whatsAppRemindersEnabled())
        return QStringLiteral("Sin recordatorio");
    return QString::number(_settings.whatsAppReminderLeadHours()) + QStringLiteral(" h");
}

QList<int> ConfiguracionesViewModel::whatsAppSelectOptions() const
{
    // 0 comes first and is skipped below, so a stored lead of 0 is not listed twice. A stored lead
    // of 12 gives 0, 2, 12, 24, 48.
    QList<int> options{0};
    for (int option : optionsWith({2, 24, 48}, _settings.whatsAppReminderLeadHours()))
        if (option != 0)
            options << option;
    return options;
}

const QList<int> &ConfiguracionesViewModel::maxReservationsOptions()
{
    // Static, so the reference stays valid and the separate begin() and end() calls above refer to
    // the same list.
    static const QList<int> options{1, 2, 3, 4, 5};
    return options;
}

const QList<int> &ConfiguracionesViewModel::bookingWindowOptions()
{
    static const QList<int> options{7, 14, 30, 60, 90};
    return options;
}

const QList<int> &ConfiguracionesViewModel::minAdvanceOptions()
{
    static const QList<int> options{0, 2, 12, 24, 48};
    return options;
}

const QList<int> &ConfiguracionesViewModel::cancellationOptions()
{
    static const QList<int> options{0, 12, 24, 48};
    return options;
}

const QList<int> &ConfiguracionesViewModel::whatsAppLeadOptions()
{
    static const QList<int> options{2, 24, 48};
    return options;
}

QString ConfiguracionesViewModel::hoursLabel(int hours)
{
    if (hours == 0)
        return QStringLiteral("Sin aviso");
    return QString::number(hours) + QStringLiteral(" h");
}

QString ConfiguracionesViewModel::daysLabel(int days)
{
    return QString::number(days) + QStringLiteral(" días");
}

QString ConfiguracionesViewModel::whatsAppOptionLabel(int hours)
{
    if (hours == 0)
        return QStringLiteral("Sin recordatorio");
    return QString::number(hours) + QStringLiteral(" h");
}

QList<int> ConfiguracionesViewModel::optionsWith(const QList<int> &options, int value)
{
    // Keeps a stored value selectable when it is not a fixed choice: 36 with 0, 12, 24, 48 gives
    // 0, 12, 24, 36, 48.
    if (options.contains(value))
        return options;
    QList<int> out = options;
    out << value;
    std::sort(out.begin(), out.end());
    return out;
}

void ConfiguracionesViewModel::goBack()
{
    core::locator().get<core::NavigationService>().backFrom(this);
}

bool ConfiguracionesViewModel::canGoBack() const
{
    return core::locator().get<core::NavigationService>().canGoBack();
}
