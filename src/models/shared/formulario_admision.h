#pragma once

#include "app_export.h"
#include "core/json.h"
#include "models/shared/pregunta_admision.h"
#include "models/shared/respuesta_formulario_dto.h"
#include "models/shared/respuesta_pregunta_dto.h"
#include "models/shared/tipo_pregunta.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <utility>

namespace models {

// An intake form (formulario de admisión) a therapist designs and a
// prospective patient fills before asking for a first appointment. Including
// this header brings the questions, their types and the completed-intake
// records along, since every holder of a form needs them.
class APP_EXPORT FormularioAdmision
{
public:
    struct Fields {
        QString id;
        QString nombre;
        QString descripcion;
        QList<PreguntaAdmision> preguntas; // in display order
        int respuestas = 0;                // completed intakes received
        bool enLink = false;               // the form of the therapist's public link
        bool esInfantojuvenil = false;     // for children and adolescents; otherwise adults

        friend bool operator==(const Fields &, const Fields &) = default;
    };

    FormularioAdmision() = default;
    explicit FormularioAdmision(Fields fields) : _f(std::move(fields)) {}

    static FormularioAdmision fromJson(const core::Json &json);
    static FormularioAdmision fromJson(const core::JsonReader &reader);
    core::Json toJson() const;

    const QString &id() const { return _f.id; }
    const QString &nombre() const { return _f.nombre; }
    const QString &descripcion() const { return _f.descripcion; }
    const QList<PreguntaAdmision> &preguntas() const { return _f.preguntas; }
    int respuestas() const { return _f.respuestas; }
    bool enLink() const { return _f.enLink; }
    bool esInfantojuvenil() const { return _f.esInfantojuvenil; }

    const Fields &fields() const { return _f; }

    friend bool operator==(const FormularioAdmision &, const FormularioAdmision &) = default;
    std::size_t hash() const;
    QString toString() const;

private:
    Fields _f;
};

inline std::size_t qHash(const FormularioAdmision &record, std::size_t seed = 0) noexcept
{
    return record.hash() ^ seed;
}

} // namespace models
