/*
 * Signs in with Google through the browser, using the authorization code flow with PKCE, and
 * yields an ID token and an access token. signIn starts a loopback listener, opens an address
 * carrying a fresh state and the hash of a random verifier, and waits in _waitForCallback. There
 * one shared promise is settled by the listener's handler or by a timer. The code received goes to
 * _exchangeCode with the same redirect address and verifier. Denied access comes back as an empty
 * optional, while the other failures raised here are AuthFlowError exceptions.
 */
#include "services/session/windows_google_auth_service.h"

#include "config/app_settings.h"
#include "core/http_client.h"
#include "core/owner_gone.h"
#include "core/promise.h"
#include "platform/loopback_listener.h"
#include "platform/secure_random.h"
#include "services/session/auth_service.h"

#include <QByteArray>

namespace {

// Escapes everything but unreserved characters, so a value cannot break the query apart: the scope
// "openid email profile" becomes "openid%20email%20profile".
QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A body that is no object, a missing key, a value of another type and an empty string all give
// the same empty result, so signIn needs a single test per token. The type is tested before the
// value is read as a string.
std::optional<QString> nonEmptyText(const core::Json &body, const char *key)
{
    if (!body.is_object())
        return std::nullopt;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string())
        return std::nullopt;
    const QString value = QString::fromStdString(it->get<std::string>());
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

} // namespace

WindowsGoogleAuthService::WindowsGoogleAuthService(Dependencies dependencies) : _deps(std::move(dependencies)) {}

QString WindowsGoogleAuthService::_randomUrlSafe(int byteCount)
{
    return _deps.random->urlSafe(byteCount);
}

// Must agree with the S256 method named in the authorization address: the SHA-256 of the verifier
// is 32 bytes, which base64url without padding writes as 43 characters.
QString WindowsGoogleAuthService::codeChallengeOf(const QString &verifier)
{
    return platform::base64UrlNoPadding(platform::sha256(verifier));
}

QUrl WindowsGoogleAuthService::authorizationUrl(const QString &endpoint, const QString &clientId,
                                                const QString &redirectUri, const QString &codeChallenge,
                                                const QString &state)
{
    const QList<QPair<QString, QString>> query{
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("response_type"), QStringLiteral("code")},
        {QStringLiteral("scope"), QStringLiteral("openid email profile")},
        {QStringLiteral("code_challenge"), codeChallenge},
        {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
        {QStringLiteral("state"), state},
        {QStringLiteral("access_type"), QStringLiteral("online")},
        {QStringLiteral("prompt"), QStringLiteral("select_account")},
    };
    // A query or fragment in the configured endpoint is dropped, so the first parameter can follow
    // a question mark and the rest an ampersand.
    QByteArray text = QUrl(endpoint).toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment);
    char separator = '?';
    for (const auto &[key, value] : query) {
        text += separator + encoded(key) + '=' + encoded(value);
        separator = '&';
    }
    // The text is already percent-encoded and is parsed as such; building the address from plain
    // text could change the escapes made above.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QByteArray WindowsGoogleAuthService::_completionPage(bool isError, const QString &errorText)
{
    const QString heading = isError ? QStringLiteral("Inicio cancelado") : QStringLiteral("Listo");
    QString paragraph;
    if (!isError)
        paragraph = QStringLiteral("Ya podés volver a Halvora. Esta ventana se puede cerrar.");
    else if (!errorText.isEmpty())
        paragraph = errorText;
    else
        paragraph = QStringLiteral("Podés cerrar esta ventana y volver a Halvora.");
    // The error text comes from the request, so it is escaped before it enters the page. Both
    // texts are filled in by one call, which leaves a "%1" or "%2" inside the error text as it is.
    const QString page =
        QStringLiteral("<!doctype html><html lang=\"es\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>Halvora · %1</title>"
                       "<style>body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
                       "font-family:system-ui,-apple-system,'Segoe UI',sans-serif;background:#F6F7F5;color:#0E1513}"
                       "main{max-width:420px;padding:32px;text-align:center}h1{font-size:28px;margin:0 0 12px}"
                       "p{font-size:16px;line-height:24px;color:#4B5A53;margin:0}</style></head>"
                       "<body><main><h1>%1</h1><p>%2</p></main></body></html>")
            .arg(htmlEscaped(heading), htmlEscaped(paragraph));
    return page.toUtf8();
}

// The listener is borrowed: it must outlive this wait, which signIn ensures by keeping it in its
// own frame.
core::Task<std::optional<QString>> WindowsGoogleAuthService::_waitForCallback(platform::LoopbackListener *listener,
                                                                              QString expectedState)
{
    const core::Promise<std::optional<QString>> decided;
    listener->setHandler([listener, expectedState, decided](const platform::LoopbackListener::Request &request) {
        // Captures are const in this handler, so it settles a copy of the promise; copies share
        // one outcome, and the wait below sees it. A rejected request returns without closing the
        // listener, so a stray one does not end the flow.
        core::Promise<std::optional<QString>> outcome = decided;
        // The state is checked before anything else: a request without this
        // flow's state decides nothing.
        if (outcome.isSettled() || !request.has(QStringLiteral("state")) ||
            request.value(QStringLiteral("state")) != expectedState) {
            return platform::LoopbackListener::Reply{400, "text/plain; charset=utf-8", "Solicitud inválida."};
        }
        const bool hasError = request.has(QStringLiteral("error"));
        const QString error = request.value(QStringLiteral("error"));
        const QString description = request.value(QStringLiteral("error_description"));
        // Google's description is preferred and the bare error code is the fallback; the same text
        // goes to the browser page and into the exception.
        const QString errorText = !description.isEmpty() ? description : error;
        platform::LoopbackListener::Reply reply{200, "text/html; charset=utf-8", _completionPage(hasError, errorText)};
        if (hasError) {
            // Only the person's refusal is a normal, empty outcome. Another error, such as
            // "invalid_scope", fails the promise and is thrown from the wait.
            if (error == QStringLiteral("access_denied"))
                outcome.resolve(std::nullopt);
            else
                outcome.fail(std::make_exception_ptr(AuthFlowError(errorText)));
        } else {
            const QString code = request.value(QStringLiteral("code"));
            if (code.isEmpty())
                outcome.fail(std::make_exception_ptr(AuthFlowError(QStringLiteral("Google no devolvió un código."))));
            else
                outcome.resolve(code);
        }
        listener->close();
        return reply;
    });
    // Without this timer, a browser window closed without answering would leave the wait below
    // pending, since no request would ever settle the promise.
    core::TimerHandle timeout = _deps.scheduler->once(kCallbackTimeoutMs, [listener, decided] {
        core::Promise<std::optional<QString>> outcome = decided;
        listener->close();
        outcome.fail(std::make_exception_ptr(AuthFlowError(QStringLiteral("Se agotó el tiempo de espera de Google."))));
    });
    const std::optional<QString> code = co_await decided.wait();
    co_return code ? std::optional<QString>(QString(*code)) : std::nullopt;
}

core::Task<core::Json> WindowsGoogleAuthService::_exchangeCode(QString clientId, QString secret, QString code,
                                                               QString redirectUri, QString verifier)
{
    const QUrl endpoint(AppSettings::current().googleTokenEndpoint.trimmed());
    core::HttpClient::Options options;
    // The endpoint is split in two: scheme, host and port form the base, and its path is given to
    // the post below. A path of "/token" thus gives a base ending in "/" and a post to "/token".
    options.baseUrl = QUrl(endpoint.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) +
                           QStringLiteral("/"));
    options.timeouts = core::HttpTimeouts{kConnectTimeoutMs, 0, kReceiveTimeoutMs};
    core::HttpClient client(options, *_deps.transport, *_deps.clock);

    // The redirect address has to equal the one sent in the authorization request, and Google
    // hashes the verifier to compare it with the challenge; a mismatch in either makes it refuse
    // the code.
    core::HttpParams form{
        {QStringLiteral("code"), code},
        {QStringLiteral("client_id"), clientId},
        {QStringLiteral("redirect_uri"), redirectUri},
        {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
        {QStringLiteral("code_verifier"), verifier},
    };
    // The secret is optional: when it is blank the field is left out rather than sent empty.
    if (!secret.isEmpty())
        form.append({QStringLiteral("client_secret"), secret});
    core::HttpRequestBody body = core::HttpForm{std::move(form)};
    const core::HttpResponse reply = co_await client.post(endpoint.path(), std::move(body));
    if (!reply.hasBody())
        throw AuthFlowError(QStringLiteral("Respuesta de token de Google inválida."));
    co_return reply.body->toJson();
}

core::Task<std::optional<WindowsGoogleTokens>> WindowsGoogleAuthService::signIn()
{
    const AppSettings &settings = AppSettings::current();
    const QString clientId = settings.googleWindowsClientId.trimmed();
    const QString secret = settings.googleWindowsClientSecret.trimmed();
    if (clientId.isEmpty())
        throw AuthFlowError(QStringLiteral("Falta GOOGLE_WINDOWS_CLIENT_ID. Creá un cliente OAuth \"Aplicación de "
                                           "escritorio\" en Google Cloud Console."));

    // Closed (dropping open connections) however the flow ends.
    platform::LoopbackListener listener(*_deps.scheduler);
    if (!listener.listen())
        throw AuthFlowError(QStringLiteral("No se pudo preparar el regreso desde Google."));
    // The port is known only once the listener is listening, so the address is built after that
    // and reused unchanged for the exchange.
    const QString redirectUri = QStringLiteral("http://127.0.0.1:") + QString::number(listener.port()) +
                                QStringLiteral("/");
    // Both values are new for each attempt. The state travels through the browser and must come
    // back in the callback; the verifier stays here until the exchange, and the browser carries
    // only its hash.
    const QString state = _randomUrlSafe(12);
    const QString verifier = _randomUrlSafe(32);
    const QUrl url = authorizationUrl(settings.googleAuthorizationEndpoint.trimmed(), clientId, redirectUri,
                                      codeChallengeOf(verifier), state);

    if (!_deps.openUrl || !_deps.openUrl(url))
        throw AuthFlowError(QStringLiteral("No se pudo abrir el navegador para Google."));

    // The guard is taken before the wait because the service may be destroyed during it; the check
    // after the wait has to come before _deps is used again.
    const auto alive = _alive.guard();
    const std::optional<QString> code = co_await _waitForCallback(&listener, state);
    core::ensureAlive(alive);
    // Reached for a code and for a refusal alike; a timeout or another error has already left
    // through the exception thrown by the wait.
    if (_deps.bringToFront)
        _deps.bringToFront();
    listener.close();
    if (!code)
        co_return std::nullopt;

    // Nothing after this wait reads a member of the service, only the reply and local values.
    const core::Json reply = co_await _exchangeCode(clientId, secret, *code, redirectUri, verifier);
    const std::optional<QString> idToken = nonEmptyText(reply, "id_token");
    const std::optional<QString> accessToken = nonEmptyText(reply, "access_token");
    if (!idToken || !accessToken)
        throw AuthFlowError(QStringLiteral("Google no devolvió tokens válidos."));
    co_return WindowsGoogleTokens{*idToken, *accessToken};
}
