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

// A remark the therapist made during the session, with the turns it refers to.
//
// Its text form carries the remark: never log it.
class APP_EXPORT NotaTerapeutaDto
{
public:
    struct Fields {
        QString texto;
        std::optional<QString> sesionId;
        QList<int> turnos;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    NotaTerapeutaDto() = default;
    explicit NotaTerapeutaDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when any value (nested records included) has
    // the wrong kind.
    static NotaTerapeutaDto fromJson(const core::Json &json);
    static NotaTerapeutaDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &texto() const { return _f.texto; }
    const std::optional<QString> &sesionId() const { return _f.sesionId; }
    const QList<int> &turnos() const { return _f.turnos; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const NotaTerapeutaDto &, const NotaTerapeutaDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const NotaTerapeutaDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
