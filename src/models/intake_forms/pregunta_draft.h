#pragma once

#include "app_export.h"
#include "models/intake_forms/opcion_draft.h"
#include "models/shared/pregunta_admision.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One question of an intake form being edited. Options, bounds and labels are
// kept whatever the type, so switching type and back loses nothing; `toModel`
// sends only what the type uses.
class APP_EXPORT PreguntaDraft
{
public:
    struct Values {
        std::optional<QString> id;
        QString pregunta;
        QString descripcion;
        models::TipoPregunta tipo = models::TipoPregunta::textoCorto;
        bool obligatoria = false;
        QStringList opciones;
        std::optional<int> minimo;
        std::optional<int> maximo;
        QString etiquetaMinimo;
        QString etiquetaMaximo;
    };

    // Takes its key first, then one key per option in order.
    PreguntaDraft();
    explicit PreguntaDraft(Values values);

    static PreguntaDraft from(const models::PreguntaAdmision &pregunta);
    // The same question as a new one: no server id, new keys.
    PreguntaDraft copia() const;
    models::PreguntaAdmision toModel() const;

    // The next value of the counter shared by questions and options.
    static int siguienteClave();

    int clave = 0;
    std::optional<QString> id;
    QString pregunta;
    QString descripcion;
    models::TipoPregunta tipo = models::TipoPregunta::textoCorto;
    bool obligatoria = false;
    QList<OpcionDraft> opciones;
    std::optional<int> minimo;
    std::optional<int> maximo;
    QString etiquetaMinimo;
    QString etiquetaMaximo;
};

// Single choice, ticks and list: the types answered by picking options.
APP_EXPORT bool esTipoConOpciones(models::TipoPregunta tipo);
