#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>

class QVariantAnimation;

// An on/off switch: a 52 x 32 track with a 24 px knob, 6 of margin above and
// below that also take clicks. It shows `value` and asks for the opposite
// through `onChanged`; it never flips by itself. The visible label is the
// caller's; `label` names it for assistive technology.
class APP_EXPORT AppSwitch : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kTrackWidth = 52;
    static constexpr int kTrackHeight = 32;
    static constexpr int kMargin = 6;
    static constexpr int kAnimationMs = 150;

    struct Params {
        bool value = false;
        std::function<void(bool)> onChanged;
        QString label;
    };

    explicit AppSwitch(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    void setValue(bool value);
    bool value() const { return _params.value; }
    void setOnChanged(std::function<void(bool)> onChanged);

    // 0 = off position and colours, 1 = on; in between while animating.
    double position() const { return _position; }
    QRectF trackRect() const;
    QRectF knobRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyParams(bool animate);

    Params _params;
    double _position = 0;
    QVariantAnimation *_animation;
};
