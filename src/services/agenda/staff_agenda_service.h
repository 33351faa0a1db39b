#pragma once

#include "app_export.h"
#include "core/async.h"
#include "models/agenda/date_block.h"
#include "models/agenda/staff_appointment_row.h"
#include "models/agenda/staff_block_dto.h"
#include "models/agenda/staff_day_availability.h"
#include "models/agenda/staff_day_availability_input.h"
#include "models/agenda/week_day_schedule.h"
#include "models/shared/day_availability_dto.h"
#include "models/shared/reservation_dto.h"
#include "services/agenda/booking_api_service.h"
#include "services/agenda/professional_calendar.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

// The one cache of the therapist's schedule that the agenda, the appointment
// detail, the manual booking, the booking requests and the availability and
// do-not-disturb screens read and listen to: the appointments of the last
// loaded range, the appointment opened in the detail, the pending booking
// requests, the weekly schedule, the date blocks, and the professional's id
// and slot length.
//
// Loading replaces a part of the cache and emits changed(); editing calls the
// server first and changes the cache only from its answer, so a failure
// leaves the cache as it was. Overlapping calls are not serialised: the
// answer that arrives last wins. UI thread only.
class APP_EXPORT StaffAgendaService : public QObject
{
    Q_OBJECT

public:
    struct NewReservationsCheck {
        QDateTime checkedAtUtc;
        bool hasNewReservations = false;
    };

    struct ManualBooking {
        models::StaffAppointmentRow appointment;
        QList<QDate> skippedDates;
    };

    explicit StaffAgendaService(BookingApiService &api, QObject *parent = nullptr);
    ~StaffAgendaService() override;

    // ---- State ----------------------------------------------------------------
    const std::optional<QString> &professionalId() const { return _professionalId; }
    int slotDurationMinutes() const { return _slotDurationMinutes; }
    // The day the therapist picked in the agenda (starts as the computer's today).
    QDate focusDate() const { return _focusDate; }
    void setFocusDate(QDate date) { _focusDate = date; }
    // The appointment the detail shows.
    const std::optional<models::StaffAppointmentRow> &selectedAppointment() const { return _selectedAppointment; }
    void setSelectedAppointment(std::optional<models::StaffAppointmentRow> row) { _selectedAppointment = std::move(row); }
    // The rows of the last loaded range in server order, plus manual bookings.
    const QList<models::StaffAppointmentRow> &appointments() const { return _appointments; }
    const QList<models::ReservationDto> &pendingRequests() const { return _pendingRequests; }
    // Always seven days, Monday (1) to Sunday (7).
    const QList<models::WeekDaySchedule> &weeklySchedule() const { return _weeklySchedule; }
    const QList<models::DateBlock> &blocks() const { return _blocks; }

    // ---- Loading -----------------------------------------------------------------
    core::Task<> loadProfile();
    // The staff profile, for a page that needs of it only the clinic's zone
    // to place its times (the agenda, the booking requests). When it cannot
    // be read, a zone read earlier in this run stands, or else the
    // directory's record of the professional names it; the profile's failure
    // goes on only when neither gives the zone.
    core::Task<> loadProfileForZone();
    core::Task<> loadAgenda(QDateTime from, QDateTime to);
    // The weekly schedule, then the blocks; one notification at the end. When
    // the blocks fail, the new schedule stays without a notification.
    core::Task<> loadAvailability();
    core::Task<bool> hasOfferedHours();
    core::Task<QList<models::StaffDayAvailability>> loadDailyAvailability(QDate from, QDate to);
    // The stored days of the update; the weekly view is reloaded afterwards,
    // and a failure of that reload is only logged.
    core::Task<QList<models::StaffDayAvailability>> saveDailyAvailability(
        QList<models::StaffDayAvailabilityInput> days);
    core::Task<QList<models::DayAvailabilityDto>> loadMonthAvailability(QDate date);

    // ---- Booking requests ------------------------------------------------------------
    core::Task<QList<models::ReservationDto>> loadPendingRequests();
    // Never fails: a failure is logged and the old list stays.
    core::Task<> refreshPendingRequests();
    // Empties the list (sign-out); notifies only when there was something.
    void clearPendingRequests();
    // Forgets everything of the signed-in therapist (agenda, schedule,
    // blocks, requests): the next account starts from nothing.
    void forgetAccount();
    core::Task<NewReservationsCheck> checkNewReservations(QDateTime since);

    // ---- Manual bookings -----------------------------------------------------------------
    core::Task<ManualBooking> createManualReservation(BookingApiService::ManualReservation reservation);

    // ---- Weekly schedule (the weekday editor edits Monday as its template) --------------------
    // Throws std::out_of_range for a weekday outside 1 to 7.
    models::WeekDaySchedule scheduleFor(int weekday) const;
    // Monday takes the day's flag and ranges, whatever its weekday.
    void updateSchedule(models::WeekDaySchedule day);
    void copySchedule(QSet<int> weekdays);
    // Sends the cached week; the cache is left as it is. Given `days`, sends
    // those instead and makes them the cached week once the server took them.
    core::Task<> saveSchedule(std::optional<QList<models::WeekDaySchedule>> days = std::nullopt);

    // ---- Blocks ------------------------------------------------------------------------------
    core::Task<> addBlock(models::DateBlock block);
    // The stored block that is `block` (same dates, scope, hours and reason),
    // read from the server; the blocks read become the held ones, so the list
    // shows what is there. None when the server holds no such block.
    core::Task<std::optional<models::DateBlock>> findBlock(models::DateBlock block);
    static bool sameBlock(const models::DateBlock &a, const models::DateBlock &b);
    // A block not stored yet (empty group id) goes without a request.
    core::Task<> deleteBlock(QString groupId);
    // Blocks not over before the computer's today, by first date.
    QList<models::DateBlock> upcomingBlocks() const;

    // ---- Appointment queries ---------------------------------------------------------------------
    // That day's rows by start time (ties in cache order).
    QList<models::StaffAppointmentRow> appointmentsOn(QDate date) const;
    // Rows dated inside the range, both ends included, in cache order.
    QList<models::StaffAppointmentRow> appointmentsIn(professional_calendar::CalendarDateRange range) const;
    std::optional<models::StaffAppointmentRow> appointmentById(const QString &id) const;
    void removeAppointment(const QString &id);

    // A reservation as an agenda row, in clinic time: the server's local start,
    // end and date when it sent them, else the clinic wall clock of the instants.
    // By value: a caller done with the reservation moves it into the row.
    static models::StaffAppointmentRow mapAppointment(models::ReservationDto reservation);
    static models::DateBlock mapBlock(const models::StaffBlockDto &block);

signals:
    void changed();
    // The pending requests were read again (after `changed`, as the list is kept).
    void pendingRequestsRead();

private:
    static QList<models::WeekDaySchedule> emptyWeek();
    static QList<models::StaffWeekDayDto> toWire(const QList<models::WeekDaySchedule> &days);
    void setAppointments(QList<models::StaffAppointmentRow> rows);
    void rebuildIndex();
    core::Task<QList<models::DateBlock>> readBlocks();

    BookingApiService &_api;
    std::optional<QString> _professionalId;
    int _slotDurationMinutes = 60;
    QDate _focusDate;
    std::optional<models::StaffAppointmentRow> _selectedAppointment;
    QList<models::StaffAppointmentRow> _appointments;
    // Positions in `_appointments` by calendar day, then start time, then
    // cache order; and where each day's run of them starts and how long it is.
    struct DaySpan {
        qsizetype first = 0;
        qsizetype count = 0;
    };
    QList<qsizetype> _byDay;
    QHash<QDate, DaySpan> _byDate;
    QList<models::ReservationDto> _pendingRequests;
    QList<models::WeekDaySchedule> _weeklySchedule;
    QList<models::DateBlock> _blocks;
};
