#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <utility>

namespace models {

// What cancelling a whole series would cancel: how many appointments, the
// server's sentence about it and the appointments' times as texts.
class APP_EXPORT SeriesCancellationPreviewDto
{
public:
    struct Fields {
        int count = 0;
        QString message;
        QStringList appointmentWhens;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    SeriesCancellationPreviewDto() = default;
    explicit SeriesCancellationPreviewDto(Fields fields) : _f(std::move(fields)) {}

    // Every "appointmentWhens" item must be a text.
    static SeriesCancellationPreviewDto fromJson(const core::Json &json);
    static SeriesCancellationPreviewDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    int count() const { return _f.count; }
    const QString &message() const { return _f.message; }
    const QStringList &appointmentWhens() const { return _f.appointmentWhens; }
    const Fields &fields() const { return _f; }

    friend bool operator==(const SeriesCancellationPreviewDto &, const SeriesCancellationPreviewDto &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const SeriesCancellationPreviewDto &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
