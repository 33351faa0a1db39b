#include "ui/widgets/common/app_screen.h"

#include "core/focus_keeper.h"
#include "core/motion.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/collapsing_title_bar.h"
#include "ui/widgets/common/screen_keys.h"
#include "ui/widgets/common/sticky_bottom_bar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

// A spinner in `onPrimary` on a `primary` disc, stroke 2.5.
class AppScreen::RefreshIndicator final : public QWidget
{
public:
    explicit RefreshIndicator(QWidget *parent) : QWidget(parent), _spin(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("app-screen-refresh-indicator"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(40, 40);
        _spin->setStartValue(0.0);
        _spin->setEndValue(360.0);
        _spin->setDuration(1000);
        _spin->setLoopCount(-1);
        connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _angle = v.toDouble();
            update();
        });
        hide();
    }

    void setSpinning(bool spinning)
    {
        setVisible(spinning);
        if (spinning && core::Motion::enabled())
            _spin->start();
        else
            _spin->stop();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.primary);
        painter.drawEllipse(rect().toRectF().adjusted(1, 1, -1, -1));
        painter.setPen(QPen(palette.onPrimary, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        painter.drawArc(QRectF(11, 11, 18, 18), int(-_angle * 16), 270 * 16);
    }

private:
    QVariantAnimation *_spin;
    double _angle = 0;
};

// Dims the screen behind an open drawer; a click closes the drawer.
class AppScreen::DrawerScrim final : public QWidget
{
public:
    explicit DrawerScrim(AppScreen *screen) : QWidget(screen), _screen(screen)
    {
        setObjectName(QStringLiteral("app-screen-drawer-scrim"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppPalette::current().scrim);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        _screen->closeDrawer();
    }

private:
    AppScreen *_screen;
};

AppScreen::AppScreen(Params params, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _scrollable(_params.scrollable)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The frame (scroll view or column) is placed by hand: all the width up
    // to 760, centred.
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("app-screen-content"));
    outer->addWidget(_content, 1);

    _column = new QWidget;
    _column->setObjectName(QStringLiteral("app-screen-column"));
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setSpacing(0);

    if (_scrollable) {
        _scroll = new AppScrollArea(_content);
        _scroll->setObjectName(QStringLiteral("app-screen-scroll"));
        _scroll->setContent(_column);
        _frame = _scroll;
        _scroll->viewport()->installEventFilter(this);
        connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncTitleBar(); });
        // Pull-to-refresh stands in as F5 on the desktop; without a refresh
        // action of its own, F5 is the page's.
        auto *keys = new ScreenKeys(this);
        keys->add({QKeySequence(Qt::Key_F5)}, [this] { refresh(); }, [this] { return bool(_params.onRefresh); });
    } else {
        _column->setParent(_content);
        _frame = _column;
    }
    _content->installEventFilter(this);

    _indicator = new RefreshIndicator(_content);
    _scrim = new DrawerScrim(this);

    Params initial = std::move(_params);
    _params = Params{};
    _params.scrollable = _scrollable;
    setParams(std::move(initial));

    // Tab goes as the screen reads, whichever part was built last: the
    // title bar, the children from the top, the floating button, the bottom
    // bar (a save rebuilt with each change stays after the fields above it),
    // then the bottom navigation.
    core::FocusKeeper::keepOrder(this, [this] {
        QList<QWidget *> parts;
        if (_titleBar)
            parts << static_cast<QWidget *>(_titleBar.data());
        for (const QPointer<QWidget> &child : std::as_const(_children))
            if (child)
                parts << child.data();
        for (QWidget *after : {_floating.data(), static_cast<QWidget *>(_bottomBar.data()), _bottomNavigation.data()})
            if (after)
                parts << after;
        return parts;
    });
}

AppScreen::~AppScreen() = default;

void AppScreen::setParams(Params params)
{
    auto *outer = static_cast<QVBoxLayout *>(layout());
    auto replace = [](QPointer<QWidget> &slot, QWidget *next) {
        if (slot == next)
            return false;
        if (slot)
            slot->deleteLater();
        slot = next;
        return true;
    };

    // Children: keep those still given, delete the rest, lay out in order.
    for (const QPointer<QWidget> &old : std::as_const(_children)) {
        if (old && !params.children.contains(old.data()))
            old->deleteLater();
    }
    _children.clear();
    while (_columnLayout->count() > 0)
        delete _columnLayout->takeAt(0);
    if (_scrollable && params.titleBar) {
        if (!_titleSpacer)
            _titleSpacer = new QWidget(_column);
        _columnLayout->addWidget(_titleSpacer);
        _titleSpacer->show();
    } else if (_titleSpacer) {
        _titleSpacer->hide();
    }
    // On a screen that does not scroll, a child that expands vertically (a
    // list with its own scrolling) takes the rest of the height; otherwise the
    // children keep their heights from the top.
    bool filled = false;
    for (QWidget *child : std::as_const(params.children)) {
        const bool fills = !_scrollable && (child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag);
        _columnLayout->addWidget(child, fills ? 1 : 0);
        filled = filled || fills;
        _children << child;
    }
    if (!filled)
        _columnLayout->addStretch(1);

    QPointer<QWidget> floating = _floating;
    if (replace(floating, params.floatingButton) && floating) {
        floating->setParent(_content);
        floating->show();
    }
    _floating = floating;

    QPointer<QWidget> bar = _bottomBar.data();
    if (replace(bar, params.bottomBar) && bar)
        outer->insertWidget(1, bar);
    _bottomBar = params.bottomBar;

    QPointer<QWidget> navigation = _bottomNavigation;
    if (replace(navigation, params.bottomNavigation) && navigation)
        outer->addWidget(navigation);
    _bottomNavigation = navigation;

    QPointer<QWidget> title = _titleBar.data();
    if (replace(title, _scrollable ? params.titleBar : nullptr) && title) {
        title->setParent(_content);
        title->installEventFilter(this);
        title->show();
    }
    if (!title)
        _column->setMinimumHeight(0);
    _titleBar = _scrollable ? params.titleBar : nullptr;
    if (!_scrollable && params.titleBar && params.titleBar != _params.titleBar)
        params.titleBar->deleteLater(); // not shown on a screen that does not scroll

    QPointer<QWidget> drawer = _drawer;
    if (replace(drawer, params.drawer) && drawer) {
        drawer->setParent(this);
        drawer->hide();
    }
    _drawer = drawer;

    params.scrollable = _scrollable;
    _params = std::move(params);
    applyParams();
}

void AppScreen::applyParams()
{
    const int spacing = int(std::lround(_params.spacing));
    _columnLayout->setSpacing(spacing);
    const int bottom = _floating ? kBottomPaddingWithFloatingButton : kBottomPadding;
    // With a title bar the gap under it is the spacing, not the top padding.
    const int top = _titleBar ? 0 : int(std::lround(_params.topPadding));
    _columnLayout->setContentsMargins(kSidePadding, top, kSidePadding, bottom);
    placeOverlays();
}

void AppScreen::syncTitleBar()
{
    if (!_titleBar || !_scroll)
        return;
    _titleBar->setScrollOffset(_scroll->verticalScrollBar()->value());
    placeOverlays();
}

void AppScreen::placeOverlays()
{
    const int frameWidth = qMin(_content->width(), kMaxContentWidth);
    const QRect frame((_content->width() - frameWidth) / 2, 0, frameWidth, _content->height());
    if (_scroll) {
        // The scroll area takes the whole width, so its bar sits at the
        // window's edge rather than beside the column; margins keep the
        // column centred and at most 760 wide. The bar's gutter is always
        // there, so the column stays put when the bar comes or goes.
        _scroll->setGeometry(_content->rect());
        const int room = _content->width() - frame.right() - 1;
        const int right = qMax(0, room - _scroll->gutterWidth());
        const QMargins margins(frame.left(), 0, right, 0);
        _scroll->setViewportInsets(margins);
        // Where the window is too narrow for the gutter beside the column,
        // it takes the column's right padding, so the content still stands
        // 16 from both edges.
        QMargins padding = _columnLayout->contentsMargins();
        padding.setRight(qMax(0, kSidePadding - qMax(0, _scroll->gutterWidth() - room)));
        if (_columnLayout->contentsMargins() != padding)
            _columnLayout->setContentsMargins(padding);
    } else {
        _frame->setGeometry(frame);
    }
    if (_titleBar) {
        _titleBar->resize(frame.width(), _titleBar->height());
        const int expanded = int(std::ceil(_titleBar->expandedHeightFor(frame.width())));
        if (_titleSpacer)
            _titleSpacer->setFixedHeight(expanded);
        // The bar can always collapse, however short the content.
        if (_scroll)
            _column->setMinimumHeight(_scroll->viewport()->height()
                                      + qMax(0, expanded - int(std::floor(CollapsingTitleBar::kCollapsedHeight))));
        _titleBar->setGeometry(frame.left(), frame.top(), frame.width(), int(std::ceil(_titleBar->currentHeight())));
        _titleBar->raise();
    }
    if (_floating) {
        const QSize hint = _floating->sizeHint();
        const int left = _params.floatingButtonCentred ? frame.left() + (frame.width() - hint.width()) / 2
                                                       : frame.right() + 1 - 16 - hint.width();
        _floating->setGeometry(left, _content->height() - 24 - hint.height(), hint.width(), hint.height());
        _floating->raise();
    }
    _indicator->move(frame.left() + (frame.width() - _indicator->width()) / 2, frame.top() + 16);
    _indicator->raise();
    _scrim->setGeometry(rect());
    if (_drawer) {
        const int width = qMin(304, qMax(0, this->width() - 56));
        _drawer->setGeometry(0, 0, width, height());
    }
}

bool AppScreen::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == _content || (_scroll && watched == _scroll->viewport())) && event->type() == QEvent::Resize)
        placeOverlays();
    // The wheel over the title bar scrolls the page under it.
    if (watched == _titleBar && event->type() == QEvent::Wheel && _scroll) {
        QCoreApplication::sendEvent(_scroll->verticalScrollBar(), event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool AppScreen::refresh()
{
    if (!_scrollable || !_params.onRefresh || _refreshing)
        return false;
    core::spawn(runRefresh(), "AppScreen.refresh");
    return true;
}

core::Task<> AppScreen::runRefresh()
{
    const auto guard = _alive.guard();
    _refreshing = true;
    _indicator->setSpinning(true);
    placeOverlays();
    std::exception_ptr failure;
    try {
        co_await _params.onRefresh();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard)
        co_return;
    _refreshing = false;
    _indicator->setSpinning(false);
    if (failure)
        std::rethrow_exception(failure);
}

QWidget *AppScreen::refreshIndicator() const
{
    return _indicator;
}

void AppScreen::openDrawer()
{
    if (!_drawer)
        return;
    placeOverlays();
    _scrim->show();
    _scrim->raise();
    _drawer->show();
    _drawer->raise();
}

void AppScreen::closeDrawer()
{
    _scrim->hide();
    if (_drawer)
        _drawer->hide();
}

bool AppScreen::isDrawerOpen() const
{
    return _drawer && _drawer->isVisible();
}

void AppScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppPalette::current().background);
}

#include "moc_app_screen.cpp"
