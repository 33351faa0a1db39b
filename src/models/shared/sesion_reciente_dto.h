#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One recent session of a patient, as the patient record carries it: which
// one, when, and what it was about.
//
// Its text form carries the summary and key points: never log it.
class APP_EXPORT SesionRecienteDto
{
public:
    struct Fields {
        QString id;
        int numero = 0;
        QDateTime cuando; // UTC
        std::optional<QString> resumen;
        QStringList hitos;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    SesionRecienteDto() = default;
    explicit SesionRecienteDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `id`, `numero` or `cuando` is missing or
    // null, or any value has the wrong kind.
    static SesionRecienteDto fromJson(const core::Json &json);
    static SesionRecienteDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    int numero() const { return _f.numero; }
    const QDateTime &cuando() const { return _f.cuando; }
    const std::optional<QString> &resumen() const { return _f.resumen; }
    const QStringList &hitos() const { return _f.hitos; }

    const Fields &fields() const { return _f; }

    // A summary that is not blank or at least one key point: something the
    // pre-session recap can show.
    bool hasSummaryOrKeyPoints() const;

    friend bool operator==(const SesionRecienteDto &, const SesionRecienteDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const SesionRecienteDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
