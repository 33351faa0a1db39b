#pragma once

#include "app_export.h"
#include "ui/theme/palette_role.h"
#include "ui/theme/app_icon.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>
#include <optional>

// A round 48 x 48 icon button on `surface` with a hairline border (or filled
// with the accent); in its top
// right corner a count pill ("99+" from 100) or, without a count, a dot.
class APP_EXPORT CircleIconButton : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kDiameter = 48;

    struct Params {
        AppIcon icon;
        // Accessibility label.
        QString label;
        std::function<void()> onTap;
        bool dot = false;
        std::optional<int> count;
        // The icon's colour when it is not the text colour (a chosen option).
        std::optional<PaletteRole> tint;
        // A page's floating main action: the accent fill with the on-accent
        // icon and no border, so it stands out over the rows it floats above.
        bool filled = false;
    };

    explicit CircleIconButton(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    void setCount(std::optional<int> count);
    void setDot(bool dot);
    void setOnTap(std::function<void()> onTap);

    // What the corner shows: the count text ("1" … "99", "99+"), or empty.
    QString badgeText() const;
    bool showsDot() const;
    // Where the badge is drawn, in widget coordinates (empty when none).
    QRectF badgeRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyParams();

    Params _params;
};
