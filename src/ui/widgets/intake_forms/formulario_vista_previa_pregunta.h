#pragma once

#include "app_export.h"
#include "models/shared/formulario_admision.h"

#include <QWidget>

// One question as the patient will see it, in the editor's previews: its
// text, description and a sample of its answer (option chips, the scale's
// range, the number's bounds or the field's hint).
class APP_EXPORT FormularioVistaPreviaPregunta : public QWidget
{
    Q_OBJECT

public:
    explicit FormularioVistaPreviaPregunta(const models::PreguntaAdmision &pregunta, QWidget *parent = nullptr);

    // The hint of a scale or a number ("1 – 5 · Poco → Mucho", "Número ≥ 0 ≤ 120"),
    // else the type's own hint.
    static QString pista(const models::PreguntaAdmision &pregunta);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The previews' body: "Todavía no hay preguntas." or one card per question.
APP_EXPORT QWidget *buildVistaPreviaPreguntas(const QList<models::PreguntaAdmision> &preguntas);
