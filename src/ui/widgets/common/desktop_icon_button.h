#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/tap_surface.h"

#include <optional>

// A small square button of a desktop editor (duplicate, move, delete a part).
// Without an action it is drawn at 40 % and takes no clicks.
class APP_EXPORT DesktopIconButton : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        AppIcon icon;
        QString tooltip;
        std::function<void()> onPressed;
        std::optional<ThemeColor> iconColor;
    };

    static constexpr double kDisabledOpacity = 0.4;

    explicit DesktopIconButton(Params params, QWidget *parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
