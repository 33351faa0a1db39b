#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>
#include <optional>

// A borderless text button: an optional icon and the label in one colour
// (the primary one by default). Without an action it stays visible and does
// nothing when pressed.
class APP_EXPORT AccountTextLink : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        std::function<void()> onTap;
        AppIcon icon;
        std::optional<ThemeColor> color;
    };

    explicit AccountTextLink(Params params, QWidget *parent = nullptr);

    const QString &label() const { return _params.label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
