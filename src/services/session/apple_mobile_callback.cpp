/*
 * Takes apart the address that ends an Apple browser sign-in and turns its values into an
 * AppleWebHandoff. Query and fragment are both decoded into an ordered list of unique keys, and
 * fromParams judges that list by state, then error, then token. The sign-in asks handoffHandle
 * first; if there is a handle it redeems it and passes the merged values to fromParams, otherwise
 * it calls parse.
 */
#include "services/session/apple_mobile_callback.h"

#include <QUrl>

#include <stdexcept>

namespace {

const QString kRetryText = QStringLiteral("No se pudo completar el inicio con Apple. Volvé a intentar.");

// Throws on a malformed address, so callbackParams and parse do too; handoffHandle does its own
// check and returns nothing instead.
QUrl parsed(const QString &callbackUrl)
{
    const QUrl url(callbackUrl, QUrl::StrictMode);
    if (!url.isValid())
        throw std::invalid_argument("La dirección de regreso de Apple no es válida.");
    return url;
}

bool isCallback(const QUrl &url)
{
    return url.scheme().compare(AppleMobileCallback::scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(AppleMobileCallback::host(), Qt::CaseInsensitive) == 0;
}

AppleMobileCallback::Params queryParams(const QString &encoded)
{
    AppleMobileCallback::Params params;
    // The text must still be percent-encoded here, so that an encoded & or = inside a value does
    // not split it. Plus signs become spaces before decoding, which keeps an encoded plus: 1%2B2+3
    // gives "1+2 3". A repeated key keeps its last value, and a key without = gets an empty one.
    for (const QString &pair : encoded.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        QString key = equals < 0 ? pair : pair.left(equals);
        QString value = equals < 0 ? QString() : pair.mid(equals + 1);
        key.replace(QLatin1Char('+'), QLatin1Char(' '));
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        AppleMobileCallback::set(params, QUrl::fromPercentEncoding(key.toUtf8()),
                                 QUrl::fromPercentEncoding(value.toUtf8()));
    }
    return params;
}

} // namespace

QString AppleMobileCallback::value(const Params &params, const QString &key)
{
    for (const auto &pair : params)
        if (pair.first == key)
            return pair.second;
    // A missing key and an empty value look the same to callers, which test isEmpty.
    return QString();
}

void AppleMobileCallback::set(Params &params, const QString &key, const QString &value)
{
    for (auto &pair : params) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    params.append({key, value});
}

std::optional<QString> AppleMobileCallback::handoffHandle(const QString &callbackUrl)
{
    const QUrl url(callbackUrl, QUrl::StrictMode);
    if (!url.isValid() || !isCallback(url))
        return std::nullopt;
    const QString fromQuery = value(queryParams(url.query(QUrl::FullyEncoded)), QStringLiteral("apple_handoff"));
    if (!fromQuery.isEmpty())
        return fromQuery;
    const QString fromFragment =
        value(queryParams(url.fragment(QUrl::FullyEncoded)), QStringLiteral("apple_handoff"));
    if (!fromFragment.isEmpty())
        return fromFragment;
    return std::nullopt;
}

// Here the fragment wins, even with an empty value, whereas handoffHandle prefers the query.
// Scheme and host are not checked.
AppleMobileCallback::Params AppleMobileCallback::callbackParams(const QString &callbackUrl)
{
    const QUrl url = parsed(callbackUrl);
    Params params = queryParams(url.query(QUrl::FullyEncoded));
    for (const auto &[key, v] : queryParams(url.fragment(QUrl::FullyEncoded)))
        set(params, key, v);
    return params;
}

AppleWebHandoff AppleMobileCallback::parse(const QString &callbackUrl, const QString &expectedState,
                                           const QString &rawNonce)
{
    const QUrl url = parsed(callbackUrl);
    if (!isCallback(url))
        return AppleWebHandoff::failed(kRetryText);
    return fromParams(callbackParams(callbackUrl), expectedState, rawNonce);
}

AppleWebHandoff AppleMobileCallback::fromParams(const Params &params, const QString &expectedState,
                                                const QString &rawNonce)
{
    const QString state = value(params, QStringLiteral("apple_state"));
    // An absent state fails even if expectedState is empty, which a bare comparison would let
    // through.
    if (state.isEmpty() || state != expectedState)
        return AppleWebHandoff::failed(kRetryText);

    const QString error = value(params, QStringLiteral("apple_error"));
    if (error == QStringLiteral("user_cancelled_authorize"))
        return AppleWebHandoff::cancel();
    if (!error.isEmpty()) {
        if (error == QStringLiteral("invalid_client") || error == QStringLiteral("invalid_request"))
            return AppleWebHandoff::failed(
                QStringLiteral("Apple rechazó el inicio de sesión. Revisá el Services ID y la URL de retorno."));
        return AppleWebHandoff::failed(QStringLiteral("No se pudo completar el inicio con Apple."));
    }

    const QString idToken = value(params, QStringLiteral("apple_id_token"));
    if (rawNonce.isEmpty() || idToken.isEmpty())
        return AppleWebHandoff::failed(kRetryText);

    AppleWebHandoff handoff;
    handoff.idToken = idToken;
    const QString code = value(params, QStringLiteral("apple_code"));
    if (!code.isEmpty())
        handoff.authorizationCode = code;
    const QString user = value(params, QStringLiteral("apple_user"));
    if (!user.isEmpty())
        handoff.userJson = user;
    // The nonce is the caller's own, not one read from the address; an empty code or user stays
    // unset.
    handoff.rawNonce = rawNonce;
    return handoff;
}
