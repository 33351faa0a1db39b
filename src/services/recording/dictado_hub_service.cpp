/*
 * Keeps one dictation hub connection going through network loss. Starting a dictation opens or
 * reuses the connection; its server messages go into the shared event stream and its state changes
 * become this service's signals. While the connection retries by itself, a timer probes the
 * server, and a successful probe may open a second connection that takes the lost one's place.
 * Sending audio and stopping never connect by themselves, so the start must come first. Coroutines
 * that touch members after a wait check the alive guard, since the service may be gone by then.
 */
#include "services/recording/dictado_hub_service.h"

#include "services/recording/dictado_errors.h"
#include "services/shell/connectivity_service.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDictadoHub, "halvora.dictado-hub")

using platform::HubConnection;

namespace {

const QString kParcial = QStringLiteral("DictadoParcial");
const QString kListo = QStringLiteral("DictadoListo");
const QString kError = QStringLiteral("DictadoError");

// The first argument when it is a text.
std::optional<QString> firstText(const core::Json &arguments)
{
    // The array [3] or an empty one gives nothing, while ["hola", 3] gives "hola".
    if (!arguments.is_array() || arguments.empty() || !arguments[0].is_string())
        return std::nullopt;
    return QString::fromStdString(arguments[0].get<std::string>());
}

} // namespace

const QList<qint64> &DictadoHubService::reconnectDelaysMs()
{
    static const QList<qint64> delays{0, 2000, 10000, 30000};
    return delays;
}

DictadoHubService::DictadoHubService(QUrl apiBaseUrl, TokenSource freshAccessToken, core::Scheduler &scheduler,
                                     QObject *parent, Probe probe)
    : QObject(parent), _url(hubUrlFor(apiBaseUrl)), _freshAccessToken(std::move(freshAccessToken)),
      _scheduler(scheduler), _probe(std::move(probe))
{
    if (!_probe) {
        // The probe captures a copy of the address and the scheduler's pointer rather than this,
        // so it does not depend on the service's members; the scheduler must outlive it.
        const QUrl address = _url;
        core::Scheduler *on = &_scheduler;
        _probe = [address, on] { return probeInternet(address, *on); };
    }
}

DictadoHubService::~DictadoHubService()
{
    // Killed first, so a coroutine that resumes later sees its guard fail and leaves the members
    // alone.
    _alive.kill();
    _probeTimer.cancel();
    _events->close();
}

QUrl DictadoHubService::hubUrlFor(const QUrl &apiBaseUrl)
{
    QString base = apiBaseUrl.toString();
    // Bases ending in "/api" and "/api/" both give "/api/signalr-hubs/dictado-nota"; a second
    // trailing slash would stay.
    if (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + QStringLiteral("/signalr-hubs/dictado-nota"));
}

core::Task<QString> DictadoHubService::accessToken()
{
    if (!_freshAccessToken)
        co_return QString();
    const std::optional<QString> token = co_await _freshAccessToken();
    co_return token.value_or(QString());
}

void DictadoHubService::attachHandlers(HubConnection &connection)
{
    // The handlers share ownership of the stream instead of capturing this, so the stream exists
    // as long as they do.
    const std::shared_ptr<EventStream> events = _events;
    connection.on(kParcial, [events](const core::Json &arguments) {
        if (const std::optional<QString> text = firstText(arguments))
            events->add(DictadoHubEvent::parcial(*text));
    });
    // Unlike a partial, a final message without text still goes out, as an empty one:
    // DictadoService::detener waits for it and would otherwise sit until its 90 s limit.
    connection.on(kListo, [events](const core::Json &arguments) {
        events->add(DictadoHubEvent::listo(firstText(arguments).value_or(QString())));
    });
    connection.on(kError, [events](const core::Json &arguments) {
        events->add(DictadoHubEvent::error(firstText(arguments).value_or(QStringLiteral("No se pudo transcribir el dictado."))));
    });
}

platform::HubOptions DictadoHubService::connectionOptions() const
{
    platform::HubOptions options;
    options.negotiateTimeoutMs = negotiateTimeoutMs;
    options.reconnectDelaysMs = reconnectDelaysMs();
    options.session = _sessions;
    return options;
}

bool DictadoHubService::isReconnecting() const
{
    return _connection && _connection->state() == platform::HubConnectionState::Reconnecting;
}

void DictadoHubService::watch(HubConnection &connection)
{
    connect(&connection, &HubConnection::reconnecting, this, [this] {
        followLoss(true);
        emit conexionPerdida();
    });
    // A failed attempt begins a new wait, which may have its own early attempt.
    connect(&connection, &HubConnection::reconnectAttemptFailed, this, [this] { _earlyTried = false; });
    connect(&connection, &HubConnection::reconnected, this, [this] {
        followLoss(false);
        emit reconectada();
    });
    connect(&connection, &HubConnection::closed, this, [this] {
        followLoss(false);
        emit conexionCerrada();
    });
}

void DictadoHubService::followLoss(bool lost)
{
    _earlyTried = false;
    if (!lost) {
        _probeTimer.cancel();
        return;
    }
    if (_probeTimer.isActive())
        return;
    // In a 10 s wait the ticks fall about every 2 s. Once an early attempt has been made, later
    // ticks do nothing until the loop's own attempt fails and clears the flag. The other two flags
    // keep probes and early attempts from overlapping.
    _probeTimer = _scheduler.every(probeEveryMs, [this] {
        if (!_probing && !_earlyTried && !_earlyRunning && isReconnecting())
            core::spawn(probeOnce(), "DictadoHubService.probe");
    });
}

core::Task<> DictadoHubService::probeOnce()
{
    const core::AliveToken::Guard alive = _alive.guard();
    _probing = true;
    bool reachable = false;
    try {
        // A probe that throws counts as unreachable, and the next tick may try again.
        reachable = co_await _probe();
    } catch (...) {
    }
    if (!alive)
        co_return;
    _probing = false;
    // Checked again because the connection may have come back or been dropped while the probe ran.
    if (reachable && !_earlyTried && isReconnecting())
        co_await reconnectEarly();
}

core::Task<> DictadoHubService::reconnectEarly()
{
    const core::AliveToken::Guard alive = _alive.guard();
    _earlyTried = true;
    _earlyRunning = true;
    const platform::HubOptions options = connectionOptions();
    auto fresh = std::make_unique<HubConnection>(
        _url, options, [this] { return accessToken(); }, _scheduler);
    // The new connection stays local until it opens, so the lost one keeps its own reconnect loop
    // and can still win.
    HubConnection *starting = fresh.get();
    bool opened = false;
    try {
        co_await starting->start();
        opened = true;
    } catch (...) {
    }
    if (!alive)
        co_return;
    _earlyRunning = false;
    if (opened && isReconnecting()) {
        // The lost connection gives way to this one, as if it had come back.
        attachHandlers(*fresh);
        watch(*fresh);
        // The member is swapped before the old connection is stopped, so listeners of reconectada,
        // such as DictadoService::reanudar, already find the new one. Stopping runs on its own and
        // does not delay that signal.
        std::unique_ptr<HubConnection> lost = std::exchange(_connection, std::move(fresh));
        _handlersAttached = true;
        _probeTimer.cancel();
        core::spawn(stopQuietly(std::move(lost), this), "DictadoHubService.stopLost");
        emit reconectada();
        co_return;
    }
    // The new connection opened too late to be needed: the old one recovered or was given up
    // meanwhile.
    if (opened)
        core::spawn(stopQuietly(std::move(fresh), this), "DictadoHubService.stopEarly");
}

core::Task<> DictadoHubService::stopQuietly(std::unique_ptr<HubConnection> connection, QObject *watcher)
{
    // Our own stop is no loss: nobody hears its "closed".
    QObject::disconnect(connection.get(), nullptr, watcher, nullptr);
    // The coroutine owns the connection, which therefore lives until its stop has ended.
    co_await connection->stop();
}

core::Task<> DictadoHubService::ensureConnected()
{
    const core::AliveToken::Guard alive = _alive.guard();
    if (_connection && _connection->isConnected())
        co_return;
    if (_connection) {
        // One that is still reconnecting is also replaced, not waited for.
        std::unique_ptr<HubConnection> stale = std::move(_connection);
        _handlersAttached = false;
        try {
            core::Task<> stopping = stopQuietly(std::move(stale), this);
            co_await std::move(stopping);
        } catch (...) {
        }
        if (!alive)
            co_return;
    }
    const platform::HubOptions options = connectionOptions();
    auto connection = std::make_unique<HubConnection>(
        _url, options, [this] { return accessToken(); }, _scheduler);
    attachHandlers(*connection);
    watch(*connection);
    HubConnection *starting = connection.get();
    // Kept while it starts so a desconectar meanwhile can stop it.
    _connection = std::move(connection);
    _handlersAttached = true;
    try {
        co_await starting->start();
    } catch (...) {
        // During the wait desconectar may have emptied the member or a later start refilled it;
        // only this attempt's own connection is cleared.
        if (alive && _connection.get() == starting) {
            _connection.reset();
            _handlersAttached = false;
        }
        throw;
    }
}

core::Task<> DictadoHubService::iniciar()
{
    const core::AliveToken::Guard alive = _alive.guard();
    co_await ensureConnected();
    // A desconectar during the start leaves no connection, even if the start itself succeeded.
    if (!alive || !_connection)
        throw DictadoStateError("Dictado desconectado.");
    const core::Json arguments = core::Json::array();
    const QString target = QStringLiteral("Iniciar");
    co_await _connection->invoke(target, arguments);
}

core::Task<> DictadoHubService::enviarAudio(QByteArray bytes)
{
    if (bytes.isEmpty())
        co_return;
    if (!_connection || !_connection->isConnected())
        throw DictadoStateError("Dictado desconectado.");
    core::Json arguments = core::Json::array();
    // Base64 turns 3 bytes into 4 characters, so a 4800-byte piece travels as 6400.
    arguments.push_back(bytes.toBase64().toStdString());
    const QString target = QStringLiteral("Audio");
    co_await _connection->invoke(target, arguments);
}

core::Task<> DictadoHubService::detener()
{
    if (!_connection || !_connection->isConnected())
        throw DictadoSinConexionError();
    const core::Json arguments = core::Json::array();
    const QString target = QStringLiteral("Detener");
    co_await _connection->invoke(target, arguments);
}

core::Task<> DictadoHubService::desconectar()
{
    _probeTimer.cancel();
    _earlyTried = false;
    // Emptied before the wait, so an early attempt that opens meanwhile finds nothing reconnecting
    // and stops itself.
    std::unique_ptr<HubConnection> connection = std::move(_connection);
    _handlersAttached = false;
    if (!connection)
        co_return;
    try {
        core::Task<> stopping = stopQuietly(std::move(connection), this);
        // Failures are only logged, so a caller cleaning up after an error can still report its
        // own.
        co_await std::move(stopping);
    } catch (const std::exception &error) {
        qCDebug(lcDictadoHub).noquote() << "DictadoHub stop failed: " + QString::fromUtf8(error.what());
    } catch (...) {
        qCDebug(lcDictadoHub) << "DictadoHub stop failed: unknown error";
    }
}
