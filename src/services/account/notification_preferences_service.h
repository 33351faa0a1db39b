#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/account/notification_preferences.h"

#include <QObject>

#include <optional>

class ApiService;

// The therapist's notification preferences as the server keeps them, for the
// life of the process, and beside them the draft that the do-not-disturb
// editor changes field by field and day by day before saving it as a whole.
// Readers of the draft use the working copy: the draft, else the saved copy.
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

    // The weekday (1..7) the do-not-disturb screen hands to its day editor.
    int editingWeekday() const { return _editingWeekday; }
    void setEditingWeekday(int weekday);

    // GET; an empty body reads as `{}`. A failure changes nothing.
    core::Task<> load();
    // PUT of the whole record; an empty reply adopts what was sent. On
    // success the draft is gone; a failure changes nothing.
    core::Task<> save(models::NotificationPreferences preferences);

    void beginDraft();
    void updateDraft(models::NotificationPreferences preferences);
    // The working copy with the day of the same weekday replaced.
    void setDraftDay(models::WeekDaySchedule day);

signals:
    void changed();

private:
    ApiService &_api;
    models::NotificationPreferences _preferences;
    std::optional<models::NotificationPreferences> _draft;
    int _editingWeekday = 1;
};
