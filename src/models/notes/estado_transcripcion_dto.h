#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/record_codes.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// How far a session's transcription has come, while a note waits for it.
class APP_EXPORT EstadoTranscripcionDto
{
public:
    struct Fields {
        EstadoTranscripcion estado = EstadoTranscripcion::grabando;
        int tramosListos = 0;
        std::optional<int> totalTramos; // none until the server knows the total

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    EstadoTranscripcionDto() = default;
    explicit EstadoTranscripcionDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `estado` or `tramosListos` is missing or
    // null, or a value has the wrong kind.
    static EstadoTranscripcionDto fromJson(const core::Json &json);
    static EstadoTranscripcionDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    EstadoTranscripcion estado() const { return _f.estado; }
    int tramosListos() const { return _f.tramosListos; }
    const std::optional<int> &totalTramos() const { return _f.totalTramos; }

    const Fields &fields() const { return _f; }

    // Complete, with or without missing tramos: the wait for the transcript ends.
    bool isFinal() const { return isTranscripcionFinal(_f.estado); }

    friend bool operator==(const EstadoTranscripcionDto &, const EstadoTranscripcionDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const EstadoTranscripcionDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
