#pragma once

#include "app_export.h"
#include "ui/widgets/common/tap_surface.h"

#include <QPointer>

#include <functional>

// A stadium-shaped choice, 44 high: outlined on `surface` when not chosen,
// filled with `primary` and showing a check mark when chosen. A choosable
// chip is as wide in both looks; the content stands in its middle.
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
        // A chip that can be chosen keeps the check mark's room in both
        // looks; one that only shows a value (or opens a chooser) keeps none.
        bool choosable = true;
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
    double contentWidth(bool withCheck) const;
    double contentStart() const;
    void placeLeading();

    Params _params;
    QPointer<QWidget> _leading;
};
