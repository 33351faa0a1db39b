#include "services/notes/nota_generacion_watcher_service.h"

#include "core/app_time.h"
#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "core/snackbar_service.h"
#include "routing/navigator_state_extension.h"
#include "services/notes/notas_hub_service.h"
#include "services/notes/sesiones_api_service.h"
#include "services/session/auth_service.h"

#include <QPointer>

namespace {

const QString kOwner = QStringLiteral("watcher");

} // namespace

NotaGeneracionWatcherService::NotaGeneracionWatcherService(core::Scheduler &scheduler, QObject *parent)
    : QObject(parent), _hub(core::locator().get<NotasHubService>()),
      _sesiones(core::locator().get<SesionesApiService>()), _snackbar(core::locator().get<core::SnackbarService>()),
      _navigation(core::locator().get<core::NavigationService>()), _scheduler(scheduler)
{
    connect(&_hub, &NotasHubService::events, this,
            [this](const std::shared_ptr<const NotaHubEvent> &event) { _onEvent(event); });
}

NotaGeneracionWatcherService::NotaGeneracionWatcherService() : NotaGeneracionWatcherService(core::appScheduler()) {}

NotaGeneracionWatcherService::~NotaGeneracionWatcherService() = default;

core::Task<> NotaGeneracionWatcherService::watch(QString sesionId, std::optional<QString> pacienteNombre,
                                                 std::optional<QString> owner)
{
    const QString trimmed = pacienteNombre ? pacienteNombre->trimmed() : QString();
    const QString name = trimmed.isEmpty() ? QStringLiteral("tu paciente") : trimmed;
    const std::optional<QString> account = owner ? owner : _activeAccount();
    // A note of nobody's session (handed over while signed out, with no
    // owner named) has nobody to be told.
    if (_account && !account)
        co_return;
    // A second watch of the session replaces the name and keeps its place.
    if (!_pendientes.contains(sesionId))
        _order.append(sesionId);
    _pendientes.insert(sesionId, Watch{name, account});
    // Another account's note waits, untouched, for its owner's next sign-in.
    if (!_atWork(account))
        co_return;
    co_await _follow(sesionId);
}

core::Task<> NotaGeneracionWatcherService::_follow(QString sesionId)
{
    const auto alive = _alive.guard();
    // The answer does not matter: polling covers a join that failed.
    co_await _hub.join(sesionId, kOwner);
    if (!alive)
        co_return;
    // The session may have ended while the room was joined: its watches are
    // set aside by then, and no timer starts for them.
    if (!_timer.isActive() && _anyAtWork())
        _timer = _scheduler.every(pollIntervalMs, [this] { _tick(); });
}

// ---- Accounts ---------------------------------------------------------------------------

void NotaGeneracionWatcherService::followSessionsOf(AuthService &auth)
{
    AuthService *session = &auth;
    followAccount([session] { return session->activeAccount(); });
    const QPointer<NotaGeneracionWatcherService> watcher(this);
    auth.addSessionEndingListener([watcher](AuthService::SessionEnd, const QString &userId) {
        if (watcher)
            watcher->setAsideWorkOf(userId);
    });
    auth.addSessionStartedListener([watcher](const QString &userId) {
        if (watcher)
            watcher->resumeWorkOf(userId);
    });
}

void NotaGeneracionWatcherService::followAccount(std::function<std::optional<QString>()> activeAccount)
{
    _account = std::move(activeAccount);
}

std::optional<QString> NotaGeneracionWatcherService::_activeAccount() const
{
    return _account ? _account() : std::nullopt;
}

bool NotaGeneracionWatcherService::_atWork(const std::optional<QString> &owner) const
{
    if (!_account)
        return true;
    const std::optional<QString> account = _account();
    return account && owner == account;
}

bool NotaGeneracionWatcherService::_anyAtWork() const
{
    for (const QString &sesionId : _order)
        if (_atWork(_pendientes.value(sesionId).owner))
            return true;
    return false;
}

void NotaGeneracionWatcherService::setAsideWorkOf(const QString &userId)
{
    // Told while the ending session's account is no longer the one at work.
    if (!_anyAtWork())
        _timer.cancel();
    for (const QString &sesionId : _order) {
        if (_pendientes.value(sesionId).owner == userId)
            core::spawn(_hub.leave(sesionId, kOwner), "NotaGeneracionWatcherService.leave");
    }
}

void NotaGeneracionWatcherService::resumeWorkOf(const QString &userId)
{
    const QStringList sesiones = _order;
    for (const QString &sesionId : sesiones) {
        if (_pendientes.value(sesionId).owner == userId && _atWork(userId))
            core::spawn(_follow(sesionId), "NotaGeneracionWatcherService.follow");
    }
}

// ---- Polls and events -------------------------------------------------------------------

void NotaGeneracionWatcherService::_tick()
{
    const QStringList sesiones = _order;
    for (const QString &sesionId : sesiones)
        if (_atWork(_pendientes.value(sesionId).owner))
            core::spawn(_pollNota(sesionId), "NotaGeneracionWatcherService.poll");
}

core::Task<> NotaGeneracionWatcherService::_pollNota(QString sesionId)
{
    if (!_pendientes.contains(sesionId) || !_atWork(_pendientes.value(sesionId).owner))
        co_return;
    const auto alive = _alive.guard();
    std::optional<models::NotaClinicaDto> nota;
    try {
        nota = co_await _sesiones.getNota(sesionId);
    } catch (...) {
        // The next tick tries again.
        co_return;
    }
    if (!alive || !nota)
        co_return;
    if (nota->isFinished())
        _done(sesionId, true);
    else if (nota->isFailed())
        _done(sesionId, false);
}

void NotaGeneracionWatcherService::_onEvent(const std::shared_ptr<const NotaHubEvent> &event)
{
    if (event->kind() == NotaHubEventKind::lista)
        _done(static_cast<const NotaListaEvent &>(*event).sesionId, true);
    else if (event->kind() == NotaHubEventKind::error)
        _done(static_cast<const NotaErrorEvent &>(*event).sesionId, false);
}

void NotaGeneracionWatcherService::_done(const QString &sesionId, bool ok)
{
    // Whichever of the hub and the poll reports first announces the note;
    // the other finds nothing left to do. A note of an account not signed in
    // now is announced to nobody: it waits for its owner.
    if (!_pendientes.contains(sesionId) || !_atWork(_pendientes.value(sesionId).owner))
        return;
    const QString name = _pendientes.take(sesionId).name;
    _order.removeAll(sesionId);

    // The note screen's own hold on the room, if any, keeps it joined.
    core::spawn(_hub.leave(sesionId, kOwner), "NotaGeneracionWatcherService.leave");
    if (!_anyAtWork())
        _timer.cancel();

    // The note's own page on screen shows it arrive (or fail) itself: a
    // notice over it offering to open it would speak of another page.
    if (NavigatorStateExtension(_navigation).showsSessionNoteView(sesionId))
        return;
    const QString message = ok ? QStringLiteral("La nota de ") + name + QStringLiteral(" está lista")
                               : QStringLiteral("No se pudo generar la nota de ") + name;
    _snackbar.showSnackbar(message, QString(), std::nullopt, QStringLiteral("Ver nota"), [this, sesionId] {
        core::spawn(_openNote(sesionId), "NotaGeneracionWatcherService.openNote");
    });
}

core::Task<> NotaGeneracionWatcherService::_openNote(QString sesionId)
{
    // Reading a note starts nothing: over a live recording the note opens on
    // top of it, which records on behind it and is there again with back.
    // The note page takes its own arguments; a plain map is refused.
    // Pressed by the therapist: over a page whose change is on its way, it
    // opens once the answer is in.
    NavigatorStateExtension navigation(_navigation, core::Asker::person);
    const std::optional<QString> id = sesionId;
    co_await navigation.navigateToSessionNoteView(id);
}

#include "moc_nota_generacion_watcher_service.cpp"
