/*
 * Keeps one connection to the notes hub and turns its messages into typed events for the
 * listeners. A join records the room as wanted, then connects and asks the server for it. When the
 * connection closes or a join fails, a single loop restarts it with growing delays, while rooms
 * are wanted and the service is not paused, and asks again for every recorded room. Callers that
 * need the connection at the same time share one start. Coroutines that use members after a wait
 * check the alive token first, because the service may be destroyed meanwhile.
 */
#include "services/notes/notas_hub_service.h"

#include "core/app_lifecycle.h"

#include <QLoggingCategory>

#include <cmath>

using platform::HubConnection;
using platform::HubConnectionState;

namespace {

Q_LOGGING_CATEGORY(lcNotasHub, "halvora.notas-hub")

const QString kHubPath = QStringLiteral("/signalr-hubs/notas-clinicas");

// An argument as text: absent or null prints "null", numbers in decimal.
QString textArg(const core::Json &arguments, qsizetype index)
{
    if (!arguments.is_array() || index >= qsizetype(arguments.size()))
        return QStringLiteral("null");
    const core::Json &value = arguments[index];
    if (value.is_null())
        return QStringLiteral("null");
    if (value.is_string() || value.is_number() || value.is_boolean())
        return core::jsonScalarText(value);
    // Arrays and objects are printed as JSON rather than dropped, so an argument of an unexpected
    // shape still shows in the log.
    return QString::fromUtf8(core::dumpJson(value));
}

// An argument as int: integers stay, other numbers are truncated toward zero,
// anything else is read as integer text, and 0 when that fails.
int intArg(const core::Json &arguments, qsizetype index)
{
    if (!arguments.is_array() || index >= qsizetype(arguments.size()))
        return 0;
    const core::Json &value = arguments[index];
    if (value.is_number_integer() || value.is_number_unsigned()) {
        const qint64 number = value.get<qint64>();
        // A value outside the range of int gives 0 and is not clamped: 3000000000 is read as 0,
        // not as 2147483647.
        return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max() ? int(number) : 0;
    }
    if (value.is_number_float()) {
        // Truncating comes before the range check, so 2.9 gives 2 and -2.9 gives -2. NaN and the
        // infinities give 0, since converting them to int is undefined.
        const double number = std::trunc(value.get<double>());
        return std::isfinite(number) && number >= std::numeric_limits<int>::min()
                       && number <= std::numeric_limits<int>::max()
                   ? int(number)
                   : 0;
    }
    // Text is trimmed before it is parsed: " 3 " gives 3, while "3.5" and a null argument, which
    // prints "null", give 0.
    bool ok = false;
    const int parsed = textArg(arguments, index).trimmed().toInt(&ok);
    return ok ? parsed : 0;
}

qsizetype countOf(const core::Json &arguments)
{
    return arguments.is_array() ? qsizetype(arguments.size()) : 0;
}

bool objectAt(const core::Json &arguments, qsizetype index)
{
    // The size is tested first, so a short list, or arguments that are not an array, never reach
    // the subscript.
    return countOf(arguments) > index && arguments[index].is_object();
}

QString errorTextOf(const std::exception_ptr &error)
{
    return core::errorText(error);
}

} // namespace

// Used both for the connection's own reconnects and by _restartLoop. The loop limits its index to
// 5, the last one here, so that limit must change together with the number of entries.
const QList<qint64> &NotasHubService::restartDelaysMs()
{
    static const QList<qint64> delays{0, 2000, 5000, 10000, 15000, 30000};
    return delays;
}

// Nothing is connected yet: the first join builds and starts the connection. Without a lifecycle,
// pausing and resuming happen only when pause() and resume() are called directly.
NotasHubService::NotasHubService(QUrl apiBaseUrl, TokenSource freshAccessToken, core::Scheduler &scheduler,
                                 core::AppLifecycle *lifecycle, QObject *parent,
                                 std::shared_ptr<platform::HubNegotiateClient> negotiator)
    : QObject(parent), _url(_defaultUrl(apiBaseUrl)), _freshAccessToken(std::move(freshAccessToken)),
      _scheduler(scheduler), _negotiator(std::move(negotiator))
{
    if (lifecycle) {
        connect(lifecycle, &core::AppLifecycle::stateChanged, this, [this](core::AppLifecycleState state) {
            if (state == core::AppLifecycleState::Paused)
                pause();
            else if (state == core::AppLifecycleState::Resumed)
                core::spawn(_resumeOnce(), "NotasHubService.resume");
        });
    }
}

NotasHubService::~NotasHubService() = default;

QUrl NotasHubService::_defaultUrl(const QUrl &apiBaseUrl)
{
    QString base = apiBaseUrl.toString();
    // One trailing slash is dropped because the hub path brings its own: a base ending in "/app/"
    // gives "/app/signalr-hubs/notas-clinicas", without a double slash.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + kHubPath);
}

bool NotasHubService::isConnected() const
{
    return _connection && _connection->isConnected();
}

QString NotasHubService::_stateText() const
{
    return _connection ? platform::hubConnectionStateName(_connection->state()) : QStringLiteral("null");
}

// ---- Building the connection ----------------------------------------------------

core::Task<QString> NotasHubService::_accessToken()
{
    // Having no token source and getting no token look the same to the connection: both give an
    // empty text. The source is asked on each call, so no old token is kept here.
    if (!_freshAccessToken)
        co_return QString();
    const std::optional<QString> token = co_await _freshAccessToken();
    co_return token.value_or(QString());
}

void NotasHubService::_build()
{
    // The connection is built once and kept after it closes, so later starts reuse the same object
    // and its handlers. It is null until the first _start(), which is why isConnected() and
    // _stateText() test it.
    if (_connection)
        return;
    platform::HubOptions options;
    options.negotiateTimeoutMs = negotiateTimeoutMs;
    options.reconnectDelaysMs = restartDelaysMs();
    options.session = _sessions;
    _connection = std::make_unique<HubConnection>(
        _url, options, [this] { return _accessToken(); }, _scheduler, _negotiator);
    _wireHandlers();
}

void NotasHubService::_on(const char *target, std::function<void(const core::Json &)> handler)
{
    _connection->on(QString::fromLatin1(target), std::move(handler));
}

// Gives each hub message its handler. A handler checks the number or the shape of its arguments
// before it emits, and those that parse a record also swallow JsonTypeError, so one malformed
// message is lost without harming the next.
void NotasHubService::_wireHandlers()
{
    if (_handlersWired)
        return;
    // Wiring twice would connect the signals below twice, and one close would then run its handler
    // two times.
    _handlersWired = true;

    _on("EstadoNota", [this](const core::Json &a) {
        qCDebug(lcNotasHub).noquote() << "NotasHub event EstadoNota sesion=" + textArg(a, 0) + " estado=" + textArg(a, 1);
        // A message without a state is dropped, but an unreadable state is announced as 0: the
        // arguments ["s1", "x"] give session "s1" with state 0.
        if (countOf(a) >= 2)
            _emit(std::make_shared<NotaEstadoEvent>(textArg(a, 0), intArg(a, 1)));
    });
    _on("EtapasNota", [this](const core::Json &a) {
        // An object at index 1 also proves that index 0 exists, so the session id needs no check
        // of its own.
        if (!objectAt(a, 1))
            return;
        try {
            _emit(std::make_shared<NotaEtapasEvent>(textArg(a, 0), models::EtapasNotaDto::fromJson(a[1])));
        } catch (const core::JsonTypeError &) {
        }
    });
    _on("RazonamientoPaso", [this](const core::Json &a) {
        if (!objectAt(a, 1))
            return;
        try {
            _emit(std::make_shared<NotaRazonamientoPasoEvent>(textArg(a, 0), models::RazonamientoPasoDto::fromJson(a[1])));
        } catch (const core::JsonTypeError &) {
        }
    });
    _on("NotaParcial", [this](const core::Json &a) {
        if (countOf(a) < 2 || !a[1].is_array())
            return;
        try {
            QList<models::SeccionNotaDto> secciones;
            // Elements that are not objects are skipped, but a section that fails to parse drops
            // the whole event, even when those before it were good. An empty array is still
            // announced, with no sections.
            for (const core::Json &element : a[1]) {
                if (element.is_object())
                    secciones.append(models::SeccionNotaDto::fromJson(element));
            }
            _emit(std::make_shared<NotaParcialEvent>(textArg(a, 0), std::move(secciones)));
        } catch (const core::JsonTypeError &) {
        }
    });
    _on("CorreccionesListas", [this](const core::Json &a) {
        qCDebug(lcNotasHub).noquote() << "NotasHub event CorreccionesListas sesion=" + textArg(a, 0)
                                             + " aplicadas=" + textArg(a, 1) + " sugeridas=" + textArg(a, 2);
        // Logged above but not emitted when a count is missing: ["s1", 4] prints "null" for the
        // third argument and stops here.
        if (countOf(a) >= 3)
            _emit(std::make_shared<NotaCorreccionesEvent>(textArg(a, 0), intArg(a, 1), intArg(a, 2)));
    });
    _on("NotaLista", [this](const core::Json &a) {
        qCDebug(lcNotasHub).noquote() << "NotasHub event NotaLista sesion=" + textArg(a, 0);
        if (!objectAt(a, 1))
            return;
        // A note that cannot be read is dropped without an event. For a session watched by
        // NotaGeneracionWatcherService, polling can still find it finished.
        try {
            _emit(std::make_shared<NotaListaEvent>(textArg(a, 0), models::NotaClinicaDto::fromJson(a[1])));
        } catch (const core::JsonTypeError &) {
        }
    });
    _on("NotaError", [this](const core::Json &a) {
        qCDebug(lcNotasHub).noquote() << "NotasHub event NotaError sesion=" + textArg(a, 0) + " mensaje=" + textArg(a, 1);
        if (countOf(a) >= 2)
            _emit(std::make_shared<NotaErrorEvent>(textArg(a, 0), textArg(a, 1)));
    });
    _on("RespuestaEstado", [this](const core::Json &a) {
        if (countOf(a) >= 2)
            _emit(std::make_shared<ConsultaEstadoEvent>(textArg(a, 0), textArg(a, 1)));
    });
    _on("RespuestaParcial", [this](const core::Json &a) {
        if (countOf(a) >= 2)
            _emit(std::make_shared<ConsultaParcialEvent>(textArg(a, 0), textArg(a, 1)));
    });
    _on("RespuestaLista", [this](const core::Json &a) {
        // The record is the first argument here, with no id before it.
        if (!objectAt(a, 0))
            return;
        try {
            _emit(std::make_shared<ConsultaListaEvent>(models::MensajeConsultaDto::fromJson(a[0])));
        } catch (const core::JsonTypeError &) {
        }
    });
    _on("RespuestaError", [this](const core::Json &a) {
        if (countOf(a) >= 2)
            _emit(std::make_shared<ConsultaErrorEvent>(textArg(a, 0), textArg(a, 1)));
    });
    _on("ConsultaTitulo", [this](const core::Json &a) {
        if (countOf(a) >= 2)
            _emit(std::make_shared<ConsultaTituloEvent>(textArg(a, 0), textArg(a, 1)));
    });

    // A closed connection is started again by the restart loop, or by a join or resume that comes
    // sooner.
    connect(_connection.get(), &HubConnection::closed, this, [this](const QString &error) {
        qCDebug(lcNotasHub).noquote() << "NotasHub closed error=" + (error.isEmpty() ? QStringLiteral("null") : error);
        _publish(false);
        _scheduleRestart();
    });
    // Only the loss is reported: the connection retries by itself with the delays given in
    // _build(), so no restart loop is started beside it.
    connect(_connection.get(), &HubConnection::reconnecting, this, [this](const QString &error) {
        qCDebug(lcNotasHub).noquote() << "NotasHub reconnecting error=" + (error.isEmpty() ? QStringLiteral("null") : error);
        _publish(false);
    });
    connect(_connection.get(), &HubConnection::reconnected, this, [this](const QString &connectionId) {
        core::spawn(_onReconnected(connectionId), "NotasHubService.reconnected");
    });
}

core::Task<> NotasHubService::_onReconnected(QString connectionId)
{
    const auto alive = _alive.guard();
    qCDebug(lcNotasHub).noquote() << "NotasHub reconnected connectionId=" + connectionId;
    // SignalR does not carry group membership over to the new connection, so the rooms are asked
    // for again before the connection is announced as up.
    co_await _rejoinAll();
    if (!alive)
        co_return;
    // The next loss starts again from the 0 ms delay.
    _restartAttempt = 0;
    _publish(true);
}

// ---- Connecting --------------------------------------------------------------------

core::Task<> NotasHubService::_ensure()
{
    if (isConnected())
        co_return;
    if (_starting) {
        // Concurrent joins share one start and its outcome.
        const core::SharedTask<void> running = *_starting;
        // The local copy keeps the shared task usable when the caller that started it clears
        // _starting. A failed start is thrown to this caller too.
        co_await running.result();
        co_return;
    }
    const auto alive = _alive.guard();
    // Ties the reset below to this start: _starting is cleared only if no later start has taken
    // its place.
    const quint64 generation = ++_startingGeneration;
    _starting.emplace(_start());
    const core::SharedTask<void> mine = *_starting;
    std::exception_ptr failure;
    try {
        co_await mine.result();
    } catch (...) {
        // Held until _starting is cleared. A failed start left there would be handed to every
        // later caller, and none could try again.
        failure = std::current_exception();
    }
    if (alive && generation == _startingGeneration)
        _starting.reset();
    if (failure)
        std::rethrow_exception(failure);
}

core::Task<> NotasHubService::_start()
{
    const auto alive = _alive.guard();
    _build();
    if (isConnected())
        co_return;
    const HubConnectionState state = _connection->state();
    if (state == HubConnectionState::Connecting || state == HubConnectionState::Reconnecting) {
        // A single wait, not a loop, gives an attempt already under way time to finish; if it
        // succeeds there is nothing left to start.
        co_await _scheduler.sleep(connectingWaitMs);
        if (!alive)
            co_return;
        if (isConnected())
            co_return;
    }
    // The hub client starts only a disconnected connection: one still
    // connecting or reconnecting fails here, and the caller counts that as a
    // failed attempt.
    qCDebug(lcNotasHub).noquote() << "NotasHub connecting url=" + _url.toString();
    co_await _connection->start();
    if (!alive)
        co_return;
    qCDebug(lcNotasHub).noquote() << "NotasHub connected state=" + _stateText();
    // Announced before any room is joined, as joining is left to the callers of _ensure().
    _publish(true);
}

// ---- Rooms ----------------------------------------------------------------------------

core::Task<bool> NotasHubService::join(QString sesionId, QString owner)
{
    const auto alive = _alive.guard();
    // Wanted first, whatever follows: a room wanted while offline is joined later.
    if (!_roomOwners.contains(sesionId))
        _roomOrder.append(sesionId);
    // Owners are kept by name, not counted: one that joins twice is listed once, and a single
    // leave releases it.
    QStringList &owners = _roomOwners[sesionId];
    if (!owners.contains(owner))
        owners.append(owner);

    std::exception_ptr failure;
    try {
        co_await _ensure();
        if (!alive)
            co_return false;
        const core::Json arguments = core::Json::array({sesionId.toStdString()});
        // The server is asked on every call, even when another owner already holds the room.
        co_await _connection->invoke(QStringLiteral("UnirseSesion"), arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    // The room stays in the tables after a failure, so false means only that it is not joined now;
    // a later restart or reconnect asks for it again.
    if (failure) {
        qCDebug(lcNotasHub).noquote() << "NotasHub join failed sesion=" + sesionId + " error=" + errorTextOf(failure);
        _publish(false);
        _scheduleRestart();
        co_return false;
    }
    qCDebug(lcNotasHub).noquote() << "NotasHub join ok sesion=" + sesionId + " state=" + _stateText();
    _publish(true);
    co_return true;
}

core::Task<> NotasHubService::leave(QString sesionId, QString owner)
{
    const auto it = _roomOwners.find(sesionId);
    if (it != _roomOwners.end()) {
        it->removeAll(owner);
        // Somebody else still needs the room: with "watcher" and another owner listed, the leave
        // of "watcher" ends here and the server is not told.
        if (!it->isEmpty())
            co_return;
    }
    // Forgotten before any wait, so a restart that begins meanwhile does not ask for the room
    // again. A session that was never joined also gets here, and the server is told if connected.
    _roomOwners.remove(sesionId);
    _roomOrder.removeAll(sesionId);
    if (!isConnected()) {
        qCDebug(lcNotasHub).noquote() << "NotasHub leave skipped sesion=" + sesionId + " state=" + _stateText();
        co_return;
    }
    std::exception_ptr failure;
    try {
        const core::Json arguments = core::Json::array({sesionId.toStdString()});
        co_await _connection->invoke(QStringLiteral("SalirSesion"), arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        qCDebug(lcNotasHub).noquote() << "NotasHub leave failed sesion=" + sesionId + " error=" + errorTextOf(failure);
    else
        qCDebug(lcNotasHub).noquote() << "NotasHub leave ok sesion=" + sesionId;
}

core::Task<bool> NotasHubService::joinConsulta(QString pacienteId)
{
    const auto alive = _alive.guard();
    // Patients have no owners, unlike sessions: one entry stands for everybody who joined, and the
    // first leaveConsulta() removes it.
    if (!_consultas.contains(pacienteId))
        _consultas.append(pacienteId);
    std::exception_ptr failure;
    try {
        co_await _ensure();
        if (!alive)
            co_return false;
        const core::Json arguments = core::Json::array({pacienteId.toStdString()});
        co_await _connection->invoke(QStringLiteral("UnirseConsulta"), arguments);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    if (failure) {
        qCDebug(lcNotasHub).noquote()
            << "NotasHub join consulta failed paciente=" + pacienteId + " error=" + errorTextOf(failure);
        _publish(false);
        _scheduleRestart();
        co_return false;
    }
    _publish(true);
    co_return true;
}

core::Task<> NotasHubService::leaveConsulta(QString pacienteId)
{
    _consultas.removeAll(pacienteId);
    if (!isConnected())
        co_return;
    // The caller is not told of a failure, which is only logged. No member is used after the wait,
    // so no alive guard is needed.
    try {
        const core::Json arguments = core::Json::array({pacienteId.toStdString()});
        co_await _connection->invoke(QStringLiteral("SalirConsulta"), arguments);
    } catch (...) {
        qCDebug(lcNotasHub).noquote() << "NotasHub leave consulta failed error=" + errorTextOf(std::current_exception());
    }
}

core::Task<> NotasHubService::_rejoinAll()
{
    if (!isConnected())
        co_return;
    const auto alive = _alive.guard();
    // Copies: joins and leaves may change the tables while this runs.
    const QStringList sesiones = _roomOrder;
    const QStringList consultas = _consultas;
    // Sessions go in the order they were first wanted, then the patients, one call at a time. A
    // failure is logged and the loop goes on, so one refused room does not hold back the others,
    // and the caller sees no error.
    for (const QString &sesionId : sesiones) {
        std::exception_ptr failure;
        try {
            const core::Json arguments = core::Json::array({sesionId.toStdString()});
            co_await _connection->invoke(QStringLiteral("UnirseSesion"), arguments);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
        if (failure)
            qCDebug(lcNotasHub).noquote() << "NotasHub join failed sesion=" + sesionId + " error=" + errorTextOf(failure);
        else
            qCDebug(lcNotasHub).noquote() << "NotasHub join ok sesion=" + sesionId + " state=" + _stateText();
    }
    for (const QString &pacienteId : consultas) {
        std::exception_ptr failure;
        try {
            const core::Json arguments = core::Json::array({pacienteId.toStdString()});
            co_await _connection->invoke(QStringLiteral("UnirseConsulta"), arguments);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!alive)
            co_return;
        if (failure) {
            qCDebug(lcNotasHub).noquote()
                << "NotasHub join consulta failed paciente=" + pacienteId + " error=" + errorTextOf(failure);
        }
    }
}

// ---- Restarting ------------------------------------------------------------------------

void NotasHubService::_scheduleRestart()
{
    // One loop serves everybody: closes and failed joins that come while it sleeps find
    // _restarting set and return.
    if (_paused || !_hasRooms() || _restarting)
        return;
    if (isConnected())
        return;
    // Set before the loop is spawned, so a call made while it begins already finds it running.
    _restarting = true;
    core::spawn(_restartLoop(), "NotasHubService.restartLoop");
}

core::Task<> NotasHubService::_restartLoop()
{
    const auto alive = _alive.guard();
    try {
        while (!_paused && _hasRooms()) {
            if (isConnected())
                break;
            // Attempts 0 to 5 wait 0, 2000, 5000, 10000, 15000 and 30000 ms. The counter stops at
            // 5, so further failures keep waiting 30000 ms.
            const qint64 delay = restartDelaysMs().at(qBound(0, _restartAttempt, 5));
            co_await _scheduler.sleep(delay);
            if (!alive)
                co_return;
            // Asked again because the sleep may have lasted 30 s: meanwhile the service may have
            // been paused, the last room left, or a join may have connected.
            if (_paused || !_hasRooms())
                break;
            if (isConnected())
                break;
            const bool restarted = co_await _restartNow();
            if (!alive)
                co_return;
            if (restarted) {
                _restartAttempt = 0;
                break;
            }
            if (_restartAttempt < 5)
                ++_restartAttempt;
        }
    } catch (...) {
        if (!alive)
            co_return;
        qCDebug(lcNotasHub).noquote() << "NotasHub restart failed error=" + errorTextOf(std::current_exception());
    }
    // Every way out passes here except the destruction of the service. Left true, the flag would
    // keep _scheduleRestart() from ever starting another loop.
    _restarting = false;
}

core::Task<bool> NotasHubService::_restartNow()
{
    const auto alive = _alive.guard();
    std::exception_ptr failure;
    try {
        co_await _ensure();
        if (!alive)
            co_return false;
        co_await _rejoinAll();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return false;
    if (failure) {
        qCDebug(lcNotasHub).noquote() << "NotasHub restart failed error=" + errorTextOf(failure);
        _publish(false);
        co_return false;
    }
    // _rejoinAll() raises nothing when a room fails, so a connection lost while rejoining shows
    // only in this check; false makes the loop try again.
    const bool connected = isConnected();
    _publish(connected);
    co_return connected;
}

// ---- Lifecycle --------------------------------------------------------------------------

void NotasHubService::pause()
{
    // Closes nothing: an open connection stays up, and only restarts are held back. A sleeping
    // loop sees the flag when it wakes, and ends.
    _paused = true;
}

core::Task<> NotasHubService::resume()
{
    const auto alive = _alive.guard();
    _paused = false;
    if (!_hasRooms())
        co_return;
    // The rooms are asked for again even when the connection seems to have lasted through the
    // pause.
    if (isConnected()) {
        co_await _rejoinAll();
        if (!alive)
            co_return;
        _publish(true);
        co_return;
    }
    // Connects at once instead of waiting out a delay. A loop still asleep from before finds the
    // connection up when it wakes, and ends.
    _restartAttempt = 0;
    co_await _restartNow();
}

core::Task<> NotasHubService::_resumeOnce()
{
    // The application reports "resumed" on every return of focus; one resume
    // at a time is enough.
    if (_resuming)
        co_return;
    const auto alive = _alive.guard();
    // Limits only the resumes that come from the lifecycle signal; a direct call to resume() does
    // not look at this flag.
    _resuming = true;
    co_await resume();
    if (alive)
        _resuming = false;
}

#include "moc_notas_hub_service.cpp"
