/*
 * Declares the general note page, which takes over the view model it is given and shows that
 * model's state through the three widgets it keeps.
 */
#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class NotaGeneralEditor;
class NotaGeneralViewModel;
class TextLine;

// "/nota-general-view": one layout for every window size.
class APP_EXPORT NotaGeneralView : public QWidget
{
    Q_OBJECT

public:
    // The view owns its view model.
    NotaGeneralView(NotaGeneralViewModel *viewModel, QString nombrePaciente, QWidget *parent = nullptr);
    ~NotaGeneralView() override;

    NotaGeneralViewModel *viewModel() const { return _viewModel; }
    NotaGeneralEditor *editor() const { return _editor; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Copies the view model's state into the widgets; safe to repeat, as it creates nothing.
    void refresh();

    NotaGeneralViewModel *_viewModel;
    NotaGeneralEditor *_editor;
    TextLine *_error;
    AppButton *_save;
};
