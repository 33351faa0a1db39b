/*
 * Reads a professional from strict or sparse JSON, writes it back, and builds its hash and log
 * text. Both ways of reading end in the fromJson that takes a reader: the public one first
 * completes a copy of the object, so defaults and type checks exist in one place. toJson writes
 * the completed record, including values that were defaulted on reading. The practice's identifier
 * is called `localId` in JSON but practiceId in the record and its log text.
 */
#include "models/shared/professional_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

ProfessionalDto ProfessionalDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

ProfessionalDto ProfessionalDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // `id`, `localId` and `name` are the required keys here. fromPublicJson has to supply these
    // same three, so a further required key must be considered there as well.
    f.id = r.req<QString>("id");
    f.practiceId = r.req<QString>("localId");
    f.slug = r.opt<QString>("slug").value_or(QString());
    f.name = r.req<QString>("name");
    f.displayName = r.opt<QString>("displayName");
    f.userId = r.opt<QString>("userId");
    // The fallbacks from here on repeat the initial values in Fields. Change both together, or a
    // default-constructed record will differ from one read without the keys.
    f.country = r.opt<QString>("country").value_or(QStringLiteral("UY"));
    f.specialty = r.opt<QString>("specialty");
    f.timeZoneId = r.opt<QString>("timeZoneId");
    f.bio = r.opt<QString>("bio");
    f.photoUrl = r.opt<QString>("photoUrl");
    f.status = r.opt<int>("status").value_or(0);
    f.maxFutureReservationsPerConsumer = r.opt<int>("maxFutureReservationsPerConsumer").value_or(2);
    f.bookingWindowDays = r.opt<int>("bookingWindowDays").value_or(30);
    f.minAdvanceHours = r.opt<int>("minAdvanceHours").value_or(24);
    f.cancellationCutoffHours = r.opt<int>("cancellationCutoffHours").value_or(24);
    return ProfessionalDto(std::move(f));
}

ProfessionalDto ProfessionalDto::fromPublicJson(const core::JsonReader &reader)
{
    // The additions go into a local object, which leaves the one behind the caller's reader
    // unchanged.
    core::Json completed = reader.json().toJson();
    // The test is for the key itself, not for a usable value: a null `id` is not replaced by
    // `professionalId` and then fails the required read in fromJson. For example, an object
    // holding only `professionalId` "p1" is read with id "p1", empty practiceId and name, and a
    // booking window of 30 days.
    if (!reader.containsKey("id"))
        completed["id"] = core::jsonScalarText(reader.value("professionalId")).toStdString();
    if (!reader.containsKey("localId"))
        completed["localId"] = "";
    if (!reader.containsKey("name"))
        completed["name"] = "";
    // Passing on the original path keeps error messages pointing at the place in the whole reply
    // instead of at the root of the completed copy.
    return fromJson(core::JsonReader(completed, reader.path()));
}

core::Json ProfessionalDto::toJson() const
{
    core::JsonWriter w;
    // The three required keys are written from plain strings, so a record that came from
    // fromPublicJson can be read again by the strict fromJson, with `localId` and `name` as empty
    // strings if they were missing.
    w.put("id", _f.id)
        .put("localId", _f.practiceId)
        .put("slug", _f.slug)
        .put("name", _f.name)
        .put("displayName", _f.displayName)
        .put("userId", _f.userId)
        .put("country", _f.country)
        .put("specialty", _f.specialty)
        .put("timeZoneId", _f.timeZoneId)
        .put("bio", _f.bio)
        .put("photoUrl", _f.photoUrl)
        .put("status", _f.status)
        .put("maxFutureReservationsPerConsumer", _f.maxFutureReservationsPerConsumer)
        .put("bookingWindowDays", _f.bookingWindowDays)
        .put("minAdvanceHours", _f.minAdvanceHours)
        .put("cancellationCutoffHours", _f.cancellationCutoffHours);
    return w.json();
}

std::size_t ProfessionalDto::hash() const
{
    return RecordHash("ProfessionalDto")
        .add(_f.id)
        .add(_f.practiceId)
        .add(_f.slug)
        .add(_f.name)
        .add(_f.displayName)
        .add(_f.userId)
        .add(_f.country)
        .add(_f.specialty)
        .add(_f.timeZoneId)
        .add(_f.bio)
        .add(_f.photoUrl)
        .add(_f.status)
        .add(_f.maxFutureReservationsPerConsumer)
        .add(_f.bookingWindowDays)
        .add(_f.minAdvanceHours)
        .add(_f.cancellationCutoffHours)
        .value();
}

QString ProfessionalDto::toString() const
{
    return RecordText("ProfessionalDto")
        .field("id", _f.id)
        .field("practiceId", _f.practiceId)
        .field("slug", _f.slug)
        .field("name", _f.name)
        .field("displayName", _f.displayName)
        .field("userId", _f.userId)
        .field("country", _f.country)
        .field("specialty", _f.specialty)
        .field("timeZoneId", _f.timeZoneId)
        .field("bio", _f.bio)
        .field("photoUrl", _f.photoUrl)
        .field("status", _f.status)
        .field("maxFutureReservationsPerConsumer", _f.maxFutureReservationsPerConsumer)
        .field("bookingWindowDays", _f.bookingWindowDays)
        .field("minAdvanceHours", _f.minAdvanceHours)
        .field("cancellationCutoffHours", _f.cancellationCutoffHours)
        .finish();
}

} // namespace models
