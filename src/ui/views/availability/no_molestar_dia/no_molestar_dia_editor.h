#pragma once

#include "app_export.h"

#include <QWidget>

class NoMolestarDiaViewModel;
class QVBoxLayout;

// The form of the day editor in the dialog and on the desktop page: silence
// all day, or "Desde" and "Hasta" side by side with an optional midday break.
class APP_EXPORT NoMolestarDiaEditor : public QWidget
{
    Q_OBJECT

public:
    explicit NoMolestarDiaEditor(NoMolestarDiaViewModel *viewModel, QWidget *parent = nullptr);

private:
    void refresh();

    NoMolestarDiaViewModel *_viewModel;
    QVBoxLayout *_layout;
    QWidget *_content = nullptr;
};
