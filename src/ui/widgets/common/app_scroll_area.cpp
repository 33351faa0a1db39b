#include "ui/widgets/common/app_scroll_area.h"

#include "ui/theme/app_palette.h"
#include "ui/widgets/common/scroll_reveal.h"

#include <QApplication>
#include <QChildEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

class AppScrollArea::EdgeFade final : public QWidget
{
public:
    EdgeFade(Qt::Edge edge, ThemeColor surface, QWidget *parent) : QWidget(parent), _edge(edge), _surface(surface)
    {
        setObjectName(edge == Qt::TopEdge ? QStringLiteral("scroll-fade-top") : QStringLiteral("scroll-fade-bottom"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor solid = _surface.resolve();
        QColor clear = solid;
        clear.setAlpha(0);
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, height()));
        gradient.setColorAt(0, _edge == Qt::TopEdge ? solid : clear);
        gradient.setColorAt(1, _edge == Qt::TopEdge ? clear : solid);
        painter.fillRect(rect(), gradient);
    }

private:
    Qt::Edge _edge;
    ThemeColor _surface;
};

AppScrollArea::AppScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The gutter stays: the bar is always laid out, and hides its handle
    // while the content fits.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->installEventFilter(this);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

void AppScrollArea::setContent(QWidget *content)
{
    setWidget(content);
    // QScrollArea gives its content a background of its own.
    content->setAutoFillBackground(false);
}

bool AppScrollArea::viewportEvent(QEvent *event)
{
    // setWidget turns the content's background on; its first polish is the
    // moment to turn it off again.
    if (event->type() == QEvent::ChildPolished && widget()
        && static_cast<QChildEvent *>(event)->child() == widget())
        widget()->setAutoFillBackground(false);
    return QScrollArea::viewportEvent(event);
}

// Room kept round a control Tab brings into view (Qt's own).
constexpr int kTabRevealMargin = 50;

bool AppScrollArea::focusNextPrevChild(bool next)
{
    // Qt hands the focus of a control being hidden to the next one in the
    // chain through here; the scroll area would then scroll that one into
    // view, card after card as a page hides its cards one by one.
    const QWidget *focused = QApplication::focusWidget();
    if (focused && !focused->isVisible() && widget() && widget()->isAncestorOf(focused))
        return QWidget::focusNextPrevChild(next);
    if (!QWidget::focusNextPrevChild(next))
        return false;
    // The control reached comes into view, in this area and in any area
    // inside it, so that this area brings in only what those show of it: a
    // list that scrolls in a panel of the page is reached at its part in
    // view, and the page does not run to the list's far end to show it all.
    QWidget *reached = QApplication::focusWidget();
    if (reached && widget() && (widget() == reached || widget()->isAncestorOf(reached)))
        revealInScrollAreas(reached, focusRectOf(reached), kTabRevealMargin);
    return true;
}

int AppScrollArea::gutterWidth() const
{
    return verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff ? 0 : verticalScrollBar()->sizeHint().width();
}

bool AppScrollArea::barHasNothingToScroll() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->maximum() <= bar->minimum();
}

bool AppScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // A bar with nothing to scroll keeps its room but shows no handle, and
    // takes no presses (a press on its empty track would do nothing anyway).
    if (watched == verticalScrollBar() && barHasNothingToScroll()) {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            break;
        }
    }
    // A content that was polished before setWidget placed it sends no
    // ChildPolished afterwards: the events QScrollArea watches on its
    // content (shown, laid out) turn its background off just the same.
    // Once for each content: one that paints a background of its own later
    // on keeps it.
    if (watched == widget() && _cleared != widget()) {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            widget()->setAutoFillBackground(false);
            _cleared = widget();
            break;
        default:
            break;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

void AppScrollArea::setFixedBackground(QColor colour)
{
    _fixedBackground = colour;
    // A style sheet rather than the viewport's palette: the application's
    // style sheet repolishes the viewport and would drop a palette. Light bars
    // on the dark panel, in both themes.
    setStyleSheet(QStringLiteral(
        "AppScrollArea { background: %1; border: none; }"
        "QScrollBar::handle { background: rgba(255, 255, 255, 0.28); }"
        "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: rgba(255, 255, 255, 0.48); }")
                      .arg(colour.name()));
}

void AppScrollArea::setViewportInsets(const QMargins &insets)
{
    _insets = insets;
    const QMargins margins = _insets + QMargins(0, 0, 0, _roomBelow);
    if (viewportMargins() != margins)
        setViewportMargins(margins);
}

void AppScrollArea::setRoomBelow(int height)
{
    _roomBelow = std::max(0, height);
    setViewportInsets(_insets);
}

void AppScrollArea::setEdgeFades(ThemeColor surface)
{
    if (_topFade)
        return;
    _topFade = new EdgeFade(Qt::TopEdge, surface, this);
    _bottomFade = new EdgeFade(Qt::BottomEdge, surface, this);
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &AppScrollArea::placeFades);
    connect(bar, &QScrollBar::rangeChanged, this, &AppScrollArea::placeFades);
    placeFades();
}

void AppScrollArea::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeFades();
}

void AppScrollArea::placeFades()
{
    if (!_topFade)
        return;
    const QRect area = viewport()->geometry();
    const QScrollBar *bar = verticalScrollBar();
    const int height = qMin(kFadeHeight, area.height() / 3);
    _topFade->setGeometry(area.left(), area.top(), area.width(), height);
    _bottomFade->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    _topFade->setVisible(bar->value() > bar->minimum());
    _bottomFade->setVisible(bar->value() < bar->maximum());
    _topFade->raise();
    _bottomFade->raise();
}

#include "moc_app_scroll_area.cpp"
