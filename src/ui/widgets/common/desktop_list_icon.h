#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/theme_color.h"

#include <QWidget>

#include <optional>

// The icon at the start of a list tile, in a rounded square that turns
// `surface` on the selected tile.
class APP_EXPORT DesktopListIcon : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        AppIcon icon;
        bool selected = false;
        std::optional<ThemeColor> iconColor;
        std::optional<ThemeColor> backgroundColor;
    };

    explicit DesktopListIcon(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    void setSelected(bool selected);

    ThemeColor effectiveBackground() const;
    ThemeColor effectiveIconColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
