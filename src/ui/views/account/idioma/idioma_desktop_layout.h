#pragma once

#include "app_export.h"

#include <QWidget>

class IdiomaViewModel;

// "Idioma" on the desktop: one card of mutually exclusive rows, only Spanish
// selected and enabled.
class APP_EXPORT IdiomaDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit IdiomaDesktopLayout(IdiomaViewModel *viewModel, QWidget *parent = nullptr);
};
