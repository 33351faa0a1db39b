/*
 * Loads the preferences with GET and writes them whole with PUT, keeping the shown copy, the last
 * accepted copy and an optional draft. Saves form a chain: each takes the promise of the save
 * before it, leaves its own for the next and waits. A failure counter tells waiting saves that one
 * ahead of them was refused. After a wait a guarded pointer is tested before members are touched,
 * since the service may be gone by then.
 */
#include "services/account/notification_preferences_service.h"

#include "core/http_client.h"
#include "core/http_response.h"
#include "services/session/api_service.h"

#include "core/promise.h"

#include <QPointer>

#include <exception>

using models::NotificationPreferences;
using models::WeekDaySchedule;

namespace {

QString preferencesPath()
{
    return QStringLiteral("/api/app/notification-preferences");
}

// Before the first load only product news is switched off.
NotificationPreferences startingPreferences()
{
    return NotificationPreferences().copyWith({.disabled = QList<StaffNotificationCategory>{
                                                   StaffNotificationCategory::productNews}});
}

// An empty reply is read from `sent` instead: `load` passes `{}`, while `save` passes its own JSON
// and so adopts what it sent. A body of another kind, such as a list, throws.
NotificationPreferences readReply(const core::HttpResponse &response, const core::Json &sent)
{
    if (!response.hasBody())
        return NotificationPreferences::fromJson(sent);
    if (!response.body->is_object())
        throw core::JsonTypeError::wrongKind(QString(), QStringLiteral("an object"), *response.body);
    return NotificationPreferences::fromJson(response.body->root());
}

} // namespace

NotificationPreferencesSaveDropped::NotificationPreferencesSaveDropped()
    : std::runtime_error("A save queued behind a failed one was dropped")
{
}

NotificationPreferencesService::NotificationPreferencesService(ApiService &api, QObject *parent)
    : QObject(parent), _api(api), _preferences(startingPreferences()), _confirmed(_preferences)
{
}

void NotificationPreferencesService::setPreferences(NotificationPreferences preferences)
{
    _preferences = std::move(preferences);
}

void NotificationPreferencesService::setEditingWeekday(int weekday)
{
    // Out-of-range days are clamped, not refused: 0 becomes 1 and 9 becomes 7.
    _editingWeekday = qBound(1, weekday, 7);
}

core::Task<> NotificationPreferencesService::load()
{
    const QPointer<NotificationPreferencesService> self(this);
    const QString path = preferencesPath();
    const core::HttpResponse response = co_await _api.client().get(path);
    if (!self)
        co_return;
    const core::Json empty = core::Json::object();
    _preferences = readReply(response, empty);
    _confirmed = _preferences;
    _loaded = true;
    emit changed();
}

core::Task<> NotificationPreferencesService::save(NotificationPreferences preferences)
{
    const QPointer<NotificationPreferencesService> self(this);
    // Remembered before the wait. If A, B and C are queued at 0 and A has raised the count to 1, B
    // and C find the difference and drop out. A save D asked for after that starts from 1 and may
    // go out.
    const int failuresBefore = _failures;
    ++_pendingSaves;
    // Each save waits for the one asked for before it.
    const std::optional<core::VoidPromise> previous = _lastSave;
    core::VoidPromise mine;
    // The older promise is copied out first; after this assignment the save would find its own
    // promise and wait for itself.
    _lastSave = mine;
    if (previous) {
        co_await previous->wait();
        if (!self)
            co_return;
    }
    if (_failures != failuresBefore) {
        --_pendingSaves;
        // A dropped save must resolve its promise too, or the save behind it would wait forever.
        mine.resolve();
        emit saveFinished();
        throw NotificationPreferencesSaveDropped();
    }
    const core::Json sent = preferences.toJson();
    const QString path = preferencesPath();
    const core::HttpRequestBody body = sent;
    std::exception_ptr failure;
    std::optional<NotificationPreferences> saved;
    try {
        const core::HttpResponse response = co_await _api.client().put(path, body);
        if (!self)
            co_return;
        saved = readReply(response, sent);
    } catch (...) {
        // Held back and rethrown below, so that the pending count, the promise and the signal are
        // settled on failure as well.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    --_pendingSaves;
    mine.resolve();
    if (failure) {
        ++_failures;
        emit saveFinished();
        std::rethrow_exception(failure);
    }
    _confirmed = *saved;
    // A save still waiting carries this change and later ones: the screen
    // keeps showing them until the last reply arrives.
    if (_pendingSaves == 0)
        _preferences = *saved;
    _draft.reset();
    emit saveFinished();
    emit changed();
}

void NotificationPreferencesService::forgetAccount()
{
    _preferences = startingPreferences();
    _confirmed = _preferences;
    _loaded = false;
    _draft.reset();
    _editingWeekday = 1;
    emit changed();
}

void NotificationPreferencesService::beginDraft()
{
    _draft = _preferences;
    emit changed();
}

void NotificationPreferencesService::updateDraft(NotificationPreferences preferences)
{
    _draft = std::move(preferences);
    emit changed();
}

void NotificationPreferencesService::setDraftDay(WeekDaySchedule day)
{
    // Without a draft this starts from the shown copy, so the first edited day creates the draft.
    // The loop swaps days that are already in the schedule; a weekday that is missing from it is
    // not added.
    const NotificationPreferences working = workingCopy();
    QList<WeekDaySchedule> week;
    for (const WeekDaySchedule &existing : working.customSchedule())
        week.append(existing.weekday() == day.weekday() ? day : existing);
    updateDraft(working.copyWith({.customSchedule = week}));
}

#include "moc_notification_preferences_service.cpp"
