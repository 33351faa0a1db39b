#pragma once

#include "app_export.h"
#include "core/http_request.h"
#include "core/http_response.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace core {

// How a request failed. The names reach user texts ("No se pudo completar la
// solicitud. (receiveTimeout)") and decide what counts as being offline.
enum class HttpFailureKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badResponse,
    cancel,
    connectionError,
    unknown,
};

APP_EXPORT QString httpFailureKindName(HttpFailureKind kind);

// True only for a failure of our HTTP client that never reached an answer of
// the server: a connection, send or receive time-out, or a connection error.
// Any other failure (an answer with an error status, a cancellation, a bad
// certificate) and any other error type is not one. A service's own error
// that carries such a failure within it (as a nested exception) is one too.
APP_EXPORT bool isOfflineFailure(const std::exception_ptr &error);

// True for a failure of our HTTP client (or one a service's error carries
// within it) whose answer says that what was asked for is gone from the
// server: 404 or 410. Loading it again cannot bring it back.
APP_EXPORT bool isGoneFailure(const std::exception_ptr &error);

// True for a request of our HTTP client that was cancelled: its caller let
// go of it, or the account session it was sent under ended. Nobody waits for
// its answer, so it is never shown as a failure.
APP_EXPORT bool isCancelledFailure(const std::exception_ptr &error);

class HttpFailure;

// True for a request of our HTTP client that asks the server to change
// something (POST, PUT, PATCH, DELETE) and got no answer once it had gone
// out: a time-out (the wire does not always tell when a request without a
// body has gone out, so a connect time-out counts too), a connection that
// failed after the request was on its way, or a success answer that could not
// be read. The server may have done it: its outcome is not known, and offering
// it again as if it had failed can do it twice. A request whose connection was
// refused or never found, one the server answered with an error status and a
// reading request are plain failures. A service's own error that carries such a
// failure within it (as a nested exception) is one too.
APP_EXPORT bool isUnknownOutcome(const std::exception_ptr &error);
APP_EXPORT bool isUnknownOutcome(const HttpFailure &failure);

// The failure of a request of our HTTP client: its kind, the response when the
// server answered, a message, the text of an underlying error, and the request
// as it was sent (so an interceptor can re-send it).
class APP_EXPORT HttpFailure : public std::exception
{
public:
    HttpFailure(HttpFailureKind kind, QString message = {}, std::optional<HttpResponse> response = std::nullopt,
                QString underlyingError = {});

    HttpFailureKind kind() const { return _kind; }
    QString kindName() const { return httpFailureKindName(_kind); }
    const QString &message() const { return _message; }
    const std::optional<HttpResponse> &response() const { return _response; }
    // The text form of the error beneath this failure, empty when there is none.
    const QString &underlyingError() const { return _underlyingError; }
    bool hasUnderlyingError() const { return !_underlyingError.isEmpty(); }

    const HttpRequest &request() const { return _request; }
    void setRequest(HttpRequest request) { _request = std::move(request); }

    // Whether the request had begun to go out when its connection failed (the
    // wire sets it): the server may have received it whole.
    bool requestWentOut() const { return _requestWentOut; }
    void setRequestWentOut(bool wentOut) { _requestWentOut = wentOut; }

    // "HttpFailure [<kind>]: <message>". Carries neither headers nor bodies, so it
    // is safe for the debug log.
    const char *what() const noexcept override { return _what.c_str(); }

private:
    HttpFailureKind _kind;
    QString _message;
    std::optional<HttpResponse> _response;
    QString _underlyingError;
    HttpRequest _request;
    bool _requestWentOut = false;
    std::string _what;
};

} // namespace core
