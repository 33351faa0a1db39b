#include "services/session/abandoned_stored_session.h"

#include "core/async.h"
#include "platform/preferences.h"

#include <QCryptographicHash>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

AbandonedStoredSession::AbandonedStoredSession(platform::Preferences *preferences) : _preferences(preferences)
{
    if (!_preferences)
        return;
    try {
        _digests = _preferences->readString(QString::fromLatin1(kPreferenceKey))
                       .value_or(QString())
                       .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    } catch (...) {
        // Unreadable preferences: the next start can only go by what it reads.
        qCWarning(lcAuth).noquote() << QStringLiteral("Reading the note of a stored session left behind failed: ")
                                           + core::errorText(std::current_exception());
    }
}

QString AbandonedStoredSession::digestOf(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void AbandonedStoredSession::remember(const std::optional<QString> &access, const std::optional<QString> &refresh)
{
    QStringList digests = _digests;
    bool any = false;
    for (const std::optional<QString> &token : {access, refresh}) {
        if (!token || token->isEmpty())
            continue;
        any = true;
        if (!digests.contains(digestOf(*token)))
            digests.append(digestOf(*token));
    }
    if (!any)
        return;
    _leftBehindThisRun = true;
    if (digests == _digests)
        return;
    while (digests.size() > kMaxDigests)
        digests.removeFirst();
    store(std::move(digests));
}

void AbandonedStoredSession::forget()
{
    _leftBehindThisRun = false;
    if (_digests.isEmpty())
        return;
    store(QStringList());
}

bool AbandonedStoredSession::matches(const std::optional<QString> &access, const std::optional<QString> &refresh) const
{
    return (access && !access->isEmpty() && _digests.contains(digestOf(*access)))
        || (refresh && !refresh->isEmpty() && _digests.contains(digestOf(*refresh)));
}

void AbandonedStoredSession::store(QStringList digests)
{
    _digests = std::move(digests);
    if (!_preferences)
        return;
    try {
        _preferences->writeString(QString::fromLatin1(kPreferenceKey), _digests.join(QLatin1Char(' ')));
    } catch (...) {
        // Kept for this run; a start after a run that could write nothing
        // can only go by the keyring.
        qCWarning(lcAuth).noquote() << QStringLiteral("Noting the stored session left behind failed: ")
                                           + core::errorText(std::current_exception());
    }
}
