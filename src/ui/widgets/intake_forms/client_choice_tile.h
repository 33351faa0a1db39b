#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>

// A choice of the patient's desktop intake: a tile with a radio mark, or a
// check mark when several may be chosen, and the option's text.
class APP_EXPORT ClientChoiceTile : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        bool selected = false;
        std::function<void()> onTap;
        bool multiple = false;
    };
    static constexpr int kHeight = 42;

    explicit ClientChoiceTile(Params params, QWidget *parent = nullptr);
    const Params &params() const { return _params; }
    // Marks or unmarks the tile in place.
    void setSelected(bool selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
