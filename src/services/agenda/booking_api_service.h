#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/json.h"
#include "models/account/professional_booking_settings_dto.h"
#include "models/agenda/manual_reservation_result.h"
#include "models/agenda/series_cancellation_preview_dto.h"
#include "models/agenda/staff_appointment_row.h"
#include "models/agenda/staff_availability_dto.h"
#include "models/agenda/staff_block_dto.h"
#include "models/agenda/staff_day_availability.h"
#include "models/agenda/staff_day_availability_input.h"
#include "models/agenda/staff_new_reservations_dto.h"
#include "models/agenda/staff_week_day_dto.h"
#include "models/shared/day_availability_dto.h"
#include "models/shared/formulario_admision.h"
#include "models/shared/paged_result_dto.h"
#include "models/shared/patient_portal_dto.h"
#include "models/shared/professional_dto.h"
#include "models/shared/public_intake_context.h"
#include "models/shared/reservation_dto.h"
#include "models/shared/respuesta_pregunta_dto.h"
#include "models/shared/time_slot_dto.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiService;

// The REST client of bookings: the therapist's agenda and booking requests,
// cancellations, manual bookings, weekly and per-date availability, date
// blocks, the new-reservation check and the booking settings; the public
// booking flow of a prospective patient; the directory of professionals, the
// reservation list of the day and the Mercado Pago account link.
//
// It keeps no state and catches nothing: every failure reaches the caller as
// the HTTP client's core::HttpFailure, a reader's core::JsonTypeError, or a
// core::FormatError ("Invalid UTC timestamp"). Ids become one percent-encoded
// path segment each; an empty, "." or ".." id is refused with
// core::InvalidIdError before anything is sent.
class APP_EXPORT BookingApiService
{
public:
    // The signed-in user's id (the access token's "sub"), or none.
    using UserIdSource = std::function<std::optional<QString>()>;

    // The directory is searched this many professionals at a time.
    static constexpr int professionalsPageSize = 200;
    static constexpr int reservationsMaxResultCount = 50;

    // What a manual booking sends. A new patient is created when `nombre` is
    // given and not empty; `weekday` (1 Monday … 7 Sunday) only for a series.
    struct ManualReservation {
        int cadence = 0;
        QDate firstDate;
        int durationMinutes = 50;
        int modality = 0;
        std::optional<QString> pacienteId;
        std::optional<QString> nombre;
        std::optional<QString> apellido;
        std::optional<QString> telefono;
        QString startHHMM;
        std::optional<int> weekday;
    };

    // What a prospective patient's booking request sends.
    struct PublicRequest {
        QString slug;
        QString nombre;
        std::optional<QString> apellido;
        std::optional<QString> telefono;
        std::optional<QString> email;
        int modality = 0;
        QDateTime startUtc;
        std::optional<QString> formularioId;
        QList<models::RespuestaPreguntaDto> respuestas;
    };

    // `userId` defaults to nobody signed in; the locator hands in the session's.
    explicit BookingApiService(ApiService &api, UserIdSource userId = {});

    // ---- Staff agenda ---------------------------------------------------------
    // The staff profile as a JSON object (empty for an absent body); its
    // "timeZoneId" becomes the clinic zone before it is returned.
    core::Task<core::Json> staffMe();
    // Confirmed appointments starting in [from, to), in server order.
    core::Task<QList<models::ReservationDto>> getAgenda(QDateTime from, QDateTime to);
    // The same answer as agenda rows, which keep it and read most of their
    // fields from it on demand (models::StaffReservationReader::agendaRows).
    core::Task<QList<models::StaffAppointmentRow>> getAgendaRows(QDateTime from, QDateTime to);
    core::Task<QList<models::ReservationDto>> getPendingRequests();
    core::Task<models::ReservationDto> acceptRequest(QString id, bool waiveDeposit);
    core::Task<models::ReservationDto> rejectStaff(QString id, std::optional<QString> reason);
    core::Task<models::ReservationDto> rescheduleStaff(QString id, QDateTime newStart);
    core::Task<models::ReservationDto> cancelStaff(QString id);
    core::Task<> cancelStaffSeries(QString id);
    core::Task<models::SeriesCancellationPreviewDto> seriesCancellationPreview(QString id);
    core::Task<models::ManualReservationResult> createManualReservation(ManualReservation reservation);
    core::Task<models::StaffAvailabilityDto> getAvailability();
    core::Task<> updateWeeklySchedule(QList<models::StaffWeekDayDto> days);
    // Both dates included.
    core::Task<QList<models::StaffDayAvailability>> getDailyAvailability(QDate from, QDate to);
    core::Task<QList<models::StaffDayAvailability>> updateDailyAvailability(
        QList<models::StaffDayAvailabilityInput> days);
    core::Task<QList<models::DayAvailabilityDto>> getMonthAvailability(int year, int month);
    core::Task<QList<models::StaffBlockDto>> getBlocks();
    core::Task<models::StaffBlockDto> createBlock(QDate startDate, QDate endDate, bool fullDay,
                                                  std::optional<QString> fromHHMM, std::optional<QString> toHHMM,
                                                  std::optional<QString> reason);
    core::Task<> deleteBlock(QString groupId);
    core::Task<models::StaffNewReservationsDto> hasNewReservations(QDateTime since);
    core::Task<models::ProfessionalBookingSettingsDto> getMyBookingSettings();
    core::Task<models::ProfessionalBookingSettingsDto> updateMyBookingSettings(
        models::ProfessionalBookingSettingsDto settings);

    // ---- Public booking -------------------------------------------------------
    // GET "/api/app/public-booking/intake-context" with "slug" and "formId",
    // each only when given and not empty. A reply without a body fails.
    core::Task<models::PublicIntakeContext> getIntakeContext(std::optional<QString> formId,
                                                             std::optional<QString> slug);
    core::Task<models::FormularioAdmision> getIntakeForm(QString slug);
    core::Task<QList<models::TimeSlotDto>> getPublicTimeSlots(QDate date, QString slug);
    // A day is bookable exactly when it has free slots.
    core::Task<QList<models::DayAvailabilityDto>> getPublicMonthAvailability(int year, int month, QString slug);
    core::Task<core::Json> createPublicRequest(PublicRequest request);
    core::Task<models::ReservationDto> reschedulePatientReservation(QDateTime newStart, QString reservationId);
    // GET "/api/app/public-booking/patient-portal" with "slug" and "formId",
    // each only when not empty; a reply without a body reads as an empty portal.
    core::Task<models::PatientPortalDto> getPatientPortal(std::optional<QString> formId, std::optional<QString> slug);

    // ---- Professionals and reservations -----------------------------------------
    // One page of the directory; "SkipCount" is sent only when above 0.
    core::Task<models::PagedResultDto<models::ProfessionalDto>> getProfessionals(int maxResultCount = 20,
                                                                                 int skipCount = 0);
    // The signed-in user's professional record (its zone becomes the clinic
    // zone), or none: signed out (nothing is sent) or not in the directory.
    core::Task<std::optional<models::ProfessionalDto>> getCurrentProfessional();
    core::Task<std::optional<QString>> currentProfessionalId();
    // Confirmed reservations of a professional between two instants.
    core::Task<models::PagedResultDto<models::ReservationDto>> getReservations(QDateTime from, QDateTime to,
                                                                               QString professionalId);

    // ---- Mercado Pago link ------------------------------------------------------
    core::Task<core::Json> getMpLinkStatus(std::optional<QString> professionalId);
    core::Task<core::Json> startMpLink(QString professionalId);
    core::Task<> disconnectMpLink(QString professionalId);
    core::Task<core::Json> setMpCollectionMode(bool useBusinessAccount);

    // ---- Readers and bodies (public for the tests) --------------------------------
    // One reservation object of the staff endpoints.
    static models::ReservationDto _fromStaff(const core::JsonReader &reader);
    // The body of a manual booking and of a block, keys in the server's order.
    static core::Json manualReservationBody(const ManualReservation &reservation);
    static core::Json blockBody(QDate startDate, QDate endDate, bool fullDay, const std::optional<QString> &fromHHMM,
                                const std::optional<QString> &toHHMM, const std::optional<QString> &reason);
    static core::Json publicRequestBody(const PublicRequest &request);
    // "2025-03-07": the value's own year, month and day.
    static QString _dateOnly(QDate date);

private:
    static QString staffPath(const QString &id, const char *action);

    ApiService &_api;
    UserIdSource _userId;
};
