#include "services/account/notification_preferences_service.h"

#include "core/http_client.h"
#include "core/http_response.h"
#include "services/session/api_service.h"

#include <QPointer>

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

NotificationPreferences readReply(const core::HttpResponse &response, const core::Json &sent)
{
    if (!response.hasBody())
        return NotificationPreferences::fromJson(sent);
    if (!response.body->is_object())
        throw core::JsonTypeError::wrongKind(QString(), QStringLiteral("an object"), *response.body);
    return NotificationPreferences::fromJson(response.body->root());
}

} // namespace

NotificationPreferencesService::NotificationPreferencesService(ApiService &api, QObject *parent)
    : QObject(parent), _api(api), _preferences(startingPreferences())
{
}

void NotificationPreferencesService::setPreferences(NotificationPreferences preferences)
{
    _preferences = std::move(preferences);
}

void NotificationPreferencesService::setEditingWeekday(int weekday)
{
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
    emit changed();
}

core::Task<> NotificationPreferencesService::save(NotificationPreferences preferences)
{
    const QPointer<NotificationPreferencesService> self(this);
    const core::Json sent = preferences.toJson();
    const QString path = preferencesPath();
    const core::HttpRequestBody body = sent;
    const core::HttpResponse response = co_await _api.client().put(path, body);
    if (!self)
        co_return;
    NotificationPreferences saved = readReply(response, sent);
    _preferences = std::move(saved);
    _draft.reset();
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
    const NotificationPreferences working = workingCopy();
    QList<WeekDaySchedule> week;
    for (const WeekDaySchedule &existing : working.customSchedule())
        week.append(existing.weekday() == day.weekday() ? day : existing);
    updateDraft(working.copyWith({.customSchedule = week}));
}

#include "moc_notification_preferences_service.cpp"
