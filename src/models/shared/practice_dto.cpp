/*
 * Reads a practice from JSON, writes it back, and derives its hash and log text from the same
 * stored fields. The Json overload of fromJson only wraps its argument in a reader; the other
 * fills a Fields and moves it into the finished record. Nested professionals are handled by
 * ProfessionalDto's own reader, writer, hash and text. A new field has to be entered in each of
 * these methods by hand, while equality picks it up by itself.
 */
#include "models/shared/practice_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

PracticeDto PracticeDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

PracticeDto PracticeDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.id = r.req<QString>("id");
    f.name = r.req<QString>("name");
    f.description = r.opt<QString>("description");
    f.timeZoneId = r.opt<QString>("timeZoneId");
    f.isActive = r.optBool("isActive", true);
    // Elements go through the strict ProfessionalDto::fromJson, not fromPublicJson, so a missing
    // `localId` or `name` is not filled in here.
    f.professionals = r.list("professionals", [](const core::JsonReader &item) {
        return ProfessionalDto::fromJson(item);
    });
    return PracticeDto(std::move(f));
}

core::Json PracticeDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("name", _f.name)
        .put("description", _f.description)
        .put("timeZoneId", _f.timeZoneId)
        .put("isActive", _f.isActive)
        .putList("professionals", _f.professionals, [](const ProfessionalDto &p) { return p.toJson(); });
    return w.json();
}

std::size_t PracticeDto::hash() const
{
    return RecordHash("PracticeDto")
        .add(_f.id)
        .add(_f.name)
        .add(_f.description)
        .add(_f.timeZoneId)
        .add(_f.isActive)
        .add(_f.professionals)
        .value();
}

QString PracticeDto::toString() const
{
    return RecordText("PracticeDto")
        .field("id", _f.id)
        .field("name", _f.name)
        .field("description", _f.description)
        .field("timeZoneId", _f.timeZoneId)
        .field("isActive", _f.isActive)
        .field("professionals", _f.professionals)
        .finish();
}

} // namespace models
