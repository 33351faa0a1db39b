#pragma once

#include "app_export.h"
#include "core/clock.h"
#include "core/http_client.h"
#include "core/http_failure.h"
#include "core/http_transport.h"
#include "core/scheduler.h"
#include "core/session_scope.h"
#include "models/shared/paged_result_dto.h"

#include <QString>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>

// The one HTTP frame between the application and its back-end: `client`, on
// which every API service issues its requests (the session adds its bearer
// handling to it), and `tokenClient`, a bare client for the token endpoint and
// the Apple hand-off that must never carry or trigger the session's handling.
// Both share one network manager, the fixed headers, the timestamp normaliser
// and the rate-limit retry.
class APP_EXPORT ApiService
{
public:
    static constexpr qint64 rateLimitRetryBase = 1100;
    static constexpr qint64 rateLimitRetryStep = 400;
    static constexpr int rateLimitJitterRange = 350;
    static constexpr int rateLimitMaxRetries = 3;
    static constexpr qint64 connectTimeoutMs = 20'000;
    static constexpr qint64 receiveTimeoutMs = 60'000;

    // Product: the API base URL setting, one network manager, the app's scheduler and clock.
    ApiService();
    // Tests: a scripted or loopback wire and virtual time.
    ApiService(QUrl baseUrl, core::Transport &transport, core::Scheduler &scheduler, const core::Clock &clock);
    ~ApiService();
    ApiService(const ApiService &) = delete;
    ApiService &operator=(const ApiService &) = delete;

    core::HttpClient &client() { return *_client; }
    core::HttpClient &tokenClient() { return *_tokenClient; }
    core::Scheduler &scheduler() { return _scheduler; }
    // The wire under both clients, for the few requests that must skip their
    // interceptors (hub negotiation).
    core::Transport &transport() { return _transport; }
    // The account session every request of both clients belongs to (and the
    // hubs, which connect for it): the session ends it and begins the next,
    // so nothing sent for one account is ever handed to another.
    core::SessionScope &sessionScope() { return _sessionScope; }
    const core::Clock &clock() const { return _clock; }

    // The user text for a failed request (dialogs titled "No se pudo completar",
    // snackbars beginning "No se pudo"): the server's own message when it gave
    // one; otherwise a Spanish sentence saying what happened and what to do
    // (`plainMessageFor`), while the kind, the status and the transport's own
    // words go to the log.
    static QString messageFrom(const core::HttpFailure &failure);
    // The same for any error: an HTTP failure by the rules above, an answer
    // whose record could not be read as the unreadable answer it is, anything
    // else by its own text.
    static QString messageFrom(const std::exception_ptr &error);
    // What happened and what to do, by the failure's kind and status, never
    // the server's words.
    static QString plainMessageFor(const core::HttpFailure &failure);
    // An answer that came but could not be read.
    static QString unexpectedAnswerText();
    // The server's own words about a refused request (its error envelope or
    // token error), when it gave any: what an editor shows in place of its
    // own "No se pudo guardar …".
    static std::optional<QString> serverMessageFrom(const core::HttpFailure &failure);
    static std::optional<QString> serverMessageFrom(const std::exception_ptr &error);
    // An answer in the 500s: the server (or a gateway before it) failed.
    static bool isServerFailure(const core::HttpFailure &failure);
    // A request that got no answer at all: the connection failed, closed or
    // took too long. Its user text says to check the connection.
    static bool isConnectionFailure(const core::HttpFailure &failure);
    // A change sent that got no answer (see core::isUnknownOutcome): it may
    // have been done. Its user text says that it is not known; a page that
    // offers the change again looks on the server first.
    static bool isUnknownOutcome(const std::exception_ptr &error) { return core::isUnknownOutcome(error); }
    static bool isUnknownOutcome(const core::HttpFailure &failure) { return core::isUnknownOutcome(failure); }
    // "… y no sabemos si se hizo el cambio. …", by what became of the request.
    static QString unknownOutcomeText(const core::HttpFailure &failure);
    // Why it is not known, for a page's own sentence: "el servidor no
    // respondió a tiempo", "se cortó la conexión antes de la respuesta", …
    static QString unknownOutcomeCause(const std::exception_ptr &error);
    // A page's words for a change that did not come back done. Refused, or
    // never sent: the page's own `failed`. Sent with no answer, it may have
    // been done: "No sabemos si `notKnownWhether`: <why>. `next`", where
    // `next` says what stays and how to send it again.
    static QString changeFailureText(const std::exception_ptr &error, const QString &failed,
                                     const QString &notKnownWhether, const QString &next);
    // The same, as the view models' error formatter (installed by the product constructor).
    static QString userText(const std::exception_ptr &error) { return messageFrom(error); }

    // One page of a list asked for with "MaxResultCount" `asked`: at most
    // that many items are read; a larger answer is logged with the count left
    // unread.
    template <class T>
    static models::PagedResultDto<T> pageAtMost(const core::JsonReader &body, int asked, const QString &path)
    {
        qsizetype unread = 0;
        models::PagedResultDto<T> page = models::PagedResultDto<T>::fromJsonAtMost(body, asked, &unread);
        if (unread > 0)
            logOversizedPage(path, asked, unread);
        return page;
    }
    static void logOversizedPage(const QString &path, int asked, qsizetype unread);

    // 429, or a 302 whose location carries "httpStatusCode=429".
    static bool _isUserRateLimited(const core::HttpFailure &failure);
    // j of the retry wait: the same for every request to one path, 0 to 349.
    static int rateLimitJitter(const QString &uriPath);
    // The wait before rate-limit re-send number n + 1 (n re-sends done so far).
    static qint64 rateLimitDelayMs(int retriesSoFar, const QString &uriPath);

private:
    void build(const QUrl &baseUrl);
    static void logHiddenDetail(const core::HttpFailure &failure);
    void _attachUtcTimestampNormalizer(core::HttpClient &client);
    void _attachRateLimitRetry(core::HttpClient &client);

    std::unique_ptr<core::Transport> _ownedTransport;
    core::Transport &_transport;
    core::Scheduler &_scheduler;
    const core::Clock &_clock;
    core::SessionScope _sessionScope;
    std::unique_ptr<core::HttpClient> _client;
    std::unique_ptr<core::HttpClient> _tokenClient;
};
