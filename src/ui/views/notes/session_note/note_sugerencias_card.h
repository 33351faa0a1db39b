#pragma once

#include "app_export.h"
#include "models/notes/nota_clinica_dto.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The AI's suggestions for a note: "Buscando sugerencias…" while they are
// being looked for, else the caution line and one row per suggestion, whose
// references open the cited session's transcript, with its two vote buttons
// (the one matching the suggestion's vote in the AI colour).
class APP_EXPORT NoteSugerenciasCard : public QWidget
{
    Q_OBJECT

public:
    using OnOpen = std::function<void(std::optional<QString> sesionId, QList<int> turnos)>;
    using OnVote = std::function<void(QString sugerenciaId, int voto)>;

    NoteSugerenciasCard(const models::NotaClinicaDto &nota, OnOpen onOpen, OnVote onVote, QWidget *parent = nullptr);
};
