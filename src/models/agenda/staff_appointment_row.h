#pragma once

#include "app_export.h"
#include "core/instant.h"
#include "core/json.h"
#include "models/shared/record_codes.h"
#include "models/shared/reservation_dto.h"

#include <QAnyStringView>
#include <QDate>
#include <QString>

#include <deque>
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
    StaffAppointmentRow(const StaffAppointmentRow &) = default;
    StaffAppointmentRow &operator=(const StaffAppointmentRow &) = default;
    // A row moved from is left empty, not pointing into what it no longer keeps.
    StaffAppointmentRow(StaffAppointmentRow &&other) noexcept;
    StaffAppointmentRow &operator=(StaffAppointmentRow &&other) noexcept;
    ~StaffAppointmentRow() = default;
    // A reservation as an agenda row, in clinic time: the server's local start,
    // end and date when it sent them, else the clinic wall clock of the instants.
    static StaffAppointmentRow fromReservation(ReservationDto reservation);

    QString id() const;
    // Whether the row's id is `id`, without building the id's text.
    bool hasId(QAnyStringView id) const;
    int number() const;
    QString clientName() const;
    const QString &start() const;
    const QString &end() const;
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

    // The "HH:MM" texts of one read of many rows, each built once and shared
    // by the rows that show it; a text stays where it is while the table lives.
    class TimesOfDay
    {
    public:
        TimesOfDay();
        ~TimesOfDay();
        TimesOfDay(const TimesOfDay &) = delete;
        TimesOfDay &operator=(const TimesOfDay &) = delete;
        const QString &at(int hour, int minute);
        // The text of `utf8` when it is a time of day "HH:MM" (00:00 to
        // 23:59), equal to QString::fromUtf8 of it; else null.
        const QString *shared(std::string_view utf8);

    private:
        std::unique_ptr<QString[]> _texts;
    };

private:
    friend class StaffReservationReader;

    // What the rows of one agenda answer share: the answer, and the texts of
    // their times of day.
    struct Answer {
        explicit Answer(core::JsonDocument answer) : document(std::move(answer)) {}
        core::JsonDocument document;
        TimesOfDay times;
        // Times of day the server wrote in another form than "HH:MM".
        std::deque<QString> otherTexts;
    };

    struct Schedule {
        QDate date;
        const QString *start = nullptr;
        const QString *end = nullptr;
    };

    // The row's day and times of day: what the server wrote for the clinic
    // (`localStart` and `localEnd` may be null), else the clinic's wall
    // clock of the instants, its texts from `times`.
    static Schedule scheduleOf(const std::optional<QDate> &localDate, const QString *localStart,
                               const QString *localEnd, core::Instant startUtc, core::Instant endUtc,
                               TimesOfDay &times);

    // A row of an agenda answer: `object` is its reservation in the answer
    // `keep` holds, and `start` and `end` point into what `keep` holds.
    StaffAppointmentRow(std::shared_ptr<const void> keep, core::JsonValue object, QDate date, const QString *start,
                        const QString *end);

    // Keeps alive what the members below point into: the row's fields, or
    // its answer.
    std::shared_ptr<const void> _keep;
    // The fields of a row built from them; null for a row of an answer.
    const Fields *_held = nullptr;
    core::JsonValue _object;
    const QString *_start = nullptr;
    const QString *_end = nullptr;
    QDate _date;
};

} // namespace models
