#pragma once

#include "app_export.h"

#include <QWidget>

class AppButton;
class AppScreen;
class NoMolestarViewModel;
class StickyBottomBar;
class TextLine;

// The compact do-not-disturb screen: the switch, the two schedules, the
// week's summary, the exceptions and one day on a timeline, with the save
// button in the bottom bar and a failed save's message just above it.
class APP_EXPORT NoMolestarCompact : public QWidget
{
    Q_OBJECT

public:
    explicit NoMolestarCompact(NoMolestarViewModel *viewModel, QWidget *parent = nullptr);

private:
    void refresh();

    NoMolestarViewModel *_viewModel;
    AppScreen *_screen;
    StickyBottomBar *_bar;
    TextLine *_error;
    AppButton *_save;
};
