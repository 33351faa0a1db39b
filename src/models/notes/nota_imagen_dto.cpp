/*
 * Carries an image's id and url between JSON and a small record that can also be hashed and
 * printed.
 */
#include "models/notes/nota_imagen_dto.h"

#include "models/shared/record_hash.h"
#include "models/shared/record_reading.h"
#include "models/shared/record_text.h"

namespace models {

NotaImagenDto NotaImagenDto::fromJson(const core::Json &json)
{
    return fromJson(core::JsonReader(json));
}

NotaImagenDto NotaImagenDto::fromJson(const core::JsonReader &r)
{
    Fields f;
    // Required, unlike url, because the note's markdown finds the image through this id; a missing
    // one raises an exception instead of leaving an image nothing can refer to.
    f.id = r.req<QString>("id");
    f.url = r.str("url");
    return NotaImagenDto(std::move(f));
}

core::Json NotaImagenDto::toJson() const
{
    core::JsonWriter w;
    w.put("id", _f.id)
        .put("url", _f.url);
    return w.json();
}

std::size_t NotaImagenDto::hash() const
{
    return RecordHash("NotaImagenDto")
        .add(_f.id)
        .add(_f.url)
        .value();
}

QString NotaImagenDto::toString() const
{
    return RecordText("NotaImagenDto")
        .field("id", _f.id)
        .field("url", _f.url)
        .finish();
}

} // namespace models
