#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class RoleChooserViewModel;
class FailureLine;

// "/role-chooser-view": patient or professional, the same single column in
// every window size.
class APP_EXPORT RoleChooserView : public QWidget
{
    Q_OBJECT

public:
    // The view makes its view model when none is given, and owns it.
    explicit RoleChooserView(RoleChooserViewModel *viewModel = nullptr, QWidget *parent = nullptr);

    RoleChooserViewModel *viewModel() const { return _viewModel; }

private:
    void refresh();

    RoleChooserViewModel *_viewModel;
    FailureLine *_error;
    AppButton *_patient;
    AppButton *_professional;
    AppButton *_logout;
};
