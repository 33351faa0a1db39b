/*
 * Sets up two HTTP clients over one transport and turns failed requests into Spanish text for the
 * user. build() gives both clients the same headers, time limits, session scope and two
 * interceptors: one rewrites timestamps in JSON text, the other re-sends rate-limited requests
 * after a wait. What still fails reaches the static functions, which use no client state:
 * messageFrom prefers the server's own words and otherwise logs the technical detail and picks a
 * sentence by failure kind and status. Changes whose outcome is unknown are told apart before
 * everything else in that choice.
 */
#include "services/session/api_service.h"

#include "config/app_settings.h"
#include "core/app_time.h"
#include "core/base_view_model.h"
#include "core/format_error.h"
#include "core/json.h"
#include "core/owner_gone.h"
#include "core/stable_hash.h"
#include "platform/network_transport.h"
#include "time/clinic_time.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcApiService, "halvora.api")


namespace {

using core::HttpErrorStep;
using core::HttpFailure;
using core::HttpFailureKind;
using core::HttpRequest;
using core::HttpResponse;
using core::HttpResponseStep;
using core::Json;

// The re-send count travels on the request itself, so it survives the pass through the client's
// send; the count logic needs a request without this entry to read as 0.
const QString kRetryCountExtra = QStringLiteral("rateRetries");

// Successful bodies reach the API services with every zone-less date-time read
// as UTC; failed bodies are left as the server wrote them. Parsed documents
// are immutable, so the change is made to the text, before it is parsed.
class UtcTimestampNormalizer final : public core::HttpInterceptor
{
public:
    void rewriteJsonBody(QByteArray &text) override { text = ClinicTime::normalizeJsonTimestampsInText(text); }
};

// A user who hits the service's rate limit waits a little and the request goes
// out again, at most three times; the jitter spreads requests to different
// paths while keeping one path's waits predictable.
class RateLimitRetry final : public core::HttpInterceptor
{
public:
    RateLimitRetry(core::HttpClient &client, core::Scheduler &scheduler) : _client(client), _scheduler(scheduler) {}

    // Each re-send goes through the client's send, and its failure meets this handler again with
    // the count one higher. A request refused every time thus waits three times, for 1100, 1500
    // and 1900 ms plus its path's jitter, and then the failure passes on with the count at 3.
    core::Task<HttpErrorStep> onError(HttpFailure failure) override
    {
        const int retriesSoFar = failure.request().intExtra(kRetryCountExtra);
        if (!ApiService::_isUserRateLimited(failure) || retriesSoFar >= ApiService::rateLimitMaxRetries)
            co_return HttpErrorStep::next(std::move(failure));

        const QString uriPath = _client.urlFor(failure.request()).path(QUrl::FullyEncoded);
        const auto alive = _alive.guard();
        co_await _scheduler.sleep(ApiService::rateLimitDelayMs(retriesSoFar, uriPath));
        // Must come before _client is used again, because the client may have been destroyed
        // during the sleep.
        core::ensureAlive(alive);

        HttpRequest again = failure.request();
        again.extras.insert(kRetryCountExtra, retriesSoFar + 1);
        std::optional<HttpResponse> response;
        std::optional<HttpFailure> nextFailure;
        try {
            response.emplace(co_await _client.send(std::move(again)));
        } catch (const HttpFailure &resendFailure) {
            nextFailure.emplace(resendFailure);
        }
        if (response)
            co_return HttpErrorStep::resolve(std::move(*response));
        co_return HttpErrorStep::next(std::move(*nextFailure));
    }

private:
    core::HttpClient &_client;
    core::Scheduler &_scheduler;
    // The interceptor dies with its client; a wait that outlives both ends there.
    core::AliveToken _alive;
};

bool isNonEmptyString(const core::JsonValue &value)
{
    return value.is_string() && !value.utf8().empty();
}

} // namespace

// Members are initialised in the order of their declaration: _ownedTransport is declared before
// _transport, so the reference binds to an object that already exists.
ApiService::ApiService()
    : _ownedTransport(std::make_unique<platform::NetworkTransport>(core::appScheduler())),
      _transport(*_ownedTransport),
      _scheduler(core::appScheduler()),
      _clock(core::appClock())
{
    build(QUrl(AppSettings::current().apiBaseUrl));
    // Screens show failed requests in the service's words or the frame's own text.
    core::BaseViewModel::setErrorFormatter(&ApiService::userText);
}

// _ownedTransport stays null here: the caller owns the transport, scheduler and clock and must
// keep them alive as long as this object. The view models' formatter is left as it was.
ApiService::ApiService(QUrl baseUrl, core::Transport &transport, core::Scheduler &scheduler, const core::Clock &clock)
    : _transport(transport), _scheduler(scheduler), _clock(clock)
{
    build(baseUrl);
}

// Members go in reverse order of declaration: both clients first, then the session scope they
// point to, and the owned transport last. Reordering the fields would change that.
ApiService::~ApiService() = default;

void ApiService::build(const QUrl &baseUrl)
{
    const core::HttpHeaders fixedHeaders{
        {"Accept-Language", "es"},
        {"X-Client-Platform", "mobile"},
        {"ngrok-skip-browser-warning", "true"},
    };
    const core::HttpTimeouts limits{connectTimeoutMs, 0, receiveTimeoutMs};

    _client = std::make_unique<core::HttpClient>(
        core::HttpClient::Options{baseUrl, "application/json", limits, fixedHeaders}, _transport, _clock);
    // The token client gets the same limits: a refresh that never answers would
    // otherwise hold every request that waits for it.
    _tokenClient = std::make_unique<core::HttpClient>(core::HttpClient::Options{baseUrl, {}, limits, fixedHeaders},
                                                      _transport, _clock);

    _client->setSessionScope(&_sessionScope);
    _tokenClient->setSessionScope(&_sessionScope);

    _attachUtcTimestampNormalizer(*_client);
    _attachRateLimitRetry(*_client);
    _attachUtcTimestampNormalizer(*_tokenClient);
    _attachRateLimitRetry(*_tokenClient);
}

void ApiService::_attachUtcTimestampNormalizer(core::HttpClient &client)
{
    client.addInterceptor(std::make_unique<UtcTimestampNormalizer>());
}

// The retry gets the very client it is attached to, so a request of the token client is re-sent
// through the token client and not through the main one with its session handling.
void ApiService::_attachRateLimitRetry(core::HttpClient &client)
{
    client.addInterceptor(std::make_unique<RateLimitRetry>(client, _scheduler));
}

// Decides on the answer alone, so a failure without a response is not retried here. A 302 counts
// when its location carries the text httpStatusCode=429; other redirects do not.
bool ApiService::_isUserRateLimited(const HttpFailure &failure)
{
    const auto &response = failure.response();
    if (!response)
        return false;
    if (response->status == 429)
        return true;
    return response->status == 302 && response->headers.value("location").contains("httpStatusCode=429");
}

int ApiService::rateLimitJitter(const QString &uriPath)
{
    // The remainder is taken on unsigned values, so it stays within 0 to 349 even for hashes above
    // the int range; a hash of 1000 gives 300.
    return int(core::fnv1a32(uriPath) % std::uint32_t(rateLimitJitterRange));
}

qint64 ApiService::rateLimitDelayMs(int retriesSoFar, const QString &uriPath)
{
    // With a jitter of 300, the first wait is 1100 + 0 + 300 = 1400 ms, the second 1800 and the
    // third 2200.
    return rateLimitRetryBase + rateLimitRetryStep * retriesSoFar + rateLimitJitter(uriPath);
}

// Looks in order at error.message, error.details, error_description and an error that is itself a
// string. Details are read only when message is null; with an empty message the search moves on to
// error_description. For {"error":"invalid_grant","error_description":"Clave vencida"} the answer
// is "Clave vencida".
std::optional<QString> ApiService::serverMessageFrom(const HttpFailure &failure)
{
    const core::JsonValue body =
        failure.response() && failure.response()->body ? failure.response()->body->root() : core::JsonValue();
    if (!body.is_object())
        return std::nullopt;
    const core::JsonValue err = body.member("error");
    if (err.is_object()) {
        const core::JsonValue message = err.member("message");
        const core::JsonValue text = !message.is_null() ? message : err.member("details");
        if (isNonEmptyString(text))
            return text.text();
    }
    const core::JsonValue description = body.member("error_description");
    if (isNonEmptyString(description))
        return description.text();
    if (isNonEmptyString(err))
        return err.text();
    return std::nullopt;
}

std::optional<QString> ApiService::serverMessageFrom(const std::exception_ptr &error)
{
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        return serverMessageFrom(failure);
    } catch (...) {
        return std::nullopt;
    }
}

QString ApiService::messageFrom(const HttpFailure &failure)
{
    if (const std::optional<QString> own = serverMessageFrom(failure))
        return *own;
    // The kind, the status and the transport's English help whoever reads the
    // log; the therapist reads what happened and what to do about it.
    logHiddenDetail(failure);
    return plainMessageFor(failure);
}

// The order of the tests decides the text. Unknown outcome comes first, since a change that got no
// answer in time is also a connection failure and would otherwise be told as one; server failures
// come next, which leaves the rest to the status switch.
QString ApiService::plainMessageFor(const HttpFailure &failure)
{
    // A change that may have been done is never told as one that failed.
    if (isUnknownOutcome(failure))
        return unknownOutcomeText(failure);
    // A timeout while connecting counts as not reaching the server; only send and receive timeouts
    // are called slow.
    if (isConnectionFailure(failure)) {
        const bool slow = failure.kind() == HttpFailureKind::sendTimeout
                          || failure.kind() == HttpFailureKind::receiveTimeout;
        return slow ? QStringLiteral("El servidor no respondió a tiempo. Revisá tu conexión e intentá de nuevo.")
                    : QStringLiteral("No se pudo conectar con el servidor. Revisá tu conexión e intentá de nuevo.");
    }
    // A server that failed without a word of its own (a gateway's page, an
    // empty 503) is no fault of the therapist's connection or request.
    if (isServerFailure(failure))
        return QStringLiteral("El servidor tuvo un problema y no pudo completar la solicitud. Intentá de nuevo en unos minutos.");

    const std::optional<core::HttpResponse> &response = failure.response();
    switch (failure.kind()) {
    case HttpFailureKind::badResponse:
        // A missing response is read as status 0, which matches no case and ends at
        // unexpectedAnswerText, as does a status below 400.
        switch (response ? response->status : 0) {
        case 401:
            return QStringLiteral("El servidor no reconoció tu sesión. Cerrá sesión, volvé a ingresar e intentá de nuevo.");
        case 403:
            return QStringLiteral("Tu cuenta no tiene permiso para hacer esto. Si te parece un error, cerrá sesión y volvé a ingresar.");
        case 404:
        case 410:
            return QStringLiteral("Lo que buscabas ya no está en el servidor: puede que se haya borrado. Actualizá para ver lo que hay ahora.");
        case 409:
        case 412:
            return QStringLiteral("Esto cambió en el servidor mientras lo tenías abierto. Actualizá e intentá de nuevo.");
        case 413:
            return QStringLiteral("Lo que enviaste es demasiado grande para el servidor. Probá con algo más chico.");
        case 429:
            return QStringLiteral("Hubo demasiadas solicitudes seguidas. Esperá un momento e intentá de nuevo.");
        default:
            break;
        }
        if (response && response->status >= 400 && response->status <= 499)
            return QStringLiteral("El servidor no aceptó la solicitud. Revisá lo que escribiste e intentá de nuevo.");
        return unexpectedAnswerText();
    case HttpFailureKind::cancel:
        return QStringLiteral("La solicitud se interrumpió antes de terminar. Intentá de nuevo.");
    case HttpFailureKind::unknown:
        // An answer came, but it could not be read.
        if (response)
            return unexpectedAnswerText();
        return QStringLiteral("No se pudo completar la solicitud. Revisá tu conexión e intentá de nuevo.");
    default:
        return QStringLiteral("No se pudo completar la solicitud. Intentá de nuevo.");
    }
}

namespace {

// Gives a lower-case clause that fits inside a sentence; every branch returns some text, which
// unknownOutcomeText needs for its cause[0].
QString unknownOutcomeCauseOf(const HttpFailure &failure)
{
    switch (failure.kind()) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("el servidor no respondió a tiempo");
    case HttpFailureKind::connectionError:
        return QStringLiteral("se cortó la conexión antes de que el servidor respondiera");
    default:
        return QStringLiteral("no se pudo leer la respuesta del servidor");
    }
}

} // namespace

QString ApiService::unknownOutcomeText(const HttpFailure &failure)
{
    QString cause = unknownOutcomeCauseOf(failure);
    cause[0] = cause[0].toUpper();
    return cause + QStringLiteral(" y no sabemos si se hizo el cambio. Revisá si ya está antes de intentar de nuevo.");
}

// Unwraps nested exceptions one level per call until it meets an HttpFailure, so the failure may
// be wrapped without losing the cause. A null pointer, a nesting with nothing inside or a foreign
// exception gives the wording for an unreadable answer.
QString ApiService::unknownOutcomeCause(const std::exception_ptr &error)
{
    if (!error)
        return unknownOutcomeCauseOf(HttpFailure(HttpFailureKind::unknown));
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        return unknownOutcomeCauseOf(failure);
    } catch (const std::nested_exception &nested) {
        return unknownOutcomeCause(nested.nested_ptr());
    } catch (...) {
        return unknownOutcomeCauseOf(HttpFailure(HttpFailureKind::unknown));
    }
}

QString ApiService::changeFailureText(const std::exception_ptr &error, const QString &failed,
                                      const QString &notKnownWhether, const QString &next)
{
    if (!error || !isUnknownOutcome(error))
        return failed;
    // One arg call with three texts fills the places in a single pass, so a percent sign in a
    // page's words is not taken for a place. With "se guardó la nota" and a receive timeout it
    // reads "No sabemos si se guardó la nota: el servidor no respondió a tiempo.", followed by
    // `next`.
    return QStringLiteral("No sabemos si %1: %2. %3").arg(notKnownWhether, unknownOutcomeCause(error), next);
}

QString ApiService::unexpectedAnswerText()
{
    return QStringLiteral("El servidor respondió algo que no se pudo leer. Intentá de nuevo en unos minutos.");
}

void ApiService::logHiddenDetail(const HttpFailure &failure)
{
    QString status;
    if (failure.response())
        status = QStringLiteral(" %1").arg(failure.response()->status);
    const QString request = failure.request().path.isEmpty()
                                ? QString()
                                : QString::fromLatin1(failure.request().method) + QLatin1Char(' ')
                                      + failure.request().path + QStringLiteral(": ");
    qCInfo(lcApiService).noquote() << QStringLiteral("Failed request shown in plain words: ") + request
                                          + QString::fromUtf8(failure.what()) + status;
}

// asked + unread is the size of the whole answer: 50 asked and 7 unread is logged as 57 items.
void ApiService::logOversizedPage(const QString &path, int asked, qsizetype unread)
{
    qCWarning(lcApiService).noquote() << QStringLiteral("GET %1 answered %2 items to MaxResultCount %3; %4 left unread.")
                                      .arg(path)
                                      .arg(asked + unread)
                                      .arg(asked)
                                      .arg(unread);
}

bool ApiService::isServerFailure(const HttpFailure &failure)
{
    return failure.kind() == HttpFailureKind::badResponse && failure.response() && failure.response()->status >= 500
           && failure.response()->status <= 599;
}

bool ApiService::isConnectionFailure(const HttpFailure &failure)
{
    if (failure.response())
        return false;
    switch (failure.kind()) {
    case HttpFailureKind::connectionError:
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
        return true;
    default:
        return false;
    }
}

// A null pointer gives an empty text. Rethrowing is the way to get at the type behind an
// exception_ptr; the typed handlers come before the catch-all, which hands other exceptions to
// core::errorText.
QString ApiService::messageFrom(const std::exception_ptr &error)
{
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        return messageFrom(failure);
    } catch (const core::JsonTypeError &unreadable) {
        // An answer whose record could not be read: the reader's path and
        // expectation are for the log.
        qCInfo(lcApiService).noquote() << QStringLiteral("Unreadable answer shown in plain words: ")
                                              + QString::fromUtf8(unreadable.what());
        return unexpectedAnswerText();
    } catch (const core::FormatError &garbled) {
        qCInfo(lcApiService).noquote() << QStringLiteral("Unreadable answer shown in plain words: ")
                                              + QString::fromUtf8(garbled.what());
        return unexpectedAnswerText();
    } catch (...) {
        return core::errorText(std::current_exception());
    }
}
