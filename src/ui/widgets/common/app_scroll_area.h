#pragma once

#include "app_export.h"
#include "ui/theme/theme_color.h"

#include <QColor>
#include <QPointer>
#include <QScrollArea>

#include <optional>

// The scroll area of every screen and surface: no frame, no keyboard focus of
// its own (Tab goes straight to the first field or button inside, and the
// area still scrolls a focused element into view), the content as wide as
// the area, and nothing painted behind the content, so the page, card or panel
// beneath shows through. Its bars are the theme's thin bars without arrows
// (the application's style sheet); a fixed background is for the sign-in
// screen's dark panel, whose bars are then light.
//
// The vertical bar keeps its gutter whether or not there is anything to
// scroll (it draws nothing while there is not): a page whose content grows
// past the window, or shrinks back, keeps every element where it was instead
// of moving sideways by the bar's width.
class APP_EXPORT AppScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit AppScrollArea(QWidget *parent = nullptr);

    // Shows `content` without painting a background for it. QScrollArea's
    // own setWidget gives the content the window's background; here the area
    // takes it away again whichever of the two placed the content.
    void setContent(QWidget *content);
    // The viewport in one colour that does not follow the theme.
    void setFixedBackground(QColor colour);
    std::optional<QColor> fixedBackground() const { return _fixedBackground; }

    // Room between the area's edges and the content; the bars stay at the
    // area's edges.
    void setViewportInsets(const QMargins &insets);
    // Room kept under the content, besides the insets, for something shown
    // there for a while: the content keeps its place, only less of it is in
    // view, and all of it still scrolls into view.
    void setRoomBelow(int height);
    int roomBelow() const { return _roomBelow; }

    // The room kept at the right for the vertical bar: its width while the
    // area scrolls vertically, 0 once vertical scrolling is turned off.
    int gutterWidth() const;

    // Where no bar shows, the content fades into `surface` (the colour around
    // the area) at an edge beyond which more of it lies: the cue that it
    // scrolls. The fades are named "scroll-fade-top" and "scroll-fade-bottom".
    void setEdgeFades(ThemeColor surface);
    static constexpr int kFadeHeight = 32;

protected:
    // Tab to a control out of view scrolls to it; focus that only passes on
    // because its control is hiding (a card of the page rebuilt) does not
    // drag the page along to wherever it lands.
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class EdgeFade;
    void placeFades();
    bool barHasNothingToScroll() const;

    std::optional<QColor> _fixedBackground;
    QMargins _insets;
    int _roomBelow = 0;
    // The content whose background was last turned off.
    QPointer<QWidget> _cleared;
    EdgeFade *_topFade = nullptr;
    EdgeFade *_bottomFade = nullptr;
};
