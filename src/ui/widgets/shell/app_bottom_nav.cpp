/*
 * Lays out a row of equally wide tabs, lights the current one and puts count badges on two of
 * them. The tabs are built once from AppTabs::all(); afterwards the model's changed signal leads
 * to refresh, which hands each tab its state, and a tab repaints itself if that state differs. A
 * tap is passed to the onTap callback and does not move the lit tab, which comes from the params
 * given at construction. Separately, the bar follows the DesktopShellScope it sits in and shrinks
 * to zero height while that scope has a sidebar.
 */
#include "ui/widgets/shell/app_bottom_nav.h"

#include "core/service_locator.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/shell/app_bottom_nav_model.h"
#include "ui/widgets/shell/desktop_shell.h"
#include "ui/widgets/shell/desktop_shell_scope.h"
#include "ui/widgets/shell/shell_services.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int kIconBlockWidth = 56;
constexpr int kIconBlockHeight = 30;
constexpr double kIconSize = 22;
constexpr int kLabelGap = 2;
// The items reach this far into the bar's top padding, so a badge raised above
// the icon is not cut off.
constexpr int kBadgeRoom = 8;

AppTextStyle labelStyle()
{
    return AppTextStyles::sans(700, 12, 16);
}

AppTextStyle badgeStyle()
{
    return AppTextStyles::sans(700, 11, 16);
}

// One tab: icon block (with a pill behind the icon when lit, and the badge on
// it) over the label.
class TabItem final : public TapSurface
{
public:
    TabItem(AppTab tab, QWidget *parent) : TapSurface(WithoutAction::disabled, parent), _tab(tab)
    {
        setObjectName(AppTabs::elementKey(tab));
        setAccessibleName(AppTabs::label(tab));
        // The label's width is ignored, so the equal stretch factors in the row give every tab the
        // same width.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Set here because setState returns early for a tab that stays unlit and without a badge,
        // and would leave the checked state unset.
        setAccessibleChecked(false);
    }

    AppTab tab() const { return _tab; }

    // A count of zero or less means no badge. The comparison uses the finished badge text, so two
    // counts with the same label cause no repaint.
    void setState(bool selected, int count)
    {
        const QString badge = count > 0 ? DesktopShell::countLabel(count) : QString();
        if (selected == _selected && badge == _badge)
            return;
        _selected = selected;
        _badge = badge;
        setAccessibleChecked(selected);
        setAccessibleDescription(badge);
        update();
    }
    QString badge() const { return _badge; }

    QSize sizeHint() const override
    {
        return QSize(kIconBlockWidth, int(kBadgeRoom + kIconBlockHeight + kLabelGap + labelStyle().lineHeight()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &palette = AppPalette::current();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath ripple;
        ripple.addRoundedRect(rect().toRectF(), 16, 16);
        paintStateLayer(painter, ripple, palette.text);

        const QColor content = _selected ? palette.primary : palette.textMuted;
        const double contentHeight = kIconBlockHeight + kLabelGap + labelStyle().lineHeight();
        // Centres the icon block and label in the height below the badge room. At the size hint's
        // height nothing is left over, and the block starts exactly at kBadgeRoom.
        const double top = kBadgeRoom + (height() - kBadgeRoom - contentHeight) / 2;
        const QRectF block((width() - kIconBlockWidth) / 2.0, top, kIconBlockWidth, kIconBlockHeight);
        if (_selected) {
            QPainterPath pill;
            pill.addRoundedRect(block, block.height() / 2, block.height() / 2);
            painter.fillPath(pill, palette.primarySoft);
        }
        const QRectF icon(block.center().x() - kIconSize / 2, block.center().y() - kIconSize / 2, kIconSize, kIconSize);
        AppIcon(AppTabs::icon(_tab)).paint(painter, icon, kIconSize, content);
        if (!_badge.isEmpty()) {
            // On the icon's top right corner, moved 4 right and 4 up.
            const AppTextStyle style = badgeStyle();
            const double textWidth = TextLine::advance(_badge, style);
            const double badgeHeight = 16;
            // At least as wide as it is high: a text 6 wide gives a 16 by 16 circle, one 14 wide a
            // pill of 22. The left edge is fixed by the icon, so a longer text grows to the right.
            const double badgeWidth = qMax(badgeHeight, textWidth + 8);
            // At the size hint's height the icon block spans 8 to 38 and the icon 12 to 34, so the
            // badge top is 12 - 8 - 4 = 0. It uses up kBadgeRoom entirely; raising the badge
            // further needs more room there.
            const QRectF badge(icon.right() - badgeHeight / 2 + 4, icon.top() - badgeHeight / 2 - 4, badgeWidth, badgeHeight);
            QPainterPath shape;
            shape.addRoundedRect(badge, badgeHeight / 2, badgeHeight / 2);
            painter.fillPath(shape, palette.danger);
            TextLine::paintLine(painter, QPointF(badge.left() + (badgeWidth - textWidth) / 2, badge.top()), _badge, style,
                                Qt::white);
        }
        const QString label = AppTabs::label(_tab);
        const double labelWidth = TextLine::advance(label, labelStyle());
        TextLine::paintLine(painter, QPointF((width() - labelWidth) / 2, block.bottom() + kLabelGap), label, labelStyle(),
                            content);
        // Drawn last so that the pill, icon and badge cannot cover the focus ring.
        paintFocusRing(painter, ripple);
    }

private:
    AppTab _tab;
    bool _selected = false;
    QString _badge;
};

} // namespace

AppBottomNav::AppBottomNav(Params params, ShellServices *services, QWidget *parent)
    : QWidget(parent), _params(std::move(params)), _model(std::make_unique<AppBottomNavModel>(services))
{
    build();
}

// Without registered services the model gets a null pointer instead of a lookup. The bar starts
// without a parent, so its scope is looked up again once it is placed in a window.
AppBottomNav::AppBottomNav(Params params)
    : QWidget(nullptr),
      _params(std::move(params)),
      _model(std::make_unique<AppBottomNavModel>(
          core::locator().isRegistered<ShellServices>() ? &core::locator().get<ShellServices>() : nullptr))
{
    build();
}

AppBottomNav::~AppBottomNav()
{
    // Runs while the model and the tabs both still exist; the tabs are child widgets, deleted
    // later by the QWidget destructor, after _model is gone.
    _model->dispose();
}

void AppBottomNav::build()
{
    setObjectName(QStringLiteral("app-bottom-nav"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *outer = new QHBoxLayout(this);
    outer->setSpacing(0);
    _row = new QWidget(this);
    auto *row = new QHBoxLayout(_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const AppTab tab : AppTabs::all()) {
        auto *item = new TabItem(tab, _row);
        // The action is set even when onTap is empty; the callback is tested at the moment of the
        // tap.
        item->setAction([this, tab] {
            if (_params.onTap)
                _params.onTap(tab);
        });
        _items.append(item);
        row->addWidget(item, 1);
    }
    outer->addWidget(_row);
    connect(_model.get(), &AppBottomNavModel::changed, this, &AppBottomNav::refresh);
    // Has to follow the creation of the row and the tabs, because updateCollapsed shows or hides
    // _row and takes the bar's height from the first tab.
    setBottomInset(0);
    refresh();
    // The first fill above is not counted, so the counter starts with the model's first change.
    _refreshes = 0;
}

TapSurface *AppBottomNav::tabItem(AppTab tab) const
{
    // The cast holds because build() puts nothing but TabItem objects into _items.
    for (TapSurface *item : _items)
        if (static_cast<TabItem *>(item)->tab() == tab)
            return item;
    return nullptr;
}

QString AppBottomNav::badgeText(AppTab tab) const
{
    const TapSurface *item = tabItem(tab);
    return item ? static_cast<const TabItem *>(item)->badge() : QString();
}

void AppBottomNav::setBottomInset(int inset)
{
    // A negative inset counts as 0.
    _bottomInset = qMax(0, inset);
    updateCollapsed();
}

void AppBottomNav::refresh()
{
    ++_refreshes;
    for (TapSurface *surface : std::as_const(_items)) {
        auto *item = static_cast<TabItem *>(surface);
        int count = 0;
        if (item->tab() == AppTab::today)
            count = _model->pendingCount();
        else if (item->tab() == AppTab::chat)
            count = _model->unreadTotal();
        // With no current tab the optional compares unequal to every tab, so none is lit.
        item->setState(_params.currentTab == item->tab(), count);
    }
}

void AppBottomNav::watchScope()
{
    DesktopShellScope *scope = DesktopShellScope::of(this);
    // Called on each updateCollapsed, so an unchanged scope must return here or the signal would
    // be connected again each time. _scope is a QPointer and turns null if the scope is destroyed,
    // which makes the disconnect below skip it.
    if (scope == _scope)
        return;
    if (_scope)
        disconnect(_scope, nullptr, this, nullptr);
    _scope = scope;
    if (scope)
        connect(scope, &DesktopShellScope::hasSidebarChanged, this, &AppBottomNav::updateCollapsed);
}

void AppBottomNav::updateCollapsed()
{
    watchScope();
    _collapsed = DesktopShellScope::hasSidebarOf(this);
    _row->setVisible(!_collapsed);
    if (_collapsed) {
        layout()->setContentsMargins(0, 0, 0, 0);
        // Hiding the row is not enough: the margins and the fixed height must go to 0 too, or the
        // bar would keep its room.
        setFixedHeight(0);
    } else {
        // The tabs already contain kBadgeRoom at their top, so it is taken off the margin: 2 here
        // plus 8 inside puts the icon block 10 below the bar's edge. With tabs 56 high the bar is
        // 2 + 56 + 10 = 68, and with an inset of 34 it is 92.
        layout()->setContentsMargins(8, 10 - kBadgeRoom, 8, qMax(_bottomInset, 10));
        const int itemHeight = _items.isEmpty() ? 0 : _items.first()->sizeHint().height();
        setFixedHeight(10 - kBadgeRoom + itemHeight + qMax(_bottomInset, 10));
    }
    update();
}

bool AppBottomNav::event(QEvent *event)
{
    // ParentChange reaches just the widget that was moved, not its descendants. Show covers the
    // case where an ancestor was placed under another scope while the bar was hidden.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        updateCollapsed();
    return QWidget::event(event);
}

void AppBottomNav::paintEvent(QPaintEvent *)
{
    if (_collapsed)
        return;
    const AppPalette &palette = AppPalette::current();
    QPainter painter(this);
    painter.fillRect(rect(), palette.surface);
    // The one pixel line along the top edge goes over the surface fill, so the order matters.
    painter.fillRect(QRect(0, 0, width(), 1), palette.border);
}

#include "moc_app_bottom_nav.cpp"
