#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/tap_surface.h"

#include <QMargins>
#include <QPainterPath>
#include <QPointer>

#include <functional>
#include <optional>

// A card: a rounded `surface` box with a hairline border around one child,
// or, dashed, a transparent box outlined by 4 px dashes (for empty slots and
// "add" places). Clickable only with `onTap`.
class APP_EXPORT AppCard : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        // The card takes ownership.
        QWidget *child = nullptr;
        std::function<void()> onTap;
        QMargins padding{16, 16, 16, 16};
        double radius = 16;
        std::optional<ThemeColor> backgroundColor;
        std::optional<ThemeColor> borderColor;
        double borderWidth = 1;
        bool dashed = false;
    };

    explicit AppCard(Params params, QWidget *parent = nullptr);

    // Updates in place; the child is replaced only when a different one is given.
    void setParams(Params params);
    const Params &params() const { return _params; }
    QWidget *child() const { return _child; }

    // The border colour in use: the given one, else borderStrong when dashed,
    // else border.
    ThemeColor effectiveBorderColor() const;

    // The dashes of a dashed outline for a card of `size`: a 1 px stroke along
    // the rounded rectangle inset by 0.5, 4 long with gaps of 4, starting at the
    // outline's start. One subpath per dash.
    static QPainterPath dashedOutline(const QSizeF &size, double radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Params _params;
    QPointer<QWidget> _child;
    // The dashed outline is laid out again only when its size or radius changes.
    mutable QSizeF _dashSize;
    mutable double _dashRadius = -1;
    mutable QPainterPath _dashes;
};
