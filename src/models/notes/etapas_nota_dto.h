#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// Progress of one note generation run, stage by stage (0 pending, 1 running,
// 2 done). A default-constructed record is the stage record a note has before
// the server sent one: all stages pending, an estimate of one minute.
class APP_EXPORT EtapasNotaDto
{
public:
    struct Fields {
        int lectura = 0; // stage 1: reading the transcript
        int correccion = 0; // stage 2: who speaks
        int analisis = 0; // stage 3: themes and moments
        int redaccion = 0; // stage 4: writing
        int revision = 0; // stage 5: verifying
        std::optional<QDateTime> iniciadaEn; // a new value marks a new run
        int duracionEstimadaMs = 60000;
        bool hayNotaAnterior = false; // an earlier note to check coherence against

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    EtapasNotaDto() = default;
    explicit EtapasNotaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when any value (nested records included) has
    // the wrong kind.
    static EtapasNotaDto fromJson(const core::Json &json);
    static EtapasNotaDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    int lectura() const { return _f.lectura; }
    int correccion() const { return _f.correccion; }
    int analisis() const { return _f.analisis; }
    int redaccion() const { return _f.redaccion; }
    int revision() const { return _f.revision; }
    const std::optional<QDateTime> &iniciadaEn() const { return _f.iniciadaEn; }
    int duracionEstimadaMs() const { return _f.duracionEstimadaMs; }
    bool hayNotaAnterior() const { return _f.hayNotaAnterior; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const EtapasNotaDto &, const EtapasNotaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const EtapasNotaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
