/*
 * Keeps in-memory tables of everything the outside sign-in providers would hand out and answers
 * lookups against them. Each issue method makes an opaque text with next(), stores under it what
 * the token stands for and returns the text; the matching lookup gives back a copy, or nullopt for
 * a text it does not know. Apple's flow runs in order: startApple records a session, completeApple
 * turns it into a hand-off, and markRedeemed flags that hand-off. Nothing expires by itself, and
 * only removeFirebaseAccount deletes entries.
 */
#include "dev_identity_providers.h"

#include <QRandomGenerator>

// Builds prefix, serial and 64 random bits in hex, so the first Google code looks like devgcode.1.
// followed by hex digits. The serial is shared by all kinds of token and rises on each call, so
// two texts differ even if the random part repeats.
QString DevIdentityProviders::next(const char *prefix)
{
    return QStringLiteral("%1.%2.%3")
        .arg(QString::fromLatin1(prefix))
        .arg(++_serial)
        .arg(QString::number(QRandomGenerator::system()->generate64(), 16));
}

QString DevIdentityProviders::issueGoogleCode(const GoogleCode &code)
{
    const QString value = next("devgcode");
    _googleCodes.insert(value, code);
    return value;
}

// A code works once. The entry stays in the table marked as used, so a second exchange fails just
// as an unknown code does. The returned copy already has used set to true.
std::optional<DevIdentityProviders::GoogleCode> DevIdentityProviders::takeGoogleCode(const QString &code)
{
    const auto it = _googleCodes.find(code);
    if (it == _googleCodes.end() || it->used)
        return std::nullopt;
    it->used = true;
    return *it;
}

QString DevIdentityProviders::issueGoogleIdToken(const QString &email)
{
    const QString token = next("devgoogle");
    _googleIdTokens.insert(token, email);
    return token;
}

std::optional<QString> DevIdentityProviders::googleEmailFor(const QString &idToken) const
{
    const auto it = _googleIdTokens.find(idToken);
    return it == _googleIdTokens.end() ? std::nullopt : std::optional<QString>(*it);
}

QString DevIdentityProviders::issueGoogleAccessToken()
{
    const QString token = next("devgaccess");
    _googleAccessTokens.insert(token);
    return token;
}

QString DevIdentityProviders::startApple(const AppleStart &start)
{
    const QString id = next("devapplesession");
    _appleStarts.insert(id, start);
    // Only the latest session is remembered here; earlier ones can still be found by their id.
    _lastAppleSession = id;
    return id;
}

std::optional<DevIdentityProviders::AppleStart> DevIdentityProviders::appleStart(const QString &sessionId) const
{
    const auto it = _appleStarts.find(sessionId);
    return it == _appleStarts.end() ? std::nullopt : std::optional<AppleStart>(*it);
}

QString DevIdentityProviders::issueAppleIdToken(const QString &sessionId, const QString &email)
{
    const QString token = next("devapple");
    // The nonce hash comes from the session's start, which ties the token to that sign-in. For an
    // unknown session value() yields a default AppleStart, so the token is still issued, with an
    // empty hash.
    _appleIdTokens.insert(token, AppleIdToken{email, _appleStarts.value(sessionId).nonceHash});
    return token;
}

// Copies challenge and state out of the session, so the hand-off can later be read by its handle
// alone, without the session id.
QString DevIdentityProviders::completeApple(const QString &sessionId, const QString &email, const QString &userJson)
{
    const AppleStart start = _appleStarts.value(sessionId);
    AppleHandoff handoff;
    handoff.challenge = start.handoffChallenge;
    handoff.idToken = issueAppleIdToken(sessionId, email);
    handoff.code = next("devapplecode");
    handoff.userJson = userJson;
    handoff.state = start.state;
    const QString handle = next("devhandoff");
    _appleHandoffs.insert(handle, handoff);
    return handle;
}

std::optional<DevIdentityProviders::AppleHandoff> DevIdentityProviders::handoff(const QString &handle) const
{
    const auto it = _appleHandoffs.find(handle);
    return it == _appleHandoffs.end() ? std::nullopt : std::optional<AppleHandoff>(*it);
}

// Only sets the flag: handoff() keeps returning the entry, so callers have to look at redeemed
// themselves. An unknown handle is ignored.
void DevIdentityProviders::markRedeemed(const QString &handle)
{
    const auto it = _appleHandoffs.find(handle);
    if (it != _appleHandoffs.end())
        it->redeemed = true;
}

std::optional<DevIdentityProviders::AppleIdToken> DevIdentityProviders::appleIdToken(const QString &token) const
{
    const auto it = _appleIdTokens.find(token);
    return it == _appleIdTokens.end() ? std::nullopt : std::optional<AppleIdToken>(*it);
}

std::optional<DevIdentityProviders::FirebaseAccount>
DevIdentityProviders::firebaseAccountOfUser(const QString &devUserId) const
{
    // Accounts are keyed by uid, so finding one by user means a scan. QHash has no fixed order, so
    // with several accounts for one user any of them may come back.
    for (const FirebaseAccount &account : _firebaseAccounts)
        if (account.devUserId == devUserId)
            return account;
    return std::nullopt;
}

std::optional<DevIdentityProviders::FirebaseAccount> DevIdentityProviders::firebaseAccount(const QString &uid) const
{
    const auto it = _firebaseAccounts.find(uid);
    return it == _firebaseAccounts.end() ? std::nullopt : std::optional<FirebaseAccount>(*it);
}

// Inserts, or replaces the account with the same uid. The parameter is a copy, so a caller that
// passed an empty uid learns the new one only from the return value.
DevIdentityProviders::FirebaseAccount DevIdentityProviders::saveFirebaseAccount(FirebaseAccount account)
{
    if (account.uid.isEmpty())
        account.uid = next("devfbuid");
    _firebaseAccounts.insert(account.uid, account);
    return account;
}

void DevIdentityProviders::removeFirebaseAccount(const QString &uid)
{
    _firebaseAccounts.remove(uid);
    // Tokens go with the account, so none of them still leads to the deleted uid. erase() returns
    // the following iterator, which is why the loop header has no increment.
    for (auto it = _firebaseRefreshTokens.begin(); it != _firebaseRefreshTokens.end();)
        it = it.value() == uid ? _firebaseRefreshTokens.erase(it) : std::next(it);
    for (auto it = _firebaseIdTokens.begin(); it != _firebaseIdTokens.end();)
        it = it.value() == uid ? _firebaseIdTokens.erase(it) : std::next(it);
}

QString DevIdentityProviders::issueFirebaseRefreshToken(const QString &uid)
{
    const QString token = next("devfbrefresh");
    _firebaseRefreshTokens.insert(token, uid);
    return token;
}

std::optional<QString> DevIdentityProviders::uidForRefreshToken(const QString &token) const
{
    const auto it = _firebaseRefreshTokens.find(token);
    return it == _firebaseRefreshTokens.end() ? std::nullopt : std::optional<QString>(*it);
}

std::optional<QString> DevIdentityProviders::uidForIdToken(const QString &idToken) const
{
    const auto it = _firebaseIdTokens.find(idToken);
    return it == _firebaseIdTokens.end() ? std::nullopt : std::optional<QString>(*it);
}
