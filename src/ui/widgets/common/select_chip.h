#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QPointer>

#include <functional>

// A stadium-shaped choice, 44 high: outlined on `surface` when not chosen,
// filled with `primary` and showing a check mark when chosen.
class APP_EXPORT SelectChip : public TapSurface
{
    Q_OBJECT

public:
    struct Params {
        QString label;
        bool selected = false;
        std::function<void()> onTap;
        // Shown before the label (icons in it default to 18 in the content
        // colour); the chip takes ownership.
        QWidget *leading = nullptr;
    };

    explicit SelectChip(Params params, QWidget *parent = nullptr);

    void setParams(Params params);
    const Params &params() const { return _params; }
    void setSelected(bool selected);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyParams(bool leadingChanged);
    double gap() const;
    void placeLeading();

    Params _params;
    QPointer<QWidget> _leading;
};
