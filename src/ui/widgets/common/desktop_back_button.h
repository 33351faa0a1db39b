#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

// The back button of a desktop page header ("Volver").
class APP_EXPORT DesktopBackButton : public TapSurface
{
    Q_OBJECT

public:
    explicit DesktopBackButton(std::function<void()> onPressed, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
