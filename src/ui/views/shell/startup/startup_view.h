#pragma once

#include "app_export.h"

#include <QWidget>

#include <optional>

class QLabel;
class StartupViewModel;

// The splash of the first route: the application icon and a spinner on the
// dark background while the view model decides where the application opens.
// The decision starts once the splash has been shown, and once per screen.
class APP_EXPORT StartupView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kIconSize = 128;
    // From the top of the icon area to the top of the spinner.
    static constexpr int kSpinnerOffset = 152;
    // From the top of the spinner to the top of the line saying what the
    // splash waits for.
    static constexpr int kWaitingOffset = 60;

    explicit StartupView(QWidget *parent = nullptr);
    // Tests hand in a view model built with their own launch address.
    explicit StartupView(StartupViewModel *viewModel, QWidget *parent = nullptr);
    ~StartupView() override;

    StartupViewModel *viewModel() const { return _viewModel; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutSplash();
    void showWaiting();

    StartupViewModel *_viewModel;
    QLabel *_icon;
    QWidget *_spinner;
    QLabel *_waiting;
    bool _started = false;
};
