#pragma once

#include "app_export.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/common/tap_surface.h"

// The button that deletes the item of a desktop editor, in the danger colour.
// Without an action it is drawn at 40 % and takes no clicks.
class APP_EXPORT DesktopDangerButton : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        std::function<void()> onPressed;
        AppIcon icon{char16_t(0xE18E)};
        double height = 40;
    };

    static constexpr double kDisabledOpacity = 0.4;

    explicit DesktopDangerButton(Params params, QWidget *parent = nullptr);

    const Params &params() const { return _params; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
