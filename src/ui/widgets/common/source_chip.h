#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <functional>

// A small stadium on `surface` naming where an AI answer comes from: a
// document glyph and the label, both in `ai`. Clickable only with `onTap`.
class APP_EXPORT SourceChip : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        std::function<void()> onTap;
    };

    explicit SourceChip(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
};
