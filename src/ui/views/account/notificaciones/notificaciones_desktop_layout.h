#pragma once

#include "app_export.h"
#include "models/account/staff_notification_category.h"

#include <QHash>
#include <QWidget>

class AppCard;
class AppSkeleton;
class IconGlyph;
class LoadFailedNotice;
class NotificacionesViewModel;
class SettingsToggleRow;
class TextLine;

// The notifications page beside the shell's sidebar: the dark do-not-disturb
// banner, four cards of switches in a wrapping row and the closing note.
// Built once; notifications update the same widgets.
class APP_EXPORT NotificacionesDesktopLayout : public QWidget
{
    Q_OBJECT

public:
    explicit NotificacionesDesktopLayout(NotificacionesViewModel *viewModel, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    static bool darkTheme();
    void applyBannerColours();
    void sync();

    NotificacionesViewModel *_vm;
    TextLine *_error;
    LoadFailedNotice *_loadFailed;
    AppSkeleton *_skeleton;
    AppCard *_dndBanner;
    AppCard *_bannerTile;
    IconGlyph *_bannerIcon;
    IconGlyph *_bannerChevron;
    TextLine *_bannerTitle;
    TextLine *_bannerText;
    bool _bannerDark = false;
    TextLine *_dndState;
    TextLine *_dndStatus;
    QHash<StaffNotificationCategory, SettingsToggleRow *> _rows;
};
