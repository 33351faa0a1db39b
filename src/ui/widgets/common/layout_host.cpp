#include "ui/widgets/common/layout_host.h"

#include "core/focus_keeper.h"

#include "ui/theme/window_size_context.h"
#include "ui/widgets/common/model_state_layout.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStackedLayout>

#include <algorithm>

namespace {

// Asks a host to make its first choice, after the other work of the moment.
const QEvent::Type kDecideEvent = QEvent::Type(QEvent::registerEventType());

// Qt's stack answers "how high at this width" for every page, shown or not,
// and with each page's natural height, which the layouts above then take as
// the least the host can have: a hidden desktop layout, or the natural height
// of a compact page whose list scrolls, would hold the page taller than the
// window. This one answers for the page shown, with the least height its
// layout can give it at that width.
class ShownPageStack final : public QStackedLayout
{
public:
    using QStackedLayout::QStackedLayout;

    bool hasHeightForWidth() const override
    {
        const QWidget *page = currentWidget();
        return page && page->hasHeightForWidth();
    }
    int heightForWidth(int width) const override { return leastHeight(width); }
    int minimumHeightForWidth(int width) const override { return leastHeight(width); }

private:
    int leastHeight(int width) const
    {
        const QWidget *page = currentWidget();
        if (!page)
            return -1;
        if (QLayout *layout = page->layout(); layout && layout->hasHeightForWidth())
            return std::max(layout->totalMinimumHeightForWidth(width), page->minimumHeight());
        return page->heightForWidth(width);
    }
};

} // namespace

LayoutHost::LayoutHost(Factory compact, Factory desktop, Rule rule, QWidget *parent)
    : QWidget(parent), _compactFactory(std::move(compact)), _desktopFactory(std::move(desktop)), _rule(rule)
{
    _stack = new ShownPageStack(this);
    _stack->setContentsMargins(0, 0, 0, 0);
}

bool LayoutHost::wantsDesktop() const
{
    if (_rule == Rule::shellSidebar)
        return DesktopShellScope::hasSidebarOf(this);
    return WindowSizeContext::isExpandedOrLarger(this);
}

void LayoutHost::watchScope()
{
    if (_rule != Rule::shellSidebar)
        return;
    DesktopShellScope *scope = DesktopShellScope::of(this);
    if (scope == _watchedScope)
        return;
    if (_watchedScope)
        disconnect(_watchedScope, nullptr, this, nullptr);
    _watchedScope = scope;
    if (scope) {
        // A page that is not on screen (below another, or on its way out)
        // chooses again when it is shown.
        connect(scope, &DesktopShellScope::hasSidebarChanged, this, [this] {
            if (isVisible())
                refresh();
        });
    }
}

void LayoutHost::refresh()
{
    watchScope();
    const bool desktop = wantsDesktop();
    if (_decided && desktop == _showsDesktop)
        return;
    QPointer<QWidget> &view = desktop ? _desktop : _compact;
    if (!view) {
        const Factory &factory = desktop ? _desktopFactory : _compactFactory;
        view = factory ? factory() : nullptr;
        if (!view)
            view = new QWidget;
        (desktop ? _desktopPolicy : _compactPolicy) = view->sizePolicy();
        _stack->addWidget(view);
    }
    const bool changed = _decided;
    _decided = true;
    _showsDesktop = desktop;
    // A stacked layout is as wide as the widest minimum of all its pages,
    // shown or not: the hidden layout gives up its size so that a desktop
    // page (a header of buttons side by side) never keeps the compact one
    // wider than a narrowed window.
    QWidget *hidden = desktop ? _compact.data() : _desktop.data();
    if (hidden)
        hidden->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    view->setSizePolicy(desktop ? _desktopPolicy : _compactPolicy);
    // A layout kept from an earlier showing still holds what was shown then;
    // what happened in the other one since is in the model. It takes the
    // model's state before it shows, so no stale field is seen or sent.
    if (auto *follower = dynamic_cast<ModelStateLayout *>(view.data()))
        follower->showModelState();
    // The focus in the layout that goes moves to its counterpart in the new one.
    core::FocusKeeper::showInstead(_stack, view);
    if (changed)
        emit layoutChanged(desktop);
}

bool LayoutHost::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // A page is shown a moment before the shell hears of its route; the
        // first choice waits for that, so the wrong layout is never built.
        // Low priority: it runs after the route tracking's own (coalesced)
        // notice of the new page, whenever that was posted.
        if (_decided)
            refresh();
        else
            QCoreApplication::postEvent(this, new QEvent(kDecideEvent), Qt::LowEventPriority);
        break;
    case QEvent::Resize:
    case QEvent::ParentChange:
        // Before the first showing the surroundings may not be in place yet.
        if (_decided)
            refresh();
        break;
    default:
        if (event->type() == kDecideEvent) {
            refresh();
            return true;
        }
        break;
    }
    return QWidget::event(event);
}

#include "moc_layout_host.cpp"
