#pragma once

#include "app_export.h"
#include "core/base_view_model.h"
#include "models/agenda/week_day_schedule.h"

#include <QString>

#include <optional>

class NotificationPreferencesService;

namespace core {
class NavigationService;
}

// The day editor of the do-not-disturb week: silence all day, or from one
// time to another with an optional midday break. Edits stay here until
// `apply` writes the day into the preferences draft; nothing reaches the
// server until the schedule screen saves.
class APP_EXPORT NoMolestarDiaViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr int kMinBreak = 15;
    static constexpr int kMaxBreak = 480;

    explicit NoMolestarDiaViewModel(QObject *parent = nullptr);

    // Starts from the weekday the schedule screen handed over.
    void initialise();

    int weekday() const { return _weekday; }
    bool silent() const { return _silent; }
    int opensAt() const { return _opensAt; }
    int closesAt() const { return _closesAt; }
    bool hasBreak() const { return _hasBreak; }
    int breakStart() const { return _breakStart; }
    int breakMinutes() const { return _breakMinutes; }

    void selectWeekday(int weekday);
    void setSilent(bool value);
    void setOpensAt(int minutes);
    void setClosesAt(int minutes);
    void setBreak(bool value);
    void setBreakStart(int minutes);

    QString dayLabel() const;
    bool isValid() const;
    // Writes the day into the draft and leaves; refuses an invalid day.
    void apply();
    void goBack();

    // Fills the fields from that day of the current custom week.
    void _loadDay(int weekday);

private:
    std::optional<models::WeekDaySchedule> dayOf(int weekday) const;

    NotificationPreferencesService &_preferences;
    core::NavigationService &_navigation;
    int _weekday = 1;
    bool _silent = true;
    int _opensAt = 540;
    int _closesAt = 1080;
    bool _hasBreak = false;
    int _breakStart = 780;
    int _breakMinutes = 120;
};
