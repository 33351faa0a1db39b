#pragma once

#include "app_export.h"
#include "core/async.h"
#include "ui/widgets/common/app_scroll_area.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class CollapsingTitleBar;
class QVBoxLayout;
class StickyBottomBar;

// The page scaffold of compact screens: a column of children at most 760
// wide and centred, scrolling or not, with an optional collapsing title bar,
// a floating button, a bottom bar, a bottom navigation and a side drawer.
// Pull-to-refresh is F5 (or `refresh()`) on the desktop: the refresh
// indicator shows until the screen's refresh action completes.
class APP_EXPORT AppScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxContentWidth = 760;
    static constexpr int kSidePadding = 16;
    static constexpr int kBottomPadding = 24;
    static constexpr int kBottomPaddingWithFloatingButton = 112;

    struct Params {
        // The screen takes ownership of every element given.
        QWidget *floatingButton = nullptr;
        // At the lower right by default; centred, it stands over the middle
        // of the bottom navigation (a record button between its tabs).
        bool floatingButtonCentred = false;
        // On a screen that does not scroll, a child whose vertical size
        // policy expands (a list that scrolls by itself) fills the height
        // the others leave.
        QList<QWidget *> children;
        double spacing = 16;
        double topPadding = 32;
        StickyBottomBar *bottomBar = nullptr;
        QWidget *bottomNavigation = nullptr;
        std::function<core::Task<>()> onRefresh;
        bool scrollable = true;
        CollapsingTitleBar *titleBar = nullptr;
        QWidget *drawer = nullptr;
    };

    explicit AppScreen(Params params, QWidget *parent = nullptr);
    ~AppScreen() override;

    // Updates in place: elements still given are kept (and reordered),
    // elements no longer given are deleted. Whether the screen scrolls is
    // fixed when it is created.
    void setParams(Params params);
    const Params &params() const { return _params; }

    // The scroll view (null when the screen does not scroll); stands in for
    // a scroll controller.
    QScrollArea *scrollArea() const { return _scroll; }
    // The column the children stand in.
    QWidget *column() const { return _column; }
    // The area the content takes (above the bottom bar and navigation).
    QWidget *contentArea() const { return _content; }

    // Runs the refresh action when the screen scrolls and has one; the
    // indicator shows until it completes. False when there is nothing to run
    // or a refresh is already under way.
    bool refresh();
    bool isRefreshing() const { return _refreshing; }
    QWidget *refreshIndicator() const;

    void openDrawer();
    void closeDrawer();
    bool isDrawerOpen() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class RefreshIndicator;
    class DrawerScrim;
    void applyParams();
    void placeOverlays();
    void syncTitleBar();
    core::Task<> runRefresh();

    Params _params;
    bool _scrollable;
    QWidget *_content;
    QWidget *_frame;
    AppScrollArea *_scroll = nullptr;
    QWidget *_column;
    QVBoxLayout *_columnLayout;
    QWidget *_titleSpacer = nullptr;
    QList<QPointer<QWidget>> _children;
    QPointer<QWidget> _floating;
    QPointer<StickyBottomBar> _bottomBar;
    QPointer<QWidget> _bottomNavigation;
    QPointer<CollapsingTitleBar> _titleBar;
    QPointer<QWidget> _drawer;
    DrawerScrim *_scrim;
    RefreshIndicator *_indicator;
    bool _refreshing = false;
    core::AliveToken _alive;
};
