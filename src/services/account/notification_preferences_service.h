#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/promise.h"
#include "models/account/notification_preferences.h"

#include <QObject>

#include <optional>
#include <stdexcept>

class ApiService;

// A save that never went out: a save queued before it failed, and the
// records behind a failure were built on the change that was refused.
class APP_EXPORT NotificationPreferencesSaveDropped : public std::runtime_error
{
public:
    NotificationPreferencesSaveDropped();
};

// The therapist's notification preferences as the server keeps them, for the
// life of the process, and beside them the draft that the do-not-disturb
// editor changes field by field and day by day before saving it as a whole.
// Readers of the draft use the working copy: the draft, else the saved copy.
// Saves go out one at a time, in the order they were asked for, so a reply
// never overtakes a later change; when one fails, the saves queued behind it
// are dropped (NotificationPreferencesSaveDropped) and `confirmed` still holds
// what the server last accepted.
class APP_EXPORT NotificationPreferencesService : public QObject
{
    Q_OBJECT

public:

    explicit NotificationPreferencesService(ApiService &api, QObject *parent = nullptr);

    // The saved copy. Replacing it from outside notifies nobody.
    const models::NotificationPreferences &preferences() const { return _preferences; }
    void setPreferences(models::NotificationPreferences preferences);
    const std::optional<models::NotificationPreferences> &draft() const { return _draft; }
    // The draft when there is one, else the saved copy.
    const models::NotificationPreferences &workingCopy() const { return _draft ? *_draft : _preferences; }

    // The record the server last answered (load or save); the starting
    // values until then.
    const models::NotificationPreferences &confirmed() const { return _confirmed; }
    // True once a load succeeded in this process: before that the saved copy
    // holds only the starting values, which must not be sent over the
    // therapist's own preferences.
    bool loaded() const { return _loaded; }
    // Saves asked for and not finished yet.
    int pendingSaves() const { return _pendingSaves; }

    // The weekday (1..7) the do-not-disturb screen hands to its day editor.
    int editingWeekday() const { return _editingWeekday; }
    void setEditingWeekday(int weekday);

    // GET; an empty body reads as `{}`. A failure changes nothing.
    core::Task<> load();
    // PUT of the whole record, after the saves asked for before it; an empty
    // reply adopts what was sent. On success the draft is gone and, when no
    // other save waits, the saved copy is the reply; a failure changes nothing
    // but drops the saves waiting behind it.
    core::Task<> save(models::NotificationPreferences preferences);

    // Forgets the signed-in therapist's preferences: the next account starts
    // from the starting values, not loaded.
    void forgetAccount();

    void beginDraft();
    void updateDraft(models::NotificationPreferences preferences);
    // The working copy with the day of the same weekday replaced.
    void setDraftDay(models::WeekDaySchedule day);

signals:
    void changed();
    // A save finished (either way); the next one in line may go.
    void saveFinished();

private:
    ApiService &_api;
    models::NotificationPreferences _preferences;
    models::NotificationPreferences _confirmed;
    bool _loaded = false;
    // Resolved when the last save asked for has finished.
    std::optional<core::VoidPromise> _lastSave;
    int _pendingSaves = 0;
    // Raised by every failed save; a save queued under an older value is dropped.
    int _failures = 0;
    std::optional<models::NotificationPreferences> _draft;
    int _editingWeekday = 1;
};
