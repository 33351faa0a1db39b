#pragma once

#include "app_export.h"
#include "ui/widgets/common/model_state_layout.h"

#include <QList>
#include <QWidget>

class ClientChoiceTile;
class FailureLine;
class IntakeFormViewModel;
class PreguntaAdmisionInput;
class QVBoxLayout;
class TextLine;

// The desktop layout of the intake form: the step rail beside the form card
// from 872 wide (above it when narrower), the card holding the patient's
// data, the questions, the modality and "Atrás" / "Continuar".
class APP_EXPORT IntakeFormDesktop : public QWidget, public ModelStateLayout
{
    Q_OBJECT

public:
    static constexpr int kRailFrom = 872;
    static constexpr int kRailGap = 32;
    // The rail's width beside the card at `width`.
    static int railWidthFor(int width);

    explicit IntakeFormDesktop(IntakeFormViewModel *viewModel, QWidget *parent = nullptr);

    void showModelState() override;

private:
    void refresh();
    void rebuildRail();

    IntakeFormViewModel *_vm;
    QWidget *_rail;
    QVBoxLayout *_railColumn;
    FailureLine *_formError;
    QList<ClientChoiceTile *> _tiles;
    QList<PreguntaAdmisionInput *> _inputs;
    QString _railState;
};
