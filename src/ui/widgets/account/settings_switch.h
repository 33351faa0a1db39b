#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QString>

#include <functional>

class QVariantAnimation;

// The switch of the desktop settings pages: a 46 x 28 pill with a 20 px knob
// 2 inside its edge. It shows `value` and asks for the opposite through
// `onChanged`; it never flips by itself. Without `onChanged` it is drawn at
// half opacity and ignores clicks.
class APP_EXPORT SettingsSwitch : public TapSurface
{
    Q_OBJECT

public:
    static constexpr int kWidth = 46;
    static constexpr int kHeight = 28;
    static constexpr int kInset = 2;
    static constexpr int kKnob = 20;
    static constexpr int kAnimationMs = 150;

    struct Params {
        bool value = false;
        std::function<void(bool)> onChanged;
        QString label;
    };

    explicit SettingsSwitch(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    bool value() const { return _params.value; }

    // 0 = off position and colours, 1 = on; in between while animating.
    double position() const { return _position; }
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
