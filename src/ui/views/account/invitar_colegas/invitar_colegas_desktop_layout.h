#pragma once

#include "app_export.h"

#include <QWidget>

class InvitarColegasViewModel;
class WidgetSlot;

// "Invita a colegas" on the desktop: the link card beside the steps.
class APP_EXPORT InvitarColegasDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit InvitarColegasDesktopLayout(InvitarColegasViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    InvitarColegasViewModel *_vm;
    WidgetSlot *_content;
};
