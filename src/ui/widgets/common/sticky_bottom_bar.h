#pragma once

#include "app_export.h"

#include <QList>
#include <QPointer>
#include <QWidget>

// The bar fixed to the bottom of a compact screen (main actions of a form):
// `surface` with a hairline on top and the palette's upward bar shadow, its
// children stacked with 12 between them.
class APP_EXPORT StickyBottomBar : public QWidget
{
    Q_OBJECT

public:
    // The width of the page column the bar's children keep to (the compact
    // page frame's).
    static constexpr int kMaxContentWidth = 760;

    struct Params {
        // The bar takes ownership.
        QList<QWidget *> children;
        double topPadding = 16;
    };

    explicit StickyBottomBar(Params params, QWidget *parent = nullptr);
    ~StickyBottomBar() override;

    void setParams(Params params);
    const Params &params() const { return _params; }
    // The system's bottom inset (none on the desktop); the bar keeps
    // inset + 8 below its children, never less than 24.
    void setBottomInset(double inset);
    double bottomPadding() const;

    // The widget that paints the shadow above the bar (a sibling, so it can
    // fall over the content); null until the bar has a parent.
    QWidget *shadowWidget() const;
    // How far above the bar its shadow falls over the page: the room a page
    // keeps under something it brings into sight above the bar.
    static int shadowReach();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    class Shadow;
    void applyPadding();
    void placeShadow();

    Params _params;
    double _bottomInset = 0;
    QList<QPointer<QWidget>> _children;
    QPointer<Shadow> _shadow;
};
