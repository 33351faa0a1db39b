#pragma once

#include "app_export.h"
#include "models/notes/razonamiento_paso_dto.h"

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>

class AppScrollArea;
class QVBoxLayout;

// The reasoning steps the AI reported for a note, under the overline
// "RAZONAMIENTO": one row a step with its headline and, when the step has a
// detail that adds something, a chevron that opens and closes the detail.
// Live, the last step is the one in progress and the list follows the newest
// step. The opened steps stay open across new steps and redraws.
class APP_EXPORT RazonamientoCard : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QList<models::RazonamientoPasoDto> pasos;
        bool enVivo = false;
        // "Ocultar" at the right of the heading (only without `onCerrar`).
        std::function<void()> onToggle;
        // "Cerrar" at the right of the heading.
        std::function<void()> onCerrar;
        // The list takes the height the card is given instead of a 200 px box.
        bool llenarAlto = false;
    };

    static constexpr int kListHeight = 200;

    explicit RazonamientoCard(Params params, QWidget *parent = nullptr);
    // New steps and the live flag; the actions and the height stay.
    void setParams(Params params);

    int rowCount() const { return int(_rows.size()); }
    AppScrollArea *scrollArea() const { return _scroll; }
    // The `orden` of the steps whose detail is open.
    const QSet<int> &abiertos() const { return _abiertos; }
    // Opens or closes a step's detail, as a click on its row does.
    void toggleStep(int orden);

private:
    class StepRow;
    void sync();

    Params _params;
    AppScrollArea *_scroll = nullptr;
    QVBoxLayout *_list = nullptr;
    QList<StepRow *> _rows;
    QList<models::RazonamientoPasoDto> _shown;
    QSet<int> _abiertos;
    int _lastCount = 0;
    bool _followEnd = false;
};
