#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class NoMolestarDiaViewModel;

// The day editor as a desktop page: the settings header with "Listo", the
// form in a card at most 560 wide, top left.
class APP_EXPORT NoMolestarDiaDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxCardWidth = 560;

    explicit NoMolestarDiaDesktopLayout(NoMolestarDiaViewModel *viewModel, QWidget *parent = nullptr);

private:
    void refresh();

    NoMolestarDiaViewModel *_viewModel;
    AppButton *_done;
};
