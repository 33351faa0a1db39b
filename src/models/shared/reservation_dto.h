#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/practice_dto.h"
#include "models/shared/professional_dto.h"
#include "models/shared/record_codes.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One appointment ("turno") of a therapist with a patient: when, its state,
// the patient, modality, price and deposit, its place in a fixed weekly series
// and, when the server embeds them, the practice and the professional. The
// agenda, the day at a glance, the recording screen, the patient record, the
// chat and the patient portal all hold it.
//
// Its text form carries the patient's name and note: never log it.
class APP_EXPORT ReservationDto
{
public:
    struct Fields {
        QString id;
        QString practiceId; // JSON "localId"
        QDateTime startDate; // UTC
        QDateTime endDate;   // UTC
        ReservationStatus status = ReservationStatus::unpaidRequest;
        std::optional<QString> ownerName; // JSON "patientName"
        std::optional<QString> pacienteId;
        std::optional<QString> professionalId;
        std::optional<QString> serviceProviderId;
        int number = 0;
        Modality modality = Modality::inPerson;
        double price = 0.0;
        double depositAmount = 0.0;
        bool isManual = false;
        std::optional<QString> patientNote;
        std::optional<QString> statusMessage;
        PaymentMethod paymentMethod = PaymentMethod::notRecorded;
        // The clinic's calendar day of the appointment, as the server wrote it.
        std::optional<QDate> localDate;
        // "HH:MM" in the clinic's zone, as the server wrote it (unchecked).
        std::optional<QString> localStart;
        std::optional<QString> localEnd;
        RecurrenceCadence recurrenceCadence = RecurrenceCadence::once; // JSON "cadence"
        std::optional<int> seriesWeekday;                             // 1 Monday … 7 Sunday
        std::optional<QString> seriesId;
        std::optional<PracticeDto> practice;
        std::optional<ProfessionalDto> professional;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    ReservationDto() = default;
    explicit ReservationDto(Fields fields) : _f(std::move(fields)) {}

    // The appointment object of the paged reservation list. Throws
    // core::JsonTypeError when `id`, `startDate`, `endDate` or `status` is
    // missing or null, or any value has the wrong JSON kind.
    static ReservationDto fromJson(const core::Json &json);
    static ReservationDto fromJson(const core::JsonReader &reader);
    // Every key in wire order, absent values as null.
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &practiceId() const { return _f.practiceId; }
    const QDateTime &startDate() const { return _f.startDate; }
    const QDateTime &endDate() const { return _f.endDate; }
    ReservationStatus status() const { return _f.status; }
    const std::optional<QString> &ownerName() const { return _f.ownerName; }
    const std::optional<QString> &pacienteId() const { return _f.pacienteId; }
    const std::optional<QString> &professionalId() const { return _f.professionalId; }
    const std::optional<QString> &serviceProviderId() const { return _f.serviceProviderId; }
    int number() const { return _f.number; }
    Modality modality() const { return _f.modality; }
    double price() const { return _f.price; }
    double depositAmount() const { return _f.depositAmount; }
    bool isManual() const { return _f.isManual; }
    const std::optional<QString> &patientNote() const { return _f.patientNote; }
    const std::optional<QString> &statusMessage() const { return _f.statusMessage; }
    PaymentMethod paymentMethod() const { return _f.paymentMethod; }
    const std::optional<QDate> &localDate() const { return _f.localDate; }
    const std::optional<QString> &localStart() const { return _f.localStart; }
    const std::optional<QString> &localEnd() const { return _f.localEnd; }
    RecurrenceCadence recurrenceCadence() const { return _f.recurrenceCadence; }
    const std::optional<int> &seriesWeekday() const { return _f.seriesWeekday; }
    const std::optional<QString> &seriesId() const { return _f.seriesId; }
    const std::optional<PracticeDto> &practice() const { return _f.practice; }
    const std::optional<ProfessionalDto> &professional() const { return _f.professional; }

    const Fields &fields() const { return _f; }

    bool isOnline() const { return models::isOnline(_f.modality); }
    // Status 2 or 4.
    bool isConfirmed() const { return models::isConfirmed(_f.status); }
    // Status 0: a request whose deposit is not paid yet.
    bool isUnpaidRequest() const { return models::isUnpaidRequest(_f.status); }
    // A series id that is not blank.
    bool belongsToSeries() const;
    // The weekday of the series; none when absent or outside 1 to 7.
    std::optional<Qt::DayOfWeek> seriesDayOfWeek() const;

    // Copies with exactly one field replaced; chain them to replace several.
    // Passing std::nullopt to an optional field makes it absent.
    ReservationDto withId(QString value) const { return replaced(&Fields::id, std::move(value)); }
    ReservationDto withPracticeId(QString value) const { return replaced(&Fields::practiceId, std::move(value)); }
    ReservationDto withStartDate(QDateTime value) const { return replaced(&Fields::startDate, std::move(value)); }
    ReservationDto withEndDate(QDateTime value) const { return replaced(&Fields::endDate, std::move(value)); }
    ReservationDto withStatus(ReservationStatus value) const { return replaced(&Fields::status, value); }
    ReservationDto withOwnerName(std::optional<QString> value) const { return replaced(&Fields::ownerName, std::move(value)); }
    ReservationDto withPacienteId(std::optional<QString> value) const { return replaced(&Fields::pacienteId, std::move(value)); }
    ReservationDto withProfessionalId(std::optional<QString> value) const { return replaced(&Fields::professionalId, std::move(value)); }
    ReservationDto withServiceProviderId(std::optional<QString> value) const { return replaced(&Fields::serviceProviderId, std::move(value)); }
    ReservationDto withNumber(int value) const { return replaced(&Fields::number, value); }
    ReservationDto withModality(Modality value) const { return replaced(&Fields::modality, value); }
    ReservationDto withPrice(double value) const { return replaced(&Fields::price, value); }
    ReservationDto withDepositAmount(double value) const { return replaced(&Fields::depositAmount, value); }
    ReservationDto withIsManual(bool value) const { return replaced(&Fields::isManual, value); }
    ReservationDto withPatientNote(std::optional<QString> value) const { return replaced(&Fields::patientNote, std::move(value)); }
    ReservationDto withStatusMessage(std::optional<QString> value) const { return replaced(&Fields::statusMessage, std::move(value)); }
    ReservationDto withPaymentMethod(PaymentMethod value) const { return replaced(&Fields::paymentMethod, value); }
    ReservationDto withLocalDate(std::optional<QDate> value) const { return replaced(&Fields::localDate, std::move(value)); }
    ReservationDto withLocalStart(std::optional<QString> value) const { return replaced(&Fields::localStart, std::move(value)); }
    ReservationDto withLocalEnd(std::optional<QString> value) const { return replaced(&Fields::localEnd, std::move(value)); }
    ReservationDto withRecurrenceCadence(RecurrenceCadence value) const { return replaced(&Fields::recurrenceCadence, value); }
    ReservationDto withSeriesWeekday(std::optional<int> value) const { return replaced(&Fields::seriesWeekday, value); }
    ReservationDto withSeriesId(std::optional<QString> value) const { return replaced(&Fields::seriesId, std::move(value)); }
    ReservationDto withPractice(std::optional<PracticeDto> value) const { return replaced(&Fields::practice, std::move(value)); }
    ReservationDto withProfessional(std::optional<ProfessionalDto> value) const { return replaced(&Fields::professional, std::move(value)); }

    friend bool operator==(const ReservationDto &, const ReservationDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    template <class M, class V>
    ReservationDto replaced(M Fields::*member, V &&value) const
    {
        Fields f = _f;
        f.*member = std::forward<V>(value);
        return ReservationDto(std::move(f));
    }

    Fields _f;
};

inline std::size_t qHash(const ReservationDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
