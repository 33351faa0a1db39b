#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/account/account_tile_tone.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>

// A tappable card leading to another account page: an icon square in the
// tone's colours, the title over the subtitle and a trailing chevron.
class APP_EXPORT AccountNavTile : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        AppIcon icon;
        QString title;
        QString subtitle;
        std::function<void()> onTap;
        AccountTileTone tone = AccountTileTone::primary;
    };

    explicit AccountNavTile(Params params, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
