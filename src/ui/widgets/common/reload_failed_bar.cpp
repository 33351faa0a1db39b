/*
 * Shows a failed page load, with a retry button, in a bar attached to the page's scrolling area.
 * showOver() finds the area, becomes its child and watches its events; place() then works out the
 * geometry, and does so again on each resize or relayout. In an AppScrollArea the bar stands under
 * the viewport in room it asks for; elsewhere it lies over the top, moved clear of floating
 * widgets and controls. Hiding, changing area or deleting the bar gives the room back.
 */
#include "ui/widgets/common/reload_failed_bar.h"

#include "core/async.h"
#include "core/base_view_model.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/app_scroll_area.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>
#include <QByteArray>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The scrolling area `near` is or lies in, else `near` itself: the bar stays
// at the top of what the person sees of the page.
QWidget *areaAround(QWidget *near)
{
    for (QWidget *up = near; up; up = up->parentWidget())
        if (qobject_cast<QAbstractScrollArea *>(up))
            return up;
    return near;
}

QWidget *viewportOf(QWidget *host)
{
    auto *scroll = qobject_cast<QAbstractScrollArea *>(host);
    return scroll ? scroll->viewport() : nullptr;
}

} // namespace

namespace {

std::function<void()> reloadOf(core::BaseViewModel *viewModel)
{
    // Held weakly, so a press after the view model has gone does nothing.
    const QPointer<core::BaseViewModel> vm(viewModel);
    return [vm] {
        // A load under way is not started twice.
        if (!vm || vm->isDisposed() || vm->busy(vm->pageLoadKey()))
            return;
        const QByteArray where = QByteArray(vm->metaObject()->className()) + ".reload";
        core::spawn(vm->reload(), where.constData());
    };
}

} // namespace

ReloadFailedBar::ReloadFailedBar(core::BaseViewModel *viewModel, const QString &name, bool desktop)
    : ReloadFailedBar(name, desktop, reloadOf(viewModel))
{
}

// The bar has no parent until showOver() places it in an area.
ReloadFailedBar::ReloadFailedBar(const QString &name, bool desktop, std::function<void()> retry)
    : QWidget(nullptr), _retryAction(std::move(retry))
{
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground, false);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(10);
    auto *icon = new IconGlyph(AppIcon(LucideIcons::alertCircle), 18, ThemeColor(PaletteRole::danger), this);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    _message = new TextLine(QString(), desktop ? AppDesktopText::body() : AppTextStyles::body(), PaletteRole::danger,
                            this);
    _message->setObjectName(name + QStringLiteral("-message"));
    _detail = new TextLine(QString(), desktop ? AppDesktopText::meta() : AppTextStyles::meta(), PaletteRole::textMuted,
                           this);
    _detail->setObjectName(name + QStringLiteral("-detail"));
    column->addWidget(_message);
    column->addWidget(_detail);
    row->addLayout(column, 1);
    _retry = new AppButton({.label = QStringLiteral("Reintentar"),
                            .onPressed = _retryAction,
                            .icon = LucideIcons::refreshCw,
                            .variant = AppButtonVariant::secondary,
                            .size = AppButtonSize::small},
                           this);
    _retry->setObjectName(name + QStringLiteral("-retry"));
    row->addWidget(_retry, 0, Qt::AlignVCenter);
    // An explicit hide keeps the bar from appearing along with a parent that is shown.
    QWidget::hide();
}

ReloadFailedBar *ReloadFailedBar::following(core::BaseViewModel *viewModel, QWidget *owner, const QString &name,
                                            bool desktop, Follow follow)
{
    auto *bar = new ReloadFailedBar(viewModel, name, desktop);
    bar->goesWith(owner);
    const QPointer<QWidget> near(owner);
    const auto sync = [bar, near, follow = std::move(follow)] {
        // An owner without a parent is not in a page yet, so the bar stays hidden until a later
        // change.
        if (near && near->parentWidget() && follow.failed())
            bar->showOver(near, follow.message(), follow.detail(), false, true);
        else
            bar->hideBar();
    };
    // The bar is the connection's context: the connection ends with it, which is why the lambda
    // can hold a plain pointer to it. Nothing is shown until the first change is signalled.
    QObject::connect(viewModel, &core::BaseViewModel::changed, bar, sync);
    return bar;
}

void ReloadFailedBar::showOver(QWidget *near, const QString &message, const QString &detail, bool trying, bool canRetry)
{
    QWidget *host = areaAround(near);
    if (!host) {
        hideBar();
        return;
    }
    if (host != _host) {
        // Must run before _host changes, since it gives back the room of the area _host points to.
        giveRoomBack();
        if (_host) {
            _host->removeEventFilter(this);
            if (QWidget *viewport = viewportOf(_host))
                viewport->removeEventFilter(this);
        }
        _host = host;
        setParent(host);
        // The viewport is watched as well because it can change size while the area does not, as
        // when a scroll bar appears.
        host->installEventFilter(this);
        if (QWidget *viewport = viewportOf(host))
            viewport->installEventFilter(this);
    }
    _message->setText(message);
    _detail->setText(detail);
    _detail->setVisible(!detail.isEmpty());
    // While the page loads again the bar says so and offers nothing to press.
    _retry->setLabel(trying ? QStringLiteral("Reintentando…") : QStringLiteral("Reintentar"));
    _retry->setOnPressed(trying || !canRetry ? std::function<void()>() : _retryAction);
    _retry->setVisible(canRetry);
    // setParent() hides a widget, so it is shown again here, and before place(), which asks for
    // room only if the bar is not hidden.
    QWidget::show();
    place();
    raise();
}

void ReloadFailedBar::hideBar()
{
    QWidget::hide();
    giveRoomBack();
}

// The area may outlive the bar and would otherwise keep an empty strip.
ReloadFailedBar::~ReloadFailedBar()
{
    giveRoomBack();
}

void ReloadFailedBar::giveRoomBack()
{
    // Other kinds of area, or one already gone, have no room to return.
    if (auto *scroll = qobject_cast<AppScrollArea *>(_host.data()))
        scroll->setRoomBelow(0);
}

void ReloadFailedBar::goesWith(QObject *owner)
{
    // The bar is a child of the scrolling area, not of the owner, so it would not go with the
    // owner by itself. If the bar goes first, the connection goes too.
    connect(owner, &QObject::destroyed, this, [this] { delete this; });
}

QString ReloadFailedBar::message() const
{
    return isHidden() ? QString() : _message->text();
}

void ReloadFailedBar::place()
{
    if (!_host)
        return;
    QRect area = _host->rect();
    if (auto *scroll = qobject_cast<QAbstractScrollArea *>(_host.data()))
        area = scroll->viewport()->geometry();
    // A margin is left on both sides, up to the maximum width; a very narrow area gives 0, not a
    // negative width.
    const int width = std::max(0, std::min(area.width() - 2 * kMargin, kMaxWidth));
    // The height depends on the width where the layout says so, so the width is settled first.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    if (auto *page = qobject_cast<AppScrollArea *>(_host.data())) {
        // In room of its own under the content: the content keeps its place.
        // Above what floats over the foot of the area from beside it (a
        // page's round button): the room grows by as much.
        const int left = area.left() + (area.width() - width) / 2;
        // The strip is the bar plus half a margin above and below. Say the margin is 12, the
        // height 40 and the viewport ends at 499 with no room given: footRoom is 52 and foot is
        // 499 + 0 - 52 + 1 + 6 = 454. Once the room is given the viewport ends at 447 and 447 + 52
        // - 52 + 1 + 6 is 454 again, so the band does not drift between calls.
        const int footRoom = height + kMargin;
        const int foot = area.bottom() + page->roomBelow() - footRoom + 1 + kMargin / 2;
        const QRect band(left, foot, width, height);
        int lift = 0;
        if (QWidget *outer = _host->parentWidget())
            for (QObject *child : outer->children()) {
                auto *over = qobject_cast<QWidget *>(child);
                if (!over || over == _host.data() || over->isHidden() || over->isWindow())
                    continue;
                // Siblings are placed in the outer widget's coordinates, the band in the area's.
                const QRect place(_host->mapFrom(outer, over->geometry().topLeft()), over->size());
                if (place.intersects(band))
                    lift = std::max(lift, band.bottom() + 1 - place.top() + kMargin / 2);
            }
        // With the band at 454 to 493 and a button whose top is at 470, lift is 494 - 470 + 6 = 30
        // and the room 82; the bar then ends at 463, half a margin above the button.
        const int room = footRoom + lift;
        // Set only when it differs, because changing the room resizes the viewport and leads back
        // here through the event filter. The area is read again since the viewport has moved.
        if (isVisibleTo(_host) && page->roomBelow() != room) {
            page->setRoomBelow(room);
            area = page->viewport()->geometry();
        }
        setGeometry(left, area.bottom() + 1 + kMargin / 2, width, height);
        return;
    }
    int top = area.top() + kMargin;
    // Below what floats over the top of the area from beside it (a title
    // bar that collapses over the page's scrolling content).
    if (QWidget *outer = _host->parentWidget()) {
        // The strip at the top of the area where the bar would land, in the coordinates of the
        // siblings it is compared with.
        const QRect band(_host->mapTo(outer, area.topLeft()), QSize(area.width(), kMargin + height));
        for (QObject *child : outer->children()) {
            auto *over = qobject_cast<QWidget *>(child);
            if (!over || over == _host.data() || !over->isVisible() || over->isWindow())
                continue;
            const QRect place = over->geometry();
            // It counts as a title bar only if it starts at or above the strip and ends in the
            // upper half, so an overlay covering the whole area does not push the bar down.
            if (place.intersects(band) && place.top() <= band.top() && place.bottom() < band.top() + area.height() / 2)
                top = std::max(top, _host->mapFrom(outer, QPoint(0, place.bottom() + 1)).y() + kMargin);
        }
    }
    const int left = area.left() + (area.width() - width) / 2;
    top = clearOfControls(QRect(left, top, width, height), area);
    setGeometry(left, top, width, height);
}

// Returns the top for the bar, moving it down past the controls it would cover.
int ReloadFailedBar::clearOfControls(QRect band, const QRect &area) const
{
    // The controls of the page as they stand with the page scrolled to its
    // top: a control the bar covered there (a page's "Volver") could not be
    // scrolled out from under it. Text it covers scrolls into sight.
    QWidget *content = _host;
    int scrolled = 0;
    if (auto *scroll = qobject_cast<QScrollArea *>(_host.data()); scroll && scroll->widget()) {
        content = scroll->widget();
        scrolled = scroll->verticalScrollBar()->value();
    }
    QList<QRect> controls;
    for (QWidget *control : content->findChildren<QWidget *>()) {
        // Leaves out the bar with its own button, whatever Tab does not reach, hidden controls,
        // and wrappers that pass their focus on to another widget.
        if (control == this || isAncestorOf(control) || !(control->focusPolicy() & Qt::TabFocus)
            || !control->isVisibleTo(content) || control->focusProxy())
            continue;
        // Adding the scroll value undoes the scrolling: a control at 100 in a page scrolled by 80
        // maps to 20, and 20 + 80 is 100 again.
        controls << QRect(control->mapTo(_host, QPoint(0, 0)) + QPoint(0, scrolled), control->size());
    }
    // Each pass moves the band below every control it touches, so at least one is cleared for good
    // and the passes are bounded by the number of controls. With a margin of 12, a band at 12 to
    // 51 over a button ending at 45 moves to 45 + 1 + 6 = 52.
    for (qsizetype tries = 0; tries <= controls.size(); ++tries) {
        int below = -1;
        for (const QRect &control : std::as_const(controls))
            if (control.intersects(band))
                below = std::max(below, control.bottom() + 1 + kMargin / 2);
        if (below < 0)
            return band.top();
        band.moveTop(below);
        if (band.bottom() > area.bottom())
            break;
    }
    // No room clear of every control in sight (a long list): at the bottom,
    // over what scrolling brings out from under it.
    return std::max(area.top() + kMargin, area.bottom() - kMargin - band.height());
}

bool ReloadFailedBar::eventFilter(QObject *watched, QEvent *event)
{
    // A viewport's resize counts, but not its layout requests.
    const bool viewport = _host && watched == viewportOf(_host) && event->type() == QEvent::Resize;
    if ((watched == _host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) || viewport) {
        place();
        if (isVisible())
            raise();
        // The page places its parts around the area after resizing it (its
        // insets, a round button): once more when they have.
        if (!_placeAgain) {
            // A burst of events leads to one delayed placement. The timer is bound to the bar and
            // is dropped if the bar is deleted first.
            _placeAgain = true;
            QTimer::singleShot(0, this, [this] {
                _placeAgain = false;
                place();
            });
        }
    }
    // The event is only observed, so the area still handles it.
    return QWidget::eventFilter(watched, event);
}

void ReloadFailedBar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards, so that the one-pixel outline falls on whole pixels and is not clipped
    // at the edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, palette.surface);
    painter.setPen(QPen(palette.color(PaletteRole::danger), 1));
    painter.drawPath(shape);
}

#include "moc_reload_failed_bar.cpp"
