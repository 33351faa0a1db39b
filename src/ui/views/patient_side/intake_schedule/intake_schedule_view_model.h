#pragma once

#include "app_export.h"
#include "core/async.h"
#include "core/base_view_model.h"
#include "models/shared/reservation_dto.h"
#include "models/shared/time_slot_dto.h"

#include <QDate>
#include <QList>
#include <QMetaObject>
#include <QSet>
#include <QString>

#include <optional>

class BookingApiService;
class BookingFlowService;

namespace core {
class NavigationService;
}

// The slot screen of the patient side: a month of the therapist's free days,
// the free slots of the chosen day, and the request. It books the intake's
// first appointment, one more appointment of a patient (book-another) or
// moves an appointment (reschedule); the mode is read from the booking flow.
// Times are shown on the display clock and redrawn when the patient switches
// between the therapist's zone and their own.
class APP_EXPORT IntakeScheduleViewModel : public core::BaseViewModel
{
    Q_OBJECT

public:
    static QString slotsKey() { return QStringLiteral("slots"); }
    static QString submitKey() { return QStringLiteral("submit"); }
    // Shown when the server took the request but its answer cannot be read.
    static QString unconfirmedText()
    {
        return QStringLiteral("No pudimos confirmar tu solicitud. Revisá tus turnos antes de pedir otro.");
    }
    // A request that got no answer (`causa`: "el servidor no respondió a
    // tiempo", …) and that the patient's appointments do not show yet:
    // asking again for the same time looks for it before sending it.
    static QString errorSinRespuesta(const QString &causa)
    {
        return QStringLiteral("No sabemos si se envió tu solicitud: %1. Todavía no aparece en tus turnos; "
                              "si tocás «Pedir turno», la buscamos otra vez antes de enviarla.")
            .arg(causa);
    }
    // A request was sent and got no answer: the next one for its time looks first.
    bool solicitudIncierta() const { return _sinRespuesta.has_value(); }

    explicit IntakeScheduleViewModel(QObject *parent = nullptr);
    ~IntakeScheduleViewModel() override;

    // ---- State
    QString therapistInitials() const { return _therapistInitials; }
    QString therapistName() const { return _therapistName; }
    QString therapistFirstName() const { return _therapistFirstName; }
    QString modality() const { return _modality; }
    QString durationLabel() const { return QStringLiteral("50 min"); }
    QDate month() const { return _month; }
    int today() const { return _today; }
    int selectedDay() const { return _selectedDay; }
    QSet<int> freeDays() const { return _freeDays; }
    // The free slots of the chosen day ("slots" is a Qt keyword).
    QList<models::TimeSlotDto> daySlots() const { return _slots; }
    std::optional<models::TimeSlotDto> selectedSlot() const { return _selectedSlot; }
    std::optional<QString> submitError() const { return _submitError; }

    // ---- Derived
    bool isCurrentMonth() const;
    bool canShowPreviousMonth() const;
    QString monthTitle() const;
    QDate selectedDate() const;
    QString selectedDayTitle() const;
    QString slotsTitle() const;
    bool isRescheduling() const;
    bool showIntakeProgress() const;
    int currentStep() const { return showIntakeProgress() ? 4 : 1; }
    int totalSteps() const { return currentStep(); }
    QString ctaLabel() const;
    std::optional<QString> requestSummary() const;
    std::optional<QString> requestSummaryTherapist() const;
    std::optional<QString> requestSummaryLocal() const;
    // The two lines above for any slot, chosen or not.
    static QString therapistTimeOf(const models::TimeSlotDto &slot);
    static QString localTimeOf(const models::TimeSlotDto &slot);
    bool deviceZoneDiffers() const;
    // "09:00" of an instant on the display clock.
    static QString shownTime(const QDateTime &instant);

    // ---- Operations
    core::Task<> load();
    // The therapist and the free days and times are the page's load: a
    // failure shows with "Reintentar", which loads them again.
    QString pageLoadKey() const override { return slotsKey(); }
    core::Task<> reload() override { return load(); }
    void selectDay(int day);
    void selectSlot(const models::TimeSlotDto &slot);
    void showPreviousMonth();
    void showNextMonth();
    core::Task<> requestAppointment();
    void goBack();
    void changeModality();
    void changeTherapist();
    void dispose() override;

private:
    core::Task<> _loadAll();
    core::Task<> _loadSlots(quint64 generation);
    core::Task<> _fetchDay(int day, quint64 generation);
    core::Task<> _runSlots(core::Task<> work);
    void _changeMonth(int step);
    core::Task<> _send(QDateTime startUtc);
    core::Task<> _createRequest(QDateTime startUtc);
    // The request is with the therapist: it is kept as the patient's, and the
    // sent page opens (the submit stays busy while it is open).
    core::Task<> _accepted(models::ReservationDto created, bool bookingAnother);
    // The patient's appointment at `startUtc` with this therapist, as the
    // portal (loaded again, so the home shows it too) lists it now.
    core::Task<std::optional<models::ReservationDto>> _buscarSolicitud(QDateTime startUtc);
    void _leaveAfterSending();
    core::Task<> _reschedule(QDateTime startUtc);
    void _onZonePreference();

    BookingApiService &_booking;
    BookingFlowService &_flow;
    core::NavigationService &_navigation;
    QMetaObject::Connection _zoneConnection;

    QString _therapistInitials;
    QString _therapistName;
    QString _therapistFirstName;
    QString _modality = QStringLiteral("Presencial");
    QDate _month;
    int _today = 1;
    int _selectedDay = 1;
    QSet<int> _freeDays;
    QList<models::TimeSlotDto> _slots;
    std::optional<models::TimeSlotDto> _selectedSlot;
    std::optional<QString> _submitError;
    // The start of the request that got no answer, why, and the ids of the
    // appointments at that time held before it went.
    std::optional<QDateTime> _sinRespuesta;
    QString _causaSinRespuesta;
    QSet<QString> _heldBeforeSinRespuesta;
    // Each month or day load takes the next number; a reply of an older load
    // is dropped, so a late answer never shows another day's slots.
    quint64 _generation = 0;
};
