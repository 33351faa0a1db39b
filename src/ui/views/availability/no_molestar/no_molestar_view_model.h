#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/account/notification_preferences.h"
#include "models/agenda/week_day_schedule.h"
#include "ui/views/availability/no_molestar/schedule_summary_group.h"

#include <QList>
#include <QMetaObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class DesktopDialogService;
class NotificationPreferencesService;
class StaffAgendaService;
class QWidget;

namespace core {
class NavigationService;
}

// The do-not-disturb schedule ("/no-molestar-view"): edits the preferences
// draft field by field, derives the week's summaries, opens the editor of the
// schedule (the availability editor in working-hours mode, the day editor in
// custom mode) and saves the draft as a whole. Every reader uses the current
// preferences: the draft when there is one, else the saved copy.
class APP_EXPORT NoMolestarViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static constexpr int kFirstWeekday = 4; // the compact screen opens on Thursday

    // Builds the day editor shown as a desktop dialog (the view supplies it).
    using DayDialogFactory = std::function<QWidget *()>;

    explicit NoMolestarViewModel(QObject *parent = nullptr);

    void setDayDialogFactory(DayDialogFactory factory) { _dayDialogFactory = std::move(factory); }

    core::Task<> initialise();
    void dispose() override;

    const models::NotificationPreferences &current() const;
    QList<models::WeekDaySchedule> displaySchedule() const;
    bool hasProfessional() const;
    // The working hours (the staff profile and the weekly hours) could not
    // be read: the choice that follows them says so and reads them again.
    bool workingHoursUnread() const { return _workingHoursUnread && !isBusy(); }
    bool readingWorkingHours() const { return _workingHoursUnread && isBusy(); }
    core::Task<> retryWorkingHours();
    bool canEditDays() const;
    int selectedWeekday() const { return _selectedWeekday; }
    std::optional<models::WeekDaySchedule> selectedDay() const;
    QString selectedDayHeader() const;
    QString selectedSummary() const;
    QList<ScheduleSummaryGroup> groups() const;
    QString modeSubtitle() const;
    QString weekHeadline() const;
    std::optional<QString> weekDetail() const;
    static QString daySummary(const models::WeekDaySchedule &day);
    const std::optional<QString> &saveError() const { return _saveError; }
    // What a failed save says: the plain failure, or that it is not known
    // whether it was saved when it got no answer.
    static QString saveErrorText(const std::exception_ptr &failure);

    void selectWeekday(int weekday);
    void setEnabled(bool value);
    void setMode(DndMode mode);
    void setAllowReminder(bool value);
    void setAllowRequests(bool value);
    core::Task<> editSchedule(bool asDialog = false);
    core::Task<> editDay(int weekday);
    core::Task<> save();
    void goBack();

    // Runs of consecutive days with the same hours, and how each reads.
    static QList<QList<models::WeekDaySchedule>> _weekRuns(const QList<models::WeekDaySchedule> &schedule);
    static QString _describeRun(const QList<models::WeekDaySchedule> &run, bool headline);

private:
    core::Task<> loadWorkingHours();
    bool _workingHoursUnread = false;

    NotificationPreferencesService &_preferences;
    StaffAgendaService &_agenda;
    core::NavigationService &_navigation;
    DesktopDialogService *_desktopDialogs = nullptr;
    std::optional<QString> _saveError;
    int _selectedWeekday = kFirstWeekday;
    DayDialogFactory _dayDialogFactory;
    QList<QMetaObject::Connection> _listening;
};
