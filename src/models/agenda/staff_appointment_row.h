#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/record_codes.h"
#include "models/shared/reservation_dto.h"

#include <QAnyStringView>
#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace models {

// How an appointment is paid, as the appointment detail names it.
enum class StaffPaymentLabel { paid, cash, none };

// One appointment of the therapist's agenda, in clinic time, with the
// reservation it was built from.
//
// A row read from an agenda answer keeps its day and times of day, which the
// agenda sorts and groups by, and reads everything else on demand from the
// answer it shares with the other rows of that load (checked whole when it
// arrived, so a read on demand cannot fail): a year's agenda then costs about
// what parsing its bytes costs, and copies of a row cost a few reference
// counts. A row built from fields holds them. Either way it is immutable.
class APP_EXPORT StaffAppointmentRow
{
public:
    struct Fields {
        QString id;
        int number = 0;
        QString clientName;
        QString start; // HH:MM, clinic time
        QString end;   // HH:MM, clinic time
        QDate date;    // the clinic's calendar day
        std::optional<QString> pacienteId;
        Modality modality = Modality::inPerson;
        StaffPaymentLabel paymentLabel = StaffPaymentLabel::none;
        std::optional<QString> patientNote;
        ReservationDto reservation;
    };

    // An empty row: no id, no times, no reservation.
    StaffAppointmentRow() = default;
    explicit StaffAppointmentRow(Fields fields);
    // A reservation as an agenda row, in clinic time: the server's local start,
    // end and date when it sent them, else the clinic wall clock of the instants.
    static StaffAppointmentRow fromReservation(ReservationDto reservation);

    QString id() const;
    // Whether the row's id is `id`, without building the id's text.
    bool hasId(QAnyStringView id) const;
    int number() const;
    QString clientName() const;
    const QString &start() const { return _start; }
    const QString &end() const { return _end; }
    QDate date() const { return _date; }
    std::optional<QString> pacienteId() const;
    Modality modality() const;
    StaffPaymentLabel paymentLabel() const;
    std::optional<QString> patientNote() const;
    ReservationDto reservation() const;
    // Everything the row gives, as fields (to build a changed copy).
    Fields fields() const;

    // "#12" for session 12; none below 1.
    std::optional<QString> numberLabel() const;

private:
    friend class StaffReservationReader;

    // What a row built from fields holds besides its day and times.
    struct Held {
        QString id;
        int number = 0;
        QString clientName;
        std::optional<QString> pacienteId;
        Modality modality = Modality::inPerson;
        StaffPaymentLabel paymentLabel = StaffPaymentLabel::none;
        std::optional<QString> patientNote;
        ReservationDto reservation;
    };

    struct Schedule {
        QDate date;
        QString start;
        QString end;
    };
    // The row's day and times of day: what the server wrote for the clinic,
    // else the clinic's wall clock of the instants.
    static Schedule scheduleOf(const std::optional<QDate> &localDate, const std::optional<QString> &localStart,
                               const std::optional<QString> &localEnd, const QDateTime &startUtc,
                               const QDateTime &endUtc);

    // A row of an agenda answer: `object` is its reservation in `answer`.
    StaffAppointmentRow(std::shared_ptr<const void> answer, core::JsonValue object, QDate date, QString start,
                        QString end);

    std::shared_ptr<const Held> _held;
    // Keeps the answer of `_object` alive.
    std::shared_ptr<const void> _answer;
    core::JsonValue _object;
    QDate _date;
    QString _start;
    QString _end;
};

} // namespace models
