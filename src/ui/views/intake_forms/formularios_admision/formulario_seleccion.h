#pragma once

#include "app_export.h"

#include <QString>

#include <optional>

// What the desktop form list's editor shows: a listed form by id, or a new,
// unsaved form (no id). Two selections of a new form are equal.
struct APP_EXPORT FormularioSeleccion {
    std::optional<QString> id;

    static FormularioSeleccion nuevo() { return {}; }
    // The id, or "nuevo"; part of the editor's key.
    QString text() const { return id.value_or(QStringLiteral("nuevo")); }
    friend bool operator==(const FormularioSeleccion &, const FormularioSeleccion &) = default;
};
