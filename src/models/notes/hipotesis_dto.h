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

// A clinical hypothesis of a note, its evidence and the transcript turns that
// support it.
//
// Its text form carries the note: never log it.
class APP_EXPORT HipotesisDto
{
public:
    struct Fields {
        QString hipotesis;
        QString evidencia;
        QList<int> turnos; // orders of transcript turns

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    HipotesisDto() = default;
    explicit HipotesisDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when any value (nested records included) has
    // the wrong kind.
    static HipotesisDto fromJson(const core::Json &json);
    static HipotesisDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &hipotesis() const { return _f.hipotesis; }
    const QString &evidencia() const { return _f.evidencia; }
    const QList<int> &turnos() const { return _f.turnos; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const HipotesisDto &, const HipotesisDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const HipotesisDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
