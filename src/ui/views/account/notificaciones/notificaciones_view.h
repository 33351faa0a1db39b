#pragma once

#include "app_export.h"
#include "models/account/staff_notification_category.h"

#include <QHash>
#include <QWidget>

class AppButton;
class AppCard;
class AppSkeleton;
class AppSwitch;
class LoadFailedNotice;
class NotificacionesViewModel;
class TextLine;

// "/notificaciones-view": the notice categories and the do-not-disturb
// entry, compact or beside the shell's sidebar.
class APP_EXPORT NotificacionesView : public QWidget
{
    Q_OBJECT

public:
    explicit NotificacionesView(NotificacionesViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~NotificacionesView() override;

    NotificacionesViewModel *viewModel() const { return _vm; }

private:
    NotificacionesViewModel *_vm;
};

// The compact page: the do-not-disturb card, four sections of switches and
// the closing note. Built once; notifications update the same widgets.
class APP_EXPORT NotificacionesCompact : public QWidget
{
    Q_OBJECT

public:
    explicit NotificacionesCompact(NotificacionesViewModel *viewModel, QWidget *parent = nullptr);

private:
    void sync();

    NotificacionesViewModel *_vm;
    TextLine *_error;
    LoadFailedNotice *_loadFailed;
    AppSkeleton *_skeleton;
    AppCard *_dndCard;
    QWidget *_dndPill;
    TextLine *_dndStatus;
    QHash<StaffNotificationCategory, AppSwitch *> _switches;
};
