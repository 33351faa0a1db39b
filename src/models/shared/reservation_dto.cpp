/*
 * Converts one appointment between JSON and typed fields, and derives from those fields its hash,
 * its text form and two answers about its weekly series. Both parsers end in the JsonReader
 * overload, which fills a single Fields struct; the other methods only read that struct. Reading,
 * writing, hashing and text each spell out the field list, so a new field has to be added in all
 * four, while the defaulted equality in the header picks it up by itself.
 */
#include "models/shared/reservation_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

ReservationDto ReservationDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

ReservationDto ReservationDto::fromJson(const core::JsonReader &r)
{
    // Filled where it is returned from: a page moves each record once, into
    // its list, and never copies its fields on the way.
    ReservationDto record;
    Fields &f = record._f;
    // A failed required read throws out of this function, so the caller never receives a
    // half-filled record.
    f.id = r.req<QString>("id");
    f.practiceId = r.str("localId");
    f.startDate = r.reqInstant("startDate");
    f.endDate = r.reqInstant("endDate");
    // The cast checks no range, so a number without a named status is not turned away here.
    f.status = static_cast<ReservationStatus>(r.req<int>("status"));
    f.ownerName = r.opt<QString>("patientName");
    f.pacienteId = r.opt<QString>("pacienteId");
    f.professionalId = r.opt<QString>("professionalId");
    f.serviceProviderId = r.opt<QString>("serviceProviderId");
    // A missing number becomes 0, and toJson then writes 0 rather than null, so missing and zero
    // cannot be told apart after the read. Modality, payment method and cadence fall back to code
    // 0 in the same way.
    f.number = r.opt<int>("number").value_or(0);
    f.modality = static_cast<Modality>(r.opt<int>("modality").value_or(0));
    f.price = r.optReal("price", 0.0);
    f.depositAmount = r.optReal("depositAmount", 0.0);
    f.isManual = r.optBool("isManual");
    f.patientNote = r.opt<QString>("patientNote");
    f.statusMessage = r.opt<QString>("statusMessage");
    f.paymentMethod = static_cast<PaymentMethod>(r.opt<int>("paymentMethod").value_or(0));
    // The server's zone-less clinic day: only its year, month and day count.
    f.localDate = r.optDate("localDate");
    f.localStart = r.opt<QString>("localStart");
    f.localEnd = r.opt<QString>("localEnd");
    f.recurrenceCadence = static_cast<RecurrenceCadence>(r.opt<int>("cadence").value_or(0));
    f.seriesWeekday = r.opt<int>("seriesWeekday");
    f.seriesId = r.opt<QString>("seriesId");
    // The nested parser runs only when the object is there; otherwise the optional stays empty.
    // Nothing here catches what it throws, so a malformed practice fails the whole appointment.
    if (const std::optional<core::JsonReader> practice = r.optObj("practice"))
        f.practice = PracticeDto::fromJson(*practice);
    if (const std::optional<core::JsonReader> professional = r.optObj("professional"))
        f.professional = ProfessionalDto::fromJson(*professional);
    // Returning the plain local lets the compiler build it in place or move it; wrapping it in
    // std::move would rule out the first.
    return record;
}

core::Json ReservationDto::toJson() const
{
    core::JsonWriter w;
    // The keys must stay the ones fromJson reads. Three differ from their member names: localId,
    // patientName and cadence.
    w.put("id", _f.id)
        .put("localId", _f.practiceId)
        .putInstant("startDate", _f.startDate)
        .putInstant("endDate", _f.endDate)
        .put("status", codeOf(_f.status))
        .put("patientName", _f.ownerName)
        .put("pacienteId", _f.pacienteId)
        .put("professionalId", _f.professionalId)
        .put("serviceProviderId", _f.serviceProviderId)
        .put("number", _f.number)
        .put("modality", codeOf(_f.modality))
        .put("price", _f.price)
        .put("depositAmount", _f.depositAmount)
        .put("isManual", _f.isManual)
        .put("patientNote", _f.patientNote)
        .put("statusMessage", _f.statusMessage)
        .put("paymentMethod", codeOf(_f.paymentMethod))
        .putRecordDate("localDate", _f.localDate)
        .put("localStart", _f.localStart)
        .put("localEnd", _f.localEnd)
        .put("cadence", codeOf(_f.recurrenceCadence))
        .put("seriesWeekday", _f.seriesWeekday)
        .put("seriesId", _f.seriesId)
        .put("practice", _f.practice ? _f.practice->toJson() : core::Json())
        .put("professional", _f.professional ? _f.professional->toJson() : core::Json());
    return w.json();
}

bool ReservationDto::belongsToSeries() const
{
    // The optional is tested before it is dereferenced. An id of three spaces trims to nothing and
    // gives false.
    return _f.seriesId && !_f.seriesId->trimmed().isEmpty();
}

std::optional<Qt::DayOfWeek> ReservationDto::seriesDayOfWeek() const
{
    if (!_f.seriesWeekday)
        return std::nullopt;
    // A stored 1 gives Monday and a stored 9 gives none; the field itself is untouched, so toJson
    // still writes 9.
    return weekdayFromCode(*_f.seriesWeekday);
}

std::size_t ReservationDto::hash() const
{
    // Equality compares the whole of Fields, so equal records must feed equal values here; a value
    // from outside Fields could split them.
    return RecordHash("ReservationDto")
        .add(_f.id)
        .add(_f.practiceId)
        .add(_f.startDate)
        .add(_f.endDate)
        .add(_f.status)
        .add(_f.ownerName)
        .add(_f.pacienteId)
        .add(_f.professionalId)
        .add(_f.serviceProviderId)
        .add(_f.number)
        .add(_f.modality)
        .add(_f.price)
        .add(_f.depositAmount)
        .add(_f.isManual)
        .add(_f.patientNote)
        .add(_f.statusMessage)
        .add(_f.paymentMethod)
        .add(_f.localDate)
        .add(_f.localStart)
        .add(_f.localEnd)
        .add(_f.recurrenceCadence)
        .add(_f.seriesWeekday)
        .add(_f.seriesId)
        .add(_f.practice)
        .add(_f.professional)
        .value();
}

QString ReservationDto::toString() const
{
    // Labels follow the member names, not the JSON keys: ownerName here is patientName on the
    // wire.
    return RecordText("ReservationDto")
        .field("id", _f.id)
        .field("practiceId", _f.practiceId)
        .field("startDate", _f.startDate)
        .field("endDate", _f.endDate)
        .field("status", codeOf(_f.status))
        .field("ownerName", _f.ownerName)
        .field("pacienteId", _f.pacienteId)
        .field("professionalId", _f.professionalId)
        .field("serviceProviderId", _f.serviceProviderId)
        .field("number", _f.number)
        .field("modality", codeOf(_f.modality))
        .field("price", _f.price)
        .field("depositAmount", _f.depositAmount)
        .field("isManual", _f.isManual)
        .field("patientNote", _f.patientNote)
        .field("statusMessage", _f.statusMessage)
        .field("paymentMethod", codeOf(_f.paymentMethod))
        .field("localDate", _f.localDate)
        .field("localStart", _f.localStart)
        .field("localEnd", _f.localEnd)
        .field("recurrenceCadence", codeOf(_f.recurrenceCadence))
        .field("seriesWeekday", _f.seriesWeekday)
        .field("seriesId", _f.seriesId)
        .field("practice", _f.practice)
        .field("professional", _f.professional)
        .finish();
}

} // namespace models
