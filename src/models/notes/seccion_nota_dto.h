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

// One section of a clinical note: its code in the template, its title and its
// body in markdown (with transcript references and note images).
//
// Its text form carries the note: never log it.
class APP_EXPORT SeccionNotaDto
{
public:
    struct Fields {
        QString codigo;
        QString titulo;
        QString cuerpo; // markdown

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    SeccionNotaDto() = default;
    explicit SeccionNotaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when any value (nested records included) has
    // the wrong kind.
    static SeccionNotaDto fromJson(const core::Json &json);
    static SeccionNotaDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &codigo() const { return _f.codigo; }
    const QString &titulo() const { return _f.titulo; }
    const QString &cuerpo() const { return _f.cuerpo; }

    const Fields &fields() const { return _f; }

    // The same section with another body (the therapist's edit).
    SeccionNotaDto withCuerpo(QString cuerpo) const;

    friend bool operator==(const SeccionNotaDto &, const SeccionNotaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const SeccionNotaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
