#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/tipo_pregunta.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>

namespace models {

// One question of an intake form. A question the therapist has not saved yet
// has no `id`; its answers then refer to it by its text.
class APP_EXPORT PreguntaAdmision
{
public:
    struct Fields {
        std::optional<QString> id;
        QString pregunta;
        QString descripcion;
        TipoPregunta tipo = TipoPregunta::textoCorto;
        bool obligatoria = false;
        QStringList opciones; // for opcionUnica, casillas and lista
        std::optional<int> minimo; // for numero and escala
        std::optional<int> maximo;
        std::optional<QString> etiquetaMinimo; // for escala
        std::optional<QString> etiquetaMaximo;

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    PreguntaAdmision() = default;
    explicit PreguntaAdmision(Fields fields) : _f(std::move(fields)) {}

    // Throws core::JsonTypeError for a value of the wrong kind and
    // TipoPreguntaError for an unknown `tipo`.
    static PreguntaAdmision fromJson(const core::Json &json);
    static PreguntaAdmision fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const std::optional<QString> &id() const { return _f.id; }
    const QString &pregunta() const { return _f.pregunta; }
    const QString &descripcion() const { return _f.descripcion; }
    TipoPregunta tipo() const { return _f.tipo; }
    bool obligatoria() const { return _f.obligatoria; }
    const QStringList &opciones() const { return _f.opciones; }
    const std::optional<int> &minimo() const { return _f.minimo; }
    const std::optional<int> &maximo() const { return _f.maximo; }
    const std::optional<QString> &etiquetaMinimo() const { return _f.etiquetaMinimo; }
    const std::optional<QString> &etiquetaMaximo() const { return _f.etiquetaMaximo; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const PreguntaAdmision &, const PreguntaAdmision &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const PreguntaAdmision &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
