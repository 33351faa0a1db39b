/*
 * Issues signed access tokens and random refresh tokens, and keeps both in memory tables keyed by
 * the token's text. Issuing fills the tables and the checks read them; redeeming and revoking
 * change only the state kept beside a token, so a spent token can be told from an unknown one
 * until the tables are cleared. Redeeming reports nothing back, so a caller has to read the
 * refresh grant first to learn whether the token is still active.
 */
#include "dev_tokens.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace {

// Takes four bytes from each random word and cuts the last word to what is still missing: a count
// of 10 takes 4, 4 and 2.
QByteArray randomBytes(int count)
{
    QByteArray bytes;
    bytes.reserve(count);
    while (bytes.size() < count) {
        const quint32 word = QRandomGenerator::system()->generate();
        bytes.append(reinterpret_cast<const char *>(&word), qMin<qsizetype>(4, count - bytes.size()));
    }
    return bytes;
}

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

// Each object draws its own key, so a signature made by one does not match another's.
DevTokens::DevTokens() : _signingKey(randomBytes(32)) {}

DevIssuedTokens DevTokens::issue(const DevUser &user, const QString &clientId, const QStringList &scopes,
                                 const QString &issuer, qint64 nowUtcMs)
{
    // Token times are whole seconds, rounded down: 1,999 ms gives 1, and with the default lifetime
    // "exp" is 3601.
    const qint64 issuedAt = nowUtcMs / 1000;
    const qint64 expiresAt = issuedAt + _lifetimeSeconds;

    nlohmann::ordered_json claims;
    claims["iss"] = utf8(issuer);
    claims["aud"] = "Mivano";
    claims["sub"] = utf8(user.id);
    claims["preferred_username"] = utf8(user.userName);
    claims["email"] = utf8(user.email);
    claims["email_verified"] = true;
    // Trimming removes the space that the join leaves when the name or the surname is empty.
    claims["name"] = utf8(QStringList{user.name, user.surname}.join(QLatin1Char(' ')).trimmed());
    claims["given_name"] = utf8(user.name);
    claims["family_name"] = utf8(user.surname);
    // One role travels as a text, several as a list, as the real back-end sends them.
    if (user.roles.size() == 1) {
        claims["role"] = utf8(user.roles.first());
    } else {
        auto roles = nlohmann::ordered_json::array();
        for (const QString &role : user.roles)
            roles.push_back(utf8(role));
        claims["role"] = roles;
    }
    claims["client_id"] = utf8(clientId);
    auto scopeList = nlohmann::ordered_json::array();
    for (const QString &scope : scopes)
        scopeList.push_back(utf8(scope));
    claims["scope"] = scopeList;
    // The random id keeps two tokens for the same account in the same second apart. Without it
    // their claims, and so their texts, would be equal, and they would share one entry in the
    // table.
    claims["jti"] = randomBytes(16).toHex().toStdString();
    claims["iat"] = issuedAt;
    claims["nbf"] = issuedAt;
    claims["exp"] = expiresAt;

    DevIssuedTokens issued;
    issued.accessToken = signedToken(claims);
    issued.expiresIn = _lifetimeSeconds;
    // The expiry is stored with the token, so a later change of lifetime touches only tokens
    // issued after it.
    _access.insert(issued.accessToken, {{user.id, clientId, scopes, expiresAt}, false});

    if (scopes.contains(QLatin1String("offline_access"))) {
        issued.refreshToken = QString::fromLatin1(base64Url(randomBytes(48)));
        _refresh.insert(issued.refreshToken, {RefreshState::Active, user.id, clientId, scopes});
    }
    return issued;
}

DevTokens::RefreshGrant DevTokens::refreshGrant(const QString &refreshToken) const
{
    // A token that is not in the table gives a default grant, whose state is Unknown.
    return _refresh.value(refreshToken);
}

void DevTokens::redeem(const QString &refreshToken)
{
    const auto found = _refresh.find(refreshToken);
    // Only an active token moves on; a revoked one stays Revoked.
    if (found != _refresh.end() && found->state == RefreshState::Active)
        found->state = RefreshState::Redeemed;
}

DevTokens::AccessCheck DevTokens::checkAccessToken(const QString &accessToken, qint64 nowUtcMs) const
{
    if (accessToken.isEmpty())
        return {AccessState::Missing, {}};
    const auto found = _access.constFind(accessToken);
    if (found == _access.constEnd())
        return {AccessState::Unknown, {}};
    // Tested before the expiry, so a token that is both revoked and expired is reported as
    // Revoked.
    if (found->revoked)
        return {AccessState::Revoked, {}};
    // The expiry second itself is already too late: with an expiry of 3600, 3,599,999 ms still
    // passes and 3,600,000 ms does not.
    if (nowUtcMs / 1000 >= found->grant.expiresAtSecs)
        return {AccessState::Expired, {}};
    return {AccessState::Valid, found->grant};
}

void DevTokens::revokeRefreshTokens()
{
    for (RefreshGrant &grant : _refresh) {
        if (grant.state == RefreshState::Active)
            grant.state = RefreshState::Revoked;
    }
}

void DevTokens::revokeAccessTokens()
{
    for (AccessRecord &record : _access)
        record.revoked = true;
}

void DevTokens::clear()
{
    _access.clear();
    _refresh.clear();
}

std::optional<nlohmann::ordered_json> DevTokens::claimsOf(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    // Decodes the middle part alone. A stray character makes the decoding fail instead of being
    // skipped.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // The last argument turns exceptions off, so broken JSON comes back as a discarded value,
    // which the next test catches.
    auto claims = nlohmann::ordered_json::parse(decoded.decoded.toStdString(), nullptr, false);
    if (claims.is_discarded() || !claims.is_object())
        return std::nullopt;
    return claims;
}

QString DevTokens::signedToken(const nlohmann::ordered_json &claims) const
{
    const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "at+jwt"}};
    // The signature covers both encoded parts and the dot between them, exactly as they are sent.
    const QByteArray signingInput = base64Url(QByteArray::fromStdString(header.dump())) + '.'
        + base64Url(QByteArray::fromStdString(claims.dump()));
    const QByteArray signature =
        QMessageAuthenticationCode::hash(signingInput, _signingKey, QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}
