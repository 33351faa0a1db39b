#pragma once

#include "app_export.h"

#include <QWidget>

class IntakeWelcomeViewModel;
class LayoutHost;

// "/intake-welcome-view": the therapist, the three steps of the intake, the
// consent and "Comenzar". Compact page, or the desktop layout from the
// expanded window class up; both over one view model, loaded once.
class APP_EXPORT IntakeWelcomeView : public QWidget
{
    Q_OBJECT

public:
    explicit IntakeWelcomeView(bool preview = false, IntakeWelcomeViewModel *viewModel = nullptr,
                               QWidget *parent = nullptr);
    ~IntakeWelcomeView() override;

    IntakeWelcomeViewModel *viewModel() const { return _viewModel; }
    LayoutHost *host() const { return _host; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    IntakeWelcomeViewModel *_viewModel;
    LayoutHost *_host;
    bool _loaded = false;
};
