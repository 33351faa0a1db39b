#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class NoMolestarDiaViewModel;

// The day editor as a desktop dialog, 480 wide, over the do-not-disturb
// page. It has its own view model, started from the weekday the page handed
// over; "Listo" writes the day into the draft and closes it.
class APP_EXPORT NoMolestarDiaDialog : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 480;

    explicit NoMolestarDiaDialog(QWidget *parent = nullptr);
    ~NoMolestarDiaDialog() override;

    NoMolestarDiaViewModel *viewModel() const { return _viewModel; }

private:
    void refresh();

    NoMolestarDiaViewModel *_viewModel;
    AppButton *_done;
};
