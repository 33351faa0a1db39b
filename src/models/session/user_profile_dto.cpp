/*
 * Carries the profile between JSON, a hash and a readable text. All four fields are optional on
 * reading, so a reply without some of them still gives a profile.
 */
#include "models/session/user_profile_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_text.h"

namespace models {

UserProfileDto UserProfileDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

UserProfileDto UserProfileDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    f.userName = r.opt<QString>("userName");
    f.name = r.opt<QString>("name");
    f.surname = r.opt<QString>("surname");
    f.email = r.opt<QString>("email");
    // The fields are moved into the record, so f must not be used after this.
    return UserProfileDto(std::move(f));
}

core::Json UserProfileDto::toJson() const
{
    core::JsonWriter w;
    // Uses the key names that fromJson reads; a rename has to be made in both.
    w.put("userName", _f.userName).put("name", _f.name).put("surname", _f.surname).put("email", _f.email);
    return w.json();
}

std::size_t UserProfileDto::hash() const
{
    // Covers the four fields that operator== compares, which keeps equal profiles on equal hashes.
    return RecordHash("UserProfileDto").add(_f.userName).add(_f.name).add(_f.surname).add(_f.email).value();
}

QString UserProfileDto::toString() const
{
    return RecordText("UserProfileDto")
        .field("userName", _f.userName)
        .field("name", _f.name)
        .field("surname", _f.surname)
        .field("email", _f.email)
        .finish();
}

} // namespace models
