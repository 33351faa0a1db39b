#pragma once

#include "models/notes/razonamiento_paso_dto.h"
#include "models/notes/seccion_nota_dto.h"
#include "models/templates/seccion_plantilla_dto.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the generation displays draw while a note is written: the step the
// AI is on, its reasoning so far and the sections written so far. The note
// screen fills it from its model on every change.
struct NoteGenerationState {
    QString subtitulo;
    // The current step, 1 to 5.
    int paso = 1;
    // The five steps' texts, and the current step's short label.
    QStringList pasosGeneracion;
    QString pasoLabel;
    bool realtimeConnected = false;
    int thinkingSeconds = 0;
    QList<models::RazonamientoPasoDto> razonamientoPasos;
    // The template's sections (S, O, A, P when empty) and the sections written.
    QList<models::SeccionPlantillaDto> seccionesPlantilla;
    QList<models::SeccionNotaDto> seccionesPreview;
    bool vistaPreviaVisible = false;
};
