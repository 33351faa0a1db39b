#pragma once

#include "app_export.h"

#include <QWidget>

class DiasLibresViewModel;

// The desktop days-off page: breadcrumbs back to "Disponibilidad", the title
// "Días libres y bloqueos" with "Nuevo bloqueo", and the block list.
class APP_EXPORT DiasLibresDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit DiasLibresDesktop(DiasLibresViewModel *viewModel, QWidget *parent = nullptr);

private:
    void refresh();

    DiasLibresViewModel *_viewModel;
    QWidget *_listSlot;
};
