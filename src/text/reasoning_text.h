#pragma once

// How a reasoning step of note generation is shown: the server may send
// "headline#@detail"; the detail is shown only when it adds something the
// headline does not already say.

#include "app_export.h"

#include <QString>

#include <optional>

namespace ui {

struct PasoVisible {
    QString titulo;                // never null, may be empty
    std::optional<QString> cuerpo; // none when the step has no detail worth showing
    bool operator==(const PasoVisible &) const = default;
};

APP_EXPORT PasoVisible partirRazonamiento(const QString &texto);

// The headline alone, or headline + "\n" + detail.
APP_EXPORT QString textoRazonamientoVisible(const QString &texto);

} // namespace ui
