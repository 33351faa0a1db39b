#include "ui/widgets/common/reload_failed_bar.h"

#include "core/async.h"
#include "core/base_view_model.h"
#include "ui/theme/app_desktop_text.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/app_button.h"
#include "ui/widgets/common/icon_glyph.h"
#include "ui/widgets/common/text_line.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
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

} // namespace

namespace {

std::function<void()> reloadOf(core::BaseViewModel *viewModel)
{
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
    QWidget::hide();
}

ReloadFailedBar *ReloadFailedBar::following(core::BaseViewModel *viewModel, QWidget *owner, const QString &name,
                                            bool desktop, Follow follow)
{
    auto *bar = new ReloadFailedBar(viewModel, name, desktop);
    bar->goesWith(owner);
    const QPointer<QWidget> near(owner);
    const auto sync = [bar, near, follow = std::move(follow)] {
        if (near && near->parentWidget() && follow.failed())
            bar->showOver(near, follow.message(), follow.detail(), false, true);
        else
            bar->hideBar();
    };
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
        if (_host)
            _host->removeEventFilter(this);
        _host = host;
        setParent(host);
        host->installEventFilter(this);
    }
    _message->setText(message);
    _detail->setText(detail);
    _detail->setVisible(!detail.isEmpty());
    // While the page loads again the bar says so and offers nothing to press.
    _retry->setLabel(trying ? QStringLiteral("Reintentando…") : QStringLiteral("Reintentar"));
    _retry->setOnPressed(trying || !canRetry ? std::function<void()>() : _retryAction);
    _retry->setVisible(canRetry);
    place();
    QWidget::show();
    raise();
}

void ReloadFailedBar::hideBar()
{
    QWidget::hide();
}

void ReloadFailedBar::goesWith(QObject *owner)
{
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
    const int width = std::max(0, std::min(area.width() - 2 * kMargin, kMaxWidth));
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    int top = area.top() + kMargin;
    // Below what floats over the top of the area from beside it (a title
    // bar that collapses over the page's scrolling content).
    if (QWidget *outer = _host->parentWidget()) {
        const QRect band(_host->mapTo(outer, area.topLeft()), QSize(area.width(), kMargin + height));
        for (QObject *child : outer->children()) {
            auto *over = qobject_cast<QWidget *>(child);
            if (!over || over == _host.data() || !over->isVisible() || over->isWindow())
                continue;
            const QRect place = over->geometry();
            if (place.intersects(band) && place.top() <= band.top() && place.bottom() < band.top() + area.height() / 2)
                top = std::max(top, _host->mapFrom(outer, QPoint(0, place.bottom() + 1)).y() + kMargin);
        }
    }
    setGeometry(area.left() + (area.width() - width) / 2, top, width, height);
}

bool ReloadFailedBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _host && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        place();
        if (isVisible())
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void ReloadFailedBar::paintEvent(QPaintEvent *)
{
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, palette.surface);
    painter.setPen(QPen(palette.color(PaletteRole::danger), 1));
    painter.drawPath(shape);
}

#include "moc_reload_failed_bar.cpp"
