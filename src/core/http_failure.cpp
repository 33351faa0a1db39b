#include "core/http_failure.h"

namespace core {

QString httpFailureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpFailureKind::badResponse:
        return QStringLiteral("badResponse");
    case HttpFailureKind::cancel:
        return QStringLiteral("cancel");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connectionError");
    case HttpFailureKind::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

HttpFailure::HttpFailure(HttpFailureKind kind, QString message, std::optional<HttpResponse> response,
                         QString underlyingError)
    : _kind(kind), _message(std::move(message)), _response(std::move(response)),
      _underlyingError(std::move(underlyingError))
{
    QString text = QStringLiteral("HttpFailure [") + kindName() + QStringLiteral("]");
    if (!_message.trimmed().isEmpty())
        text += QStringLiteral(": ") + _message.trimmed();
    else if (!_underlyingError.trimmed().isEmpty())
        text += QStringLiteral(": ") + _underlyingError.trimmed();
    _what = text.toStdString();
}

namespace {

// The failure of our HTTP client that `error` is, or that it carries within
// it as a nested exception (a service's own error wrapping the request's);
// none for any other error.
std::exception_ptr httpFailureWithin(const std::exception_ptr &error)
{
    if (!error)
        return nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &) {
        return error;
    } catch (const std::nested_exception &nested) {
        return httpFailureWithin(nested.nested_ptr());
    } catch (...) {
        return nullptr;
    }
}

// Whether an HTTP failure carried by the error (itself or nested within a
// service's own error) passes the test.
template <typename Test>
bool holdsHttpFailure(const std::exception_ptr &error, Test test)
{
    const std::exception_ptr http = httpFailureWithin(error);
    if (!http)
        return false;
    try {
        std::rethrow_exception(http);
    } catch (const HttpFailure &failure) {
        return test(failure);
    } catch (...) {
        return false;
    }
}

} // namespace

bool isOfflineFailure(const std::exception_ptr &error)
{
    return holdsHttpFailure(error, [](const HttpFailure &failure) {
        switch (failure.kind()) {
        case HttpFailureKind::connectionTimeout:
        case HttpFailureKind::sendTimeout:
        case HttpFailureKind::receiveTimeout:
        case HttpFailureKind::connectionError:
            return true;
        default:
            return false;
        }
    });
}

bool isGoneFailure(const std::exception_ptr &error)
{
    return holdsHttpFailure(error, [](const HttpFailure &failure) {
        return failure.response() && (failure.response()->status == 404 || failure.response()->status == 410);
    });
}

bool isUnknownOutcome(const HttpFailure &failure)
{
    const QByteArray method = failure.request().method.toUpper();
    if (method != "POST" && method != "PUT" && method != "PATCH" && method != "DELETE")
        return false;
    // Signing in or renewing the session makes nothing a person could make
    // twice: a token request that got no answer is a plain failure.
    if (failure.request().path.endsWith(QLatin1String("connect/token")))
        return false;
    switch (failure.kind()) {
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
        // Both phases begin once the request has started to go out.
        return true;
    case HttpFailureKind::connectionTimeout:
        // The wire does not always tell when a request without a body has
        // gone out (a DELETE may reach the server and still time out here):
        // a change that timed out connecting may have been received.
        return true;
    case HttpFailureKind::connectionError:
        return failure.requestWentOut();
    case HttpFailureKind::unknown:
        // A success answer that could not be read: done, but unseen.
        return failure.response() && failure.response()->status >= 200 && failure.response()->status <= 299;
    default:
        return false;
    }
}

bool isUnknownOutcome(const std::exception_ptr &error)
{
    return holdsHttpFailure(error, [](const HttpFailure &failure) { return isUnknownOutcome(failure); });
}

bool isCancelledFailure(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const HttpFailure &failure) {
        return failure.kind() == HttpFailureKind::cancel;
    } catch (...) {
        return false;
    }
}

} // namespace core
