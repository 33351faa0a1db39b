#pragma once

// The do-not-disturb screens' services: the agenda rig (stand-in back-end,
// demo therapist, miniature main window) plus the notification preferences
// service on the same client.

#include "services/account/notification_preferences_service.h"
#include "support/agenda_backend.h"

namespace testing_support {

struct DndRig : AgendaBackend {
    explicit DndRig(QSize windowSize = QSize(1280, 800)) : AgendaBackend(windowSize)
    {
        core::locator().replace<NotificationPreferencesService>(preferences = new NotificationPreferencesService(*api));
    }

    // The visible widget of that name in the window (closed dialogs may
    // linger until their deferred deletion), or nullptr.
    QWidget *shown(const QString &name) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>(name))
            if (widget->isVisible())
                return widget;
        return nullptr;
    }

    // A custom week from seven texts, Monday first: "" is a silent day,
    // otherwise ranges as "09:00-13:00,15:00-18:00".
    static QList<models::WeekDaySchedule> week(const QStringList &days)
    {
        QList<models::WeekDaySchedule> result;
        for (int i = 0; i < 7; ++i) {
            QList<models::TimeRange> ranges;
            const QString text = days.value(i);
            if (!text.isEmpty())
                for (const QString &range : text.split(QLatin1Char(',')))
                    ranges << models::TimeRange{range.section(QLatin1Char('-'), 0, 0),
                                                range.section(QLatin1Char('-'), 1, 1)};
            result << models::WeekDaySchedule(i + 1, !ranges.isEmpty(), ranges);
        }
        return result;
    }

    // Starts a draft in custom mode holding `days`.
    void draftCustomWeek(const QStringList &days)
    {
        preferences->updateDraft(preferences->workingCopy().copyWith(
            {.dndEnabled = true, .dndMode = DndMode::custom, .customSchedule = week(days)}));
    }

    NotificationPreferencesService *preferences = nullptr;
};

} // namespace testing_support
