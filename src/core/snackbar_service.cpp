/*
 * Shows one notice at a time in a bar floating over the overlay host, sliding in and out at the
 * top or bottom edge. A request goes straight to showSnackbar or, when its asker is not shown,
 * through a coroutine that waits for it. showSnackbar builds the bar and starts the hide timer;
 * the timer, a swipe and the bar's button all end in hideSnackbar, which hands the bar from _bar
 * to _leaving while it slides out. Registered action bars are shared by all services and raise the
 * resting place of bottom notices. Without an attached host a notice is dropped with a warning.
 */
#include "core/snackbar_service.h"

#include "core/motion.h"
#include "core/navigation_service.h"
#include "core/overlay_host.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace core {

namespace {
constexpr int kSwipeDistance = 24;

// The bar itself; a vertical drag sends it away.
class SnackbarBar final : public QFrame
{
public:
    std::function<void()> onSwipe;
    // How far in the bar is: 0 is just beyond its edge, 1 is at rest. Kept on the bar so that it
    // can be placed again in the middle of a slide.
    double progress = 0.0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        _pressY = event->position().y();
        _tracking = true;
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (_tracking && std::abs(event->position().y() - _pressY) >= kSwipeDistance) {
            // Cleared first, so one drag reports one swipe. Up and down both count: pressed at y
            // 10, the bar goes at y 34 but not yet at 33.
            _tracking = false;
            if (onSwipe)
                onSwipe();
        }
    }
    void mouseReleaseEvent(QMouseEvent *) override { _tracking = false; }

private:
    double _pressY = 0;
    bool _tracking = false;
};

QString styleSheetFor(const SnackbarStyle &style)
{
    // Each arg() fills the lowest-numbered marker left, wherever it occurs, so the calls must keep
    // the order of the numbers; %3 sets the text colour in three rules. HexArgb keeps the colours'
    // transparency.
    return QStringLiteral("#snackbar { background: %1; border-radius: %2px; }"
                          "#snackbar-title { color: %3; font-size: %4px; font-weight: %5; }"
                          "#snackbar-message { color: %3; font-size: %6px; font-weight: %7; }"
                          "#snackbar-button { color: %3; border: none; font-weight: 700; padding: 6px 8px; }")
        .arg(style.background.name(QColor::HexArgb))
        .arg(style.radius)
        .arg(style.textColor.name(QColor::HexArgb))
        .arg(style.titleSize)
        .arg(style.titleWeight)
        .arg(style.messageSize)
        .arg(style.messageWeight);
}

// Hides at once but deletes from the event loop, because the call may come from the bar's own
// button click or mouse move.
void discard(QWidget *bar)
{
    if (bar) {
        bar->hide();
        bar->deleteLater();
    }
}

// Shared by every service. The entries turn null when an action bar is destroyed, so readers must
// check them.
QList<QPointer<QWidget>> &actionBars()
{
    static QList<QPointer<QWidget>> bars;
    return bars;
}

// The services alive now: the constructor adds each one and the destructor takes it out, so the
// watcher never calls a dead one.
QList<SnackbarService *> &services()
{
    static QList<SnackbarService *> all;
    return all;
}
} // namespace

// An action bar that comes, goes, moves or grows while a snackbar shows moves
// the snackbar with it.
class SnackbarService::ActionBarWatcher final : public QObject
{
public:
    static ActionBarWatcher *instance()
    {
        static ActionBarWatcher watcher;
        return &watcher;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            for (SnackbarService *service : services())
                service->placeAgain();
            break;
        default:
            break;
        }
        // The event is only observed; the action bar still receives it.
        return QObject::eventFilter(watched, event);
    }
};

void SnackbarService::keepClearOf(QWidget *actionBar)
{
    if (!actionBar)
        return;
    QList<QPointer<QWidget>> &bars = actionBars();
    bars.removeAll(nullptr);
    if (bars.contains(actionBar))
        return;
    bars.append(actionBar);
    actionBar->installEventFilter(ActionBarWatcher::instance());
}

SnackbarService::SnackbarService(Scheduler &scheduler, QObject *parent) : QObject(parent), _scheduler(scheduler)
{
    // From here on a change of any registered action bar reaches this service.
    services().append(this);
}

SnackbarService::~SnackbarService()
{
    services().removeAll(this);
    // The bar's buttons call back into this service.
    delete _bar.data();
    delete _leaving.data();
}

void SnackbarService::attach(OverlayHost *host)
{
    if (_host)
        _host->removeEventFilter(this);
    _host = host;
    if (_host)
        _host->installEventFilter(this);
}

void SnackbarService::setStyle(SnackbarStyle style)
{
    // A bar already on screen keeps its old colours and fonts, since the style sheet is built when
    // the bar is, but its next placement uses the new margin and position.
    _style = std::move(style);
}

void SnackbarService::showSnackbarFor(QPointer<const QObject> asker, QString message, QString title,
                                      std::optional<int> durationMs, QString buttonTitle,
                                      std::function<void()> onButton)
{
    NavigationService *navigation = _host ? _host->navigation() : nullptr;
    // Without an asker or a navigation there is nothing to wait for, so the notice shows at once.
    if (!asker || !navigation || navigation->isShown(asker)) {
        showSnackbar(std::move(message), std::move(title), durationMs, std::move(buttonTitle), std::move(onButton));
        return;
    }
    Notice notice{std::move(message), std::move(title), durationMs, std::move(buttonTitle), std::move(onButton)};
    spawn(showWhenShown(std::move(asker), std::move(notice)), "SnackbarService.showWhenShown");
}

Task<> SnackbarService::showWhenShown(QPointer<const QObject> asker, Notice notice)
{
    // The service may be destroyed while the coroutine waits, so it is checked through this
    // pointer before any member is used again.
    const QPointer<SnackbarService> self(this);
    const QPointer<NavigationService> navigation = _host ? _host->navigation() : nullptr;
    if (!navigation)
        co_return;
    // When the wait ends with false, the notice is dropped.
    const bool shown = co_await navigation->untilShown(asker);
    if (self && shown)
        showSnackbar(notice.message, notice.title, notice.durationMs, notice.buttonTitle, notice.onButton);
}

void SnackbarService::showSnackbar(QString message, QString title, std::optional<int> durationMs, QString buttonTitle,
                                   std::function<void()> onButton)
{
    if (!_host) {
        qWarning() << "SnackbarService: no window to show a snackbar in";
        return;
    }
    // One at a time: whatever is on screen or still leaving goes at once.
    _hideTimer.cancel();
    discard(_bar);
    discard(_leaving);

    auto *bar = new SnackbarBar;
    bar->setObjectName(QStringLiteral("snackbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(styleSheetFor(_style));
    bar->onSwipe = [this] { hideSnackbar(); };
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 8, 12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    if (!title.isEmpty()) {
        auto *titleLabel = new QLabel(title, bar);
        titleLabel->setObjectName(QStringLiteral("snackbar-title"));
        // Titles and messages carry the server's texts and names: never markup.
        titleLabel->setTextFormat(Qt::PlainText);
        titleLabel->setWordWrap(true);
        texts->addWidget(titleLabel);
    }
    auto *messageLabel = new QLabel(message, bar);
    messageLabel->setObjectName(QStringLiteral("snackbar-message"));
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    texts->addWidget(messageLabel);
    row->addLayout(texts, 1);
    if (!buttonTitle.isEmpty()) {
        auto *button = new QPushButton(buttonTitle, bar);
        button->setObjectName(QStringLiteral("snackbar-button"));
        button->setCursor(Qt::PointingHandCursor);
        // The theme's quiet button; its focus ring in the bar's text colour,
        // which stands out from the bar as the page's would not.
        button->setProperty("kitLook", QStringLiteral("quiet"));
        button->setProperty("kitRingColor", _style.textColor);
        connect(button, &QPushButton::clicked, this, [this, onButton] {
            // Hidden before the callback runs: if onButton shows another snackbar, hiding
            // afterwards would take that one away.
            hideSnackbar();
            if (onButton)
                onButton();
        });
        row->addWidget(button, 0, Qt::AlignVCenter);
    }

    _bar = bar;
    _message = message;
    _host->addFloating(bar);
    bar->show();
    // Starts out of sight beyond the edge; slide() brings it in from there.
    place(bar, 0.0);
    slide(bar, true);
    // The time counts from the start of the slide in, so the animation is part of it.
    _hideTimer = _scheduler.once(durationMs.value_or(_style.displayMs), [this] { hideSnackbar(); });
}

QString SnackbarService::currentMessage() const
{
    // A bar that is sliding out no longer counts as the current message.
    return _bar ? _message : QString();
}

void SnackbarService::hideSnackbar()
{
    // With no current bar, a second call while the last one is still leaving does nothing.
    if (!_bar)
        return;
    _hideTimer.cancel();
    _message.clear();
    discard(_leaving);
    _leaving = _bar;
    // Cleared before the slide, so the bar counts as gone from here on even though it is still
    // visible.
    _bar = nullptr;
    slide(_leaving, false);
}

bool SnackbarService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host.get() && event->type() == QEvent::Resize)
        placeAgain();
    return QObject::eventFilter(watched, event);
}

// Places both the current and the leaving bar, each at its own progress, so a resize does not make
// a sliding bar jump. The casts hold because only SnackbarBar objects are ever stored in these two
// pointers.
void SnackbarService::placeAgain()
{
    for (QWidget *bar : {_bar.data(), _leaving.data()})
        if (bar)
            place(bar, static_cast<SnackbarBar *>(bar)->progress);
}

// The y, in the host's coordinates, above which a bottom bar rests. With a host 800 high, an
// action bar whose top is at 736 gives 736; one whose top is at 300 is ignored, as it is not below
// 400. Of several, the highest wins.
int SnackbarService::restingBottom() const
{
    int bottom = _host->height();
    for (const QPointer<QWidget> &actionBar : actionBars()) {
        // The window check also has to come before mapTo(), which needs the target to be an
        // ancestor of the widget.
        if (!actionBar || !actionBar->isVisible() || actionBar->window() != _host->window())
            continue;
        // Both corners are mapped to the window and subtracted, because the action bar need not be
        // a child of the host.
        const QRect area(actionBar->mapTo(_host->window(), QPoint()) - _host->mapTo(_host->window(), QPoint()),
                         actionBar->size());
        // Only a bar along the bottom of the page area; never above its middle.
        if (area.intersects(_host->rect()) && area.top() > _host->height() / 2)
            bottom = std::min(bottom, area.top());
    }
    return bottom;
}

// With a margin of 16, a host 400 wide and a resting bottom of 736, a bar 48 high gets x 16, y 672
// and width 368. The height follows from the width, since the texts wrap. A style that does not
// float has no margin and fills the width.
QRect SnackbarService::restingRect(QWidget *bar) const
{
    const int margin = _style.floating ? _style.margin : 0;
    const int width = std::max(0, _host->width() - 2 * margin);
    const int height = bar->hasHeightForWidth() ? bar->heightForWidth(width) : bar->sizeHint().height();
    const int y = _style.position == Qt::TopEdge ? margin : restingBottom() - margin - height;
    return QRect(margin, y, width, height);
}

void SnackbarService::place(QWidget *bar, double progress)
{
    if (!bar || !_host)
        return;
    static_cast<SnackbarBar *>(bar)->progress = progress;
    const QRect resting = restingRect(bar);
    // It slides in from beyond its edge of the page area.
    const int travel = _style.position == Qt::TopEdge ? resting.bottom() + 1 : _host->height() - resting.top();
    // For a host 800 high and a bar resting at y 672, travel is 128: progress 0 puts it at 800,
    // just out of sight, 0.25 at 768 and 1 at 672. At the top edge the offset is negative.
    const int offset = int((1.0 - progress) * travel) * (_style.position == Qt::TopEdge ? -1 : 1);
    bar->setGeometry(resting.translated(0, offset));
}

// Moves the bar to rest or out of sight, and discards a leaving bar at the end. With a duration of
// zero or less it jumps there without an animation.
void SnackbarService::slide(QWidget *bar, bool entering)
{
    const int duration = Motion::duration(_style.animationMs);
    if (duration <= 0) {
        place(bar, entering ? 1.0 : 0.0);
        if (!entering)
            discard(bar);
        return;
    }
    // A child of the bar, so deleting the bar in mid-slide ends the animation too.
    auto *animation = new QVariantAnimation(bar);
    animation->setStartValue(static_cast<SnackbarBar *>(bar)->progress);
    animation->setEndValue(entering ? 1.0 : 0.0);
    animation->setDuration(duration);
    animation->setEasingCurve(_style.curve);
    QPointer<QWidget> target = bar;
    connect(animation, &QVariantAnimation::valueChanged, bar,
            [this, target](const QVariant &value) { place(target, value.toDouble()); });
    if (!entering)
        connect(animation, &QVariantAnimation::finished, bar, [target] { discard(target); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace core

#include "moc_snackbar_service.cpp"
