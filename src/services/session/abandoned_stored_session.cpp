#include "services/session/abandoned_stored_session.h"

#include "core/async.h"
#include "platform/preferences.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAuth)

AbandonedStoredSession::AbandonedStoredSession(platform::Preferences *preferences) : _preferences(preferences)
{
    if (!_preferences)
        return;
    try {
        // Any note at all counts: earlier versions kept digests of the pairs
        // left behind here, and those pairs must not sign in either.
        const QString note = _preferences->readString(QString::fromLatin1(kPreferenceKey)).value_or(QString());
        _ended = !note.isEmpty();
        _notKept = note == QLatin1String(kNotKeptValue);
    } catch (...) {
        // Unreadable preferences: the next start can only go by what it reads.
        qCWarning(lcAuth).noquote() << QStringLiteral("Reading the note of an ended stored session failed: ")
                                           + core::errorText(std::current_exception());
    }
}

void AbandonedStoredSession::sessionEnded()
{
    // A session someone ended is not one this computer failed to keep.
    if (!_ended || _notKept)
        store(true);
}

void AbandonedStoredSession::pairWritten()
{
    _leftBehindThisRun = false;
    if (_ended)
        store(false);
}

void AbandonedStoredSession::pairNotKept()
{
    if (!_notKept)
        store(true, true);
}

void AbandonedStoredSession::notKeptTold()
{
    if (_notKept)
        store(true);
}

void AbandonedStoredSession::store(bool ended, bool notKept)
{
    _ended = ended;
    _notKept = notKept;
    if (!_preferences)
        return;
    try {
        const char *note = notKept ? kNotKeptValue : ended ? kEndedValue : "";
        _preferences->writeString(QString::fromLatin1(kPreferenceKey), QString::fromLatin1(note));
    } catch (...) {
        // Kept for this run; a start after a run that could write nothing
        // can only go by the keyring.
        qCWarning(lcAuth).noquote() << QStringLiteral("Noting the end of the stored session failed: ")
                                           + core::errorText(std::current_exception());
    }
}
