#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppScreen;
class CollapsingTitleBar;
class NoMolestarDiaViewModel;

// The compact day editor: weekday pills, silence all day, and the band of
// hours with its optional midday break; "Listo" in the bottom bar.
class APP_EXPORT NoMolestarDiaCompact : public QWidget
{
    Q_OBJECT

public:
    explicit NoMolestarDiaCompact(NoMolestarDiaViewModel *viewModel, QWidget *parent = nullptr);

private:
    void refresh();

    NoMolestarDiaViewModel *_viewModel;
    AppScreen *_screen;
    CollapsingTitleBar *_titleBar;
    AppButton *_done;
};
