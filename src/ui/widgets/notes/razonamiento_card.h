#pragma once

#include "app_export.h"
#include "models/notes/razonamiento_paso_dto.h"

#include <QList>
#include <QWidget>

#include <functional>

class QVBoxLayout;
class TextLine;

// The reasoning steps the AI reported while writing a note, numbered, each
// as its headline and (when it adds something) its detail. Live, the last
// step stands out and new steps are appended without redrawing the others.
class APP_EXPORT RazonamientoCard : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QList<models::RazonamientoPasoDto> pasos;
        bool enVivo = false;
        std::function<void()> onToggle;
        std::function<void()> onCerrar;
    };

    explicit RazonamientoCard(Params params, QWidget *parent = nullptr);
    void setParams(Params params);
    int rowCount() const { return _rows.size(); }

private:
    void sync();

    Params _params;
    QVBoxLayout *_list = nullptr;
    TextLine *_empty = nullptr;
    QList<QList<TextLine *>> _rows;
    QList<models::RazonamientoPasoDto> _shown;
};
