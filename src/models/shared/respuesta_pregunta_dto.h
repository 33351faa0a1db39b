#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One answer of a completed intake. Types with a single value answer in
// `texto`; a `casillas` question lists the ticked options in `valores`.
class APP_EXPORT RespuestaPreguntaDto
{
public:
    struct Fields {
        QString preguntaId; // the question's id, or its text when it has none
        std::optional<QString> texto;
        QStringList valores;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    RespuestaPreguntaDto() = default;
    explicit RespuestaPreguntaDto(Fields fields) : _f(std::move(fields)) {}

    static RespuestaPreguntaDto fromJson(const core::Json &json);
    static RespuestaPreguntaDto fromJson(const core::JsonReader &reader);
    // The form in which the appointment request sends the answer: `texto` is
    // always written, null when absent.
    core::Json toJson() const;

    const QString &preguntaId() const { return _f.preguntaId; }
    const std::optional<QString> &texto() const { return _f.texto; }
    const QStringList &valores() const { return _f.valores; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const RespuestaPreguntaDto &, const RespuestaPreguntaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const RespuestaPreguntaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
