#pragma once

#include "app_export.h"
#include "models/notes/razonamiento_paso_dto.h"

#include <QList>
#include <QWidget>

#include <functional>

class AppScrollArea;
class TextLine;

// The desktop generation page's reasoning column: "Razonamiento de Halvora"
// with a small spinner, then the steps the AI reported so far, numbered, each
// as its headline (bold when a detail follows) and its detail. The last step
// stands out, new steps are appended below the others without laying them out
// again, and the list keeps its newest step in view.
class APP_EXPORT RazonamientoDesktop : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QList<models::RazonamientoPasoDto> pasos;
        bool enVivo = false;
        // The most the list may take before it scrolls on its own; 0: all of
        // it, in whatever scrolls around the card.
        int maxAlto = 0;
    };

    explicit RazonamientoDesktop(Params params, QWidget *parent = nullptr);
    void setParams(Params params);
    int rowCount() const { return int(_rows.size()); }
    // The list's own scroll area (null without `maxAlto`).
    AppScrollArea *scrollArea() const { return _scroll; }

private:
    class StepList;
    void sync();
    void fitScroll();

    Params _params;
    StepList *_list = nullptr;
    AppScrollArea *_scroll = nullptr;
    TextLine *_empty = nullptr;
    QList<QList<TextLine *>> _rows;
    QList<models::RazonamientoPasoDto> _shown;
    bool _followEnd = false;
    bool _coloredLive = false;
};
