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

// An image placed in a note; the markdown refers to it as "nota-imagen:" + id.
class APP_EXPORT NotaImagenDto
{
public:
    struct Fields {
        QString id;
        QString url;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    NotaImagenDto() = default;
    explicit NotaImagenDto(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError when `id` is missing or
    // null, or any value (nested records included) has the wrong kind.
    static NotaImagenDto fromJson(const core::Json &json);
    static NotaImagenDto fromJson(const core::JsonReader &reader);
    // Every key, in order; absent values as null.
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &url() const { return _f.url; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const NotaImagenDto &, const NotaImagenDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const NotaImagenDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
