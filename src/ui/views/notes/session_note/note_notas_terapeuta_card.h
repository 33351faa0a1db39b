#pragma once

#include "app_export.h"
#include "models/notes/nota_terapeuta_dto.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The therapist's own remarks on a note, under "NOTAS DEL TERAPEUTA": each
// remark with a "(ver …)" reference to its turns unless its text already
// cites them; a reference opens that session's transcript.
class APP_EXPORT NoteNotasTerapeutaCard : public QWidget
{
    Q_OBJECT

public:
    using OnOpen = std::function<void(std::optional<QString> sesionId, QList<int> turnos)>;

    NoteNotasTerapeutaCard(const QList<models::NotaTerapeutaDto> &notas, OnOpen onOpen, QWidget *parent = nullptr);
};
