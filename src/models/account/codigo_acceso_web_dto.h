#pragma once

#include "app_export.h"
#include "core/json.h"

#include <QString>

#include <utility>

namespace models {

// The address of a page of the service on which the therapist is already
// signed in (where credits are bought). It carries a one-time code: never log it.
class APP_EXPORT CodigoAccesoWebDto
{
public:
    CodigoAccesoWebDto() = default;
    explicit CodigoAccesoWebDto(QString url) : _url(std::move(url)) {}

    static CodigoAccesoWebDto fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &url() const { return _url; }

    friend bool operator==(const CodigoAccesoWebDto &, const CodigoAccesoWebDto &) = default;

private:
    QString _url;
};

} // namespace models
