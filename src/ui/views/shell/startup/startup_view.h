#pragma once

#include "app_export.h"

#include <QWidget>

#include <optional>

class AppButton;
class QLabel;
class StartupViewModel;

// The splash of the first route: the application icon and a spinner on the
// dark background while the view model decides where the application opens.
// The decision starts once the splash has been shown, and once per screen.
// When a load of the decision failed, the spinner gives way to what failed
// and "Reintentar".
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
    // The failure's line at most this wide; the retry button this far below it.
    static constexpr int kFailureMaxWidth = 400;
    static constexpr int kRetryGap = 16;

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
    void showState();

    StartupViewModel *_viewModel;
    QLabel *_icon;
    QWidget *_spinner;
    QLabel *_waiting;
    QLabel *_failure;
    AppButton *_retry;
    bool _started = false;
};
