#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/theme_color.h"

#include <QWidget>

// A rounded square in one colour with an icon centred in another.
class APP_EXPORT AccountIconTile : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        AppIcon icon;
        ThemeColor background = PaletteRole::primarySoft;
        ThemeColor iconColor = PaletteRole::primary;
        double size = 40;
        double iconSize = 20;
    };

    explicit AccountIconTile(Params params, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
