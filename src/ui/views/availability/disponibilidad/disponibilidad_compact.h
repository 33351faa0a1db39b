#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QWidget>

class AppButton;
class AppScreen;
class DisponibilidadViewModel;
class LoadFailedNotice;
class QVBoxLayout;
class TextLine;

// The compact availability editor: one day at a time, picked from the week's
// strip, its hour cells three per row, the repeat card and a sticky save bar.
// The day strip and the content are rebuilt from the view model on each
// notification; the bars keep their widgets.
class APP_EXPORT DisponibilidadCompact : public QWidget
{
    Q_OBJECT

public:
    explicit DisponibilidadCompact(DisponibilidadViewModel *viewModel, QWidget *parent = nullptr);

    // Opens the copy sheet (the compact form of the copy to other days).
    core::Task<> openCopySheet();

private:
    void refresh();
    QWidget *buildDayStrip();
    QWidget *buildContent();
    QWidget *buildDayCard();
    QWidget *buildSlots();
    QWidget *buildRepeatCard();

    DisponibilidadViewModel *_viewModel;
    AppScreen *_screen;
    QWidget *_weekNav;
    TextLine *_month;
    QWidget *_previous;
    QWidget *_title;
    TextLine *_summary;
    LoadFailedNotice *_loadError;
    AppButton *_save;
};
