#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "core/scheduler.h"
#include "models/agenda/date_block.h"
#include "models/shared/day_availability_dto.h"
#include "models/shared/reservation_dto.h"
#include "models/shared/sesion_dto.h"
#include "services/agenda/professional_calendar.h"
#include "ui/common/tab_navigation.h"
#include "ui/views/agenda/agenda/agenda_session.h"
#include "ui/views/agenda/staff_appointment_actions.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class BookingApiService;
class DesktopDialogService;
class PacientesApiService;
class SesionesApiService;
class StaffAgendaService;
class QWidget;

namespace core {
class DialogService;
class NavigationService;
} // namespace core

namespace platform {
class Preferences;
}

// The one view model of the agenda ("/agenda-view"), behind both the compact
// day list and the desktop day, week and month: the therapist's appointments
// of the covered range joined with the recorded sessions of that range, the
// selected day, the compact calendar mode (remembered across runs), the
// desktop range, the pending booking requests and the banner raised by the
// 30-second check for new reservations. It also decides where a tap on an
// appointment leads.
//
// "Now" is the clinic's wall clock: appointment times are clinic times, so a
// computer running in another zone still sees the present in the right place.
class APP_EXPORT AgendaViewModel : public core::BaseViewModel, public TabNavigation
{
    Q_OBJECT

public:
    static constexpr const char *calendarModeKey = "halvo.agenda.calendarMode";
    static constexpr qint64 repaintIntervalMs = 60'000;
    static constexpr qint64 pollIntervalMs = 30'000;
    static QString contentKey() { return QStringLiteral("content"); }
    static QString rangeKey() { return QStringLiteral("range"); }
    // The weekly hours, the blocks and the month's free hours read again by "Reintentar".
    static QString availabilityKey() { return QStringLiteral("availability"); }

    // Services from the locator; timers on `scheduler` (the application's when none).
    explicit AgendaViewModel(core::Scheduler *scheduler = nullptr, QObject *parent = nullptr);
    ~AgendaViewModel() override;

    // Builds the appointment side panel for openSession(…, asPanel = true); the
    // screen hands it in, since a view model makes no widgets. Without it the
    // detail opens as a page.
    void setDetailPanelFactory(std::function<QWidget *()> factory) { _detailPanelFactory = std::move(factory); }

    // ---- Loading -----------------------------------------------------------------
    core::Task<> load();
    core::Task<> refresh();
    QString pageLoadKey() const override { return contentKey(); }
    core::Task<> reload() override { return refresh(); }
    // The week was read once, whichever road loaded it (the first load, F5).
    bool pageContentKnown() const override { return _loadedOnce; }
    core::Task<> applyNewReservationsBanner();

    // ---- Day selection and compact modes ---------------------------------------------
    void selectDate(QDate date);
    core::Task<> showMonthView();
    core::Task<> showWeekView();
    core::Task<> showNextMonth();
    core::Task<> showPreviousMonth();

    QDate today() const;
    QList<AgendaDay> week() const;
    QList<AgendaSession> daySessions() const;
    QList<AgendaSession> visibleSessions() const;
    // The sessions that began the day before the selected day and ran past
    // midnight: the day list opens with their end, marked as the night
    // before's.
    QList<AgendaSession> visibleContinuing() const;
    bool showSkeleton() const;
    std::optional<int> nowMinutes() const;
    // The sessions that start on the selected day: a session is counted once,
    // on the day it starts, also when it ends after midnight.
    int sessionCount() const { return int(visibleSessions().size()); }
    QString dayTitle() const;
    QString monthLabel() const;
    QString pendingRequestsLabel() const;
    bool canGoNextMonth() const;
    bool canGoPreviousMonth() const;
    professional_calendar::DayAvailability availabilityOf(QDate date) const;
    bool hasPartialBlock(QDate date) const;
    bool isDayOff(QDate date) const;

    // ---- What depends on the availability ------------------------------------------------
    // The appointments do not depend on it: an availability that cannot be
    // read leaves them standing and takes only what it decides (days off,
    // blocks, the month's free hours), which the page then says it could not
    // read, with "Reintentar". Not known until some read of it worked.
    // The weekly hours and the blocks (days off, blocks in the grid and the month).
    bool availabilityUnread() const { return _availabilityUnread; }
    // The visible month's free hours (the month calendar's grading).
    bool monthAvailabilityUnread() const;
    bool retryingAvailability() const { return busy(availabilityKey()); }
    // Reads again what could not be read; failing again, says so.
    core::Task<> retryAvailability();
    static QString availabilityUnreadText() { return QStringLiteral("No se pudo cargar tu disponibilidad."); }

    // ---- Desktop range ----------------------------------------------------------------
    core::Task<> showDesktopView(AgendaDesktopView view);
    core::Task<> showNextDesktopRange();
    core::Task<> showPreviousDesktopRange();
    core::Task<> showDesktopToday();
    core::Task<> openDesktopDay(QDate date);

    QDate desktopAnchor() const;
    QList<QDate> desktopDays() const;
    QString desktopTitle() const;
    QString desktopEyebrow() const;
    QPair<int, int> desktopHours() const;
    int currentMinutes() const;
    QList<AgendaSession> sessionsOn(QDate date) const;
    // The sessions of the day before that run past midnight into `date`,
    // ordered by start: the time grid and the day list mark their end as the
    // night before's, never as a session of `date`.
    QList<AgendaSession> sessionsContinuingOn(QDate date) const;
    QList<models::ReservationDto> requestsOn(QDate date) const;
    QList<models::DateBlock> partialBlocksOn(QDate date) const;

    // ---- Navigation ----------------------------------------------------------------------
    core::Task<> openSession(AgendaSession session, bool asPanel = false);
    core::Task<> openManualReservation();
    core::Task<> openRequests();
    core::Task<> openRequest(models::ReservationDto request);
    core::Task<> openAvailability();

    // ---- State -------------------------------------------------------------------------------
    bool loadedOnce() const { return _loadedOnce; }
    std::optional<QDateTime> lastCheckedAtUtc() const { return _lastCheckedAtUtc; }
    int bookingWindowDays() const { return _bookingWindowDays; }
    AgendaCalendarMode calendarMode() const { return _calendarMode; }
    QDate visibleMonth() const;
    bool showNewReservationsBanner() const { return _showNewReservationsBanner; }
    const QHash<QDate, models::DayAvailabilityDto> &monthAvailability() const { return _monthAvailability; }
    int pendingRequestCount() const { return _pendingRequestCount; }
    const QList<AgendaSession> &sessions() const { return _sessions; }
    QDate selectedDate() const { return _selectedDate; }
    AgendaDesktopView desktopView() const { return _desktopView; }
    // The dates whose data the last range load asked for (both ends included).
    professional_calendar::CalendarDateRange coveredRange() const;
    bool timersRunning() const;

    static QDate mondayOf(QDate date);
    static QDate addDays(QDate date, int days);
    // The placeholder row shown while the first load runs.
    static const QList<AgendaSession> &placeholders();

    void dispose() override;

protected:
    std::optional<AppTab> currentTab() const override { return std::nullopt; }

private:
    core::Task<> agendaLoad();
    core::Task<> loadCoveredRange();
    core::Task<> loadVisibleMonth();
    // Each never fails: false when the read failed.
    core::Task<bool> readAvailability();
    core::Task<bool> readMonthAvailability();
    core::Task<> pollOnce();
    core::Task<> openLastSession(AgendaSession session);
    core::Task<> reloadRange();
    void startPoll();
    void restoreCalendarMode();
    void storeCalendarMode(const QString &value);
    QList<AgendaSession> mapSessions(const QList<models::ReservationDto> &reservations,
                                     const QList<models::SesionDto> &recorded) const;
    QDateTime rangeBound(QDate date) const;

    core::NavigationService &_navigation;
    core::DialogService &_dialogs;
    BookingApiService &_booking;
    SesionesApiService &_sesiones;
    PacientesApiService &_pacientes;
    StaffAgendaService &_agenda;
    DesktopDialogService &_desktopDialogs;
    platform::Preferences *_preferences;
    core::Scheduler &_scheduler;
    StaffAppointmentActions _actions;
    std::function<QWidget *()> _detailPanelFactory;
    QMetaObject::Connection _agendaConnection;

    core::TimerHandle _repaintTimer;
    core::TimerHandle _pollTimer;
    bool _disposed = false;
    bool _loadedOnce = false;
    std::optional<QDateTime> _lastCheckedAtUtc;
    int _bookingWindowDays = 90;
    AgendaCalendarMode _calendarMode = AgendaCalendarMode::week;
    std::optional<QDate> _visibleMonth;
    bool _showNewReservationsBanner = false;
    QHash<QDate, models::DayAvailabilityDto> _monthAvailability;
    // The month whose free hours `_monthAvailability` holds.
    std::optional<QDate> _monthAvailabilityOf;
    bool _monthReadFailed = false;
    bool _availabilityRead = false;
    bool _availabilityUnread = false;
    int _pendingRequestCount = 0;
    QList<AgendaSession> _sessions;
    QDate _selectedDate;
    AgendaDesktopView _desktopView = AgendaDesktopView::week;
    std::optional<QDate> _desktopAnchor;
    professional_calendar::CalendarDateRange _covered;
};
