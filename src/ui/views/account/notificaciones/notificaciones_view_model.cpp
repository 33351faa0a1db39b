/*
 * Stands between the notification page and the preferences service. Reads go straight to the
 * service's current preferences; of its own the model keeps little more than the error message and
 * the connection made in load(). A toggle changes the service's preferences first and saves
 * afterwards, and a failed save ends either in a fresh read from the server or in a return to the
 * last confirmed values. Until the service has loaded, toggle() and openDnd() return without doing
 * anything.
 */
#include "ui/views/account/notificaciones/notificaciones_view_model.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "routing/navigator_state_extension.h"
#include "services/account/notification_preferences_service.h"
#include "services/session/api_service.h"

#include <QPointer>

using models::NotificationPreferences;

namespace {

// Awaits the page and drops the QVariant it returns, so that core::spawn gets a task without a
// result.
core::Task<> awaitPage(core::Task<QVariant> page)
{
    co_await std::move(page);
}

} // namespace

NotificacionesViewModel::NotificacionesViewModel(QObject *parent)
    : core::BaseViewModel(parent), _service(core::locator().get<NotificationPreferencesService>())
{
}

NotificacionesViewModel::~NotificacionesViewModel()
{
    // Covers a model destroyed without dispose(). After dispose() the handle is empty, and
    // disconnecting that does nothing.
    QObject::disconnect(_listener);
}

bool NotificacionesViewModel::canEdit() const
{
    return _service.loaded();
}

bool NotificacionesViewModel::loadFailed() const
{
    // All three are needed: values from an earlier load keep the page usable although a later load
    // failed, and a retry in progress does not count as failed yet.
    return !_service.loaded() && !busy(loadKey()) && hasErrorFor(loadKey());
}

bool NotificacionesViewModel::enabled(StaffNotificationCategory category) const
{
    return _service.preferences().enabled(category);
}

bool NotificacionesViewModel::dndEnabled() const
{
    return _service.preferences().dndEnabled();
}

QString NotificacionesViewModel::dndStatus() const
{
    const NotificationPreferences &p = _service.preferences();
    if (!p.dndEnabled())
        return QStringLiteral("Desactivado");
    // Only the custom mode is asked for; any other mode reads as following the attention hours.
    return p.dndMode() == DndMode::custom ? QStringLiteral("Horario personalizado")
                                          : QStringLiteral("Según tu horario de atención");
}

core::Task<> NotificacionesViewModel::load()
{
    // reload() comes through here too. Without the check each retry would add a connection, and
    // one change in the service would notify the page several times.
    if (!_listener)
        _listener = connect(&_service, &NotificationPreferencesService::changed, this,
                            [this] { notifyListeners(); });
    // The failure of the last load stays counted until this one is answered:
    // one that fails again says that it tried.
    const QString key = loadKey();
    co_await runBusy(key, _service.load());
}

core::Task<> NotificacionesViewModel::toggle(StaffNotificationCategory category, bool on)
{
    if (!canEdit() || isDisposed())
        co_return;
    // The list names what is off, so switching on removes and switching off appends. With
    // planUsage off, switching cancellations off gives both; switching planUsage on then leaves
    // cancellations alone. The contains() check keeps a category from being listed twice.
    QList<StaffNotificationCategory> disabled = _service.preferences().disabled();
    if (on)
        disabled.removeAll(category);
    else if (!disabled.contains(category))
        disabled.append(category);
    const NotificationPreferences changed = _service.preferences().copyWith({.disabled = disabled});
    // Set before the save, so the switch moves at once and a second toggle during the save builds
    // on this one.
    _service.setPreferences(changed);
    notifyListeners();
    const core::AliveToken::Guard alive = aliveGuard();
    const QPointer<NotificationPreferencesService> service(&_service);
    std::exception_ptr failure;
    try {
        co_await _service.save(changed);
    } catch (const NotificationPreferencesSaveDropped &) {
        // A save before it failed: what the server confirmed is already back.
    } catch (...) {
        // Kept for later because C++ does not allow co_await inside a catch handler, and the
        // recovery below has to await a load.
        failure = std::current_exception();
    }
    if (!failure || !service)
        co_return;
    if (ApiService::isUnknownOutcome(failure)) {
        // No answer: the server may have kept it. The record as it is now
        // tells, and the switches show it.
        bool read = true;
        try {
            co_await _service.load();
        } catch (...) {
            // The second failure is not reported by itself; it only sends the flow on to the
            // restore below.
            read = false;
        }
        if (!service || !alive)
            co_return;
        if (read) {
            // If the record read back already has the wanted value, the save did arrive and no
            // message is set.
            if (_service.preferences().enabled(category) != on)
                _errorMessage = QStringLiteral("El pedido quedó sin respuesta (%1) y el cambio no se guardó. Intentá "
                                               "de nuevo.")
                                    .arg(ApiService::unknownOutcomeCause(failure));
            notifyListeners();
            co_return;
        }
    }
    // The last record the server confirmed, which the saves dropped behind
    // this one never changed; with no answer and no record, the page says
    // that the change itself is not known.
    _service.setPreferences(_service.confirmed());
    // Emitted on the service, so that its other listeners show the restored values too.
    emit _service.changed();
    if (!alive)
        co_return;
    _errorMessage = ApiService::changeFailureText(failure, QStringLiteral("No se pudo guardar. Intentá de nuevo."),
                                                  QStringLiteral("se guardó el cambio"),
                                                  QStringLiteral("Volvé a abrir esta pantalla para ver cómo quedó."));
    notifyListeners();
}

void NotificacionesViewModel::openDnd()
{
    if (!canEdit())
        return;
    // The draft begins before the navigation, so it is in place when the page opens.
    _service.beginDraft();
    NavigatorStateExtension navigation(core::locator().get<core::NavigationService>());
    core::spawn(awaitPage(navigation.navigateToNoMolestarView()), "NotificacionesViewModel.openDnd");
}

void NotificacionesViewModel::goBack()
{
    core::locator().get<core::NavigationService>().backFrom(this);
}

bool NotificacionesViewModel::canGoBack() const
{
    return core::locator().get<core::NavigationService>().canGoBack();
}

void NotificacionesViewModel::dispose()
{
    QObject::disconnect(_listener);
    _listener = {};
    core::BaseViewModel::dispose();
}

#include "moc_notificaciones_view_model.cpp"
