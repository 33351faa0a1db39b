#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppScreen;
class EditarDiaViewModel;

// "/editar-dia-view": Monday's opening hours, break and the weekdays they are
// copied to, one layout for every window size. The form is rebuilt from the
// view model on each notification; the save bar keeps its button.
class APP_EXPORT EditarDiaView : public QWidget
{
    Q_OBJECT

public:
    explicit EditarDiaView(EditarDiaViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~EditarDiaView() override;

    EditarDiaViewModel *viewModel() const { return _viewModel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    EditarDiaViewModel *_viewModel;
    AppScreen *_screen;
    AppButton *_save;
    bool _initialised = false;
};
