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

// A suggestion that compares the note with an earlier session, and the
// therapist's vote on it.
//
// Its text form carries the note: never log it.
class APP_EXPORT SugerenciaNotaDto
{
public:
    struct Fields {
        QString id; // used to vote
        int orden = 0;
        QString texto; // markdown
        QString sesionReferidaId; // empty: the note's own session
        int numeroSesion = 0;
        QList<int> turnos; // turns of the referred session's transcript
        std::optional<int> voto; // none before voting, else 0 or 1

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    SugerenciaNotaDto() = default;
    explicit SugerenciaNotaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `id` is missing or
    // null, or any value (nested records included) has the wrong kind.
    static SugerenciaNotaDto fromJson(const core::Json &json);
    static SugerenciaNotaDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    int orden() const { return _f.orden; }
    const QString &texto() const { return _f.texto; }
    const QString &sesionReferidaId() const { return _f.sesionReferidaId; }
    int numeroSesion() const { return _f.numeroSesion; }
    const QList<int> &turnos() const { return _f.turnos; }
    const std::optional<int> &voto() const { return _f.voto; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const SugerenciaNotaDto &, const SugerenciaNotaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const SugerenciaNotaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
