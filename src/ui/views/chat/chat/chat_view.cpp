/*
 * Chooses one of three inbox pages by sidebar, window width and kind of session, and shows it in a
 * stack. Pages are built when first wanted and then kept, so a change of size switches between
 * them without rebuilding. All of them share the one view model, which the view owns. Show, resize
 * and polish events, as well as a change of the shell's sidebar, lead to the same layout decision;
 * showing the view also starts a load.
 */
#include "ui/views/chat/chat/chat_view.h"

#include "ui/theme/app_text_styles.h"
#include "ui/theme/window_size_context.h"
#include "ui/views/chat/chat/chat_desktop.h"
#include "ui/views/chat/chat/chat_inbox.h"
#include "ui/views/chat/chat/chat_inbox_view_model.h"
#include "ui/widgets/common/app_screen.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/common/text_line.h"
#include "ui/widgets/patient_side/client_bottom_nav.h"
#include "ui/widgets/shell/app_bottom_nav.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QEvent>
#include <QStackedLayout>
#include <QVBoxLayout>

ChatView::ChatView(ChatInboxViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel ? viewModel : new ChatInboxViewModel)
{
    setObjectName(QStringLiteral("chat-view"));
    // The view takes ownership of a model passed in as well as of one it made, and disposes it in
    // the destructor.
    _viewModel->setParent(this);
    bindReloadKey(this, _viewModel);
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
}

ChatView::~ChatView()
{
    // The pages work on the shared view model, so they are deleted before it is disposed. Pages
    // that were never built are null, which delete accepts.
    delete _compact;
    delete _patientDesktop;
    delete _desktop;
    _viewModel->dispose();
}

QWidget *ChatView::layoutWidget(Layout layout) const
{
    switch (layout) {
    case Layout::compact:
        return _compact;
    case Layout::patientDesktop:
        return _patientDesktop;
    case Layout::desktop:
        return _desktop;
    }
    return nullptr;
}

ChatView::Layout ChatView::wantedLayout() const
{
    // The sidebar is asked about first, so inside such a shell neither the width nor the kind of
    // session matters.
    if (DesktopShellScope::hasSidebarOf(this))
        return Layout::desktop;
    // Measures the whole window, not this view, which may be narrower than the window it sits in.
    const QWidget *top = window();
    const double width = top ? top->width() : this->width();
    if (WindowSizeContext::isExpandedOrLarger(width) && _viewModel->isPatientSession())
        return Layout::patientDesktop;
    return Layout::compact;
}

QWidget *ChatView::buildCompact()
{
    auto *heading = new QWidget;
    auto *headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(16, 0, 16, 0);
    headingColumn->setSpacing(2);
    auto *overline = new TextLine(QStringLiteral("Mensajes"), AppTextStyles::overline(), PaletteRole::textMuted);
    overline->setUpperCase(true);
    headingColumn->addWidget(overline);
    auto *title = new TextLine(QStringLiteral("Chat"), AppTextStyles::displayMd(), PaletteRole::text);
    title->setHeading(true);
    headingColumn->addWidget(title);

    auto *inbox = new ChatInbox(_viewModel, {});
    // The list takes all the height down to the tab bar and scrolls inside it.
    inbox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    QWidget *navigation = nullptr;
    if (_viewModel->isPatientSession()) {
        navigation = new ClientBottomNav(ClientTab::chat, [this](ClientTab tab) { _viewModel->onClientTabSelected(tab); });
    } else {
        AppBottomNav::Params nav;
        nav.currentTab = AppTab::chat;
        // Selecting a tab returns a task while the tap callback returns nothing, so the task is
        // spawned here.
        nav.onTap = [this](AppTab tab) { core::spawn(_viewModel->onTabSelected(tab), "ChatView.onTabSelected"); };
        navigation = new AppBottomNav(nav);
    }
    AppScreen::Params screen;
    screen.children = {heading, inbox};
    screen.scrollable = false;
    screen.topPadding = 24;
    screen.bottomNavigation = navigation;
    screen.onRefresh = [this] { return _viewModel->refresh(); };
    auto *page = new AppScreen(screen);
    page->setObjectName(QStringLiteral("chat-view-compact"));
    return page;
}

void ChatView::refreshLayout()
{
    const Layout wanted = wantedLayout();
    // Resizes arrive often, and most leave the choice as it was. The flag is needed because the
    // layout field already reads compact before anything was decided, and the page is checked
    // because its guarded pointer turns null if the page is deleted.
    if (_decided && wanted == _layout && layoutWidget(wanted))
        return;
    _decided = true;
    _layout = wanted;
    QWidget *widget = layoutWidget(wanted);
    if (!widget) {
        switch (wanted) {
        case Layout::compact:
            widget = _compact = buildCompact();
            break;
        case Layout::patientDesktop:
            widget = _patientDesktop = new ChatDesktop(_viewModel, true);
            break;
        case Layout::desktop:
            widget = _desktop = new ChatDesktop(_viewModel, false);
            break;
        }
        _stack->addWidget(widget);
    }
    _stack->setCurrentWidget(widget);
}

bool ChatView::event(QEvent *event)
{
    if (event->type() == QEvent::Show) {
        // The inbox is loaded afresh every time the screen shows.
        core::spawn(_viewModel->initialise(), "ChatInboxViewModel.initialise");
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize || event->type() == QEvent::Polish) {
        // The scope is looked up again on these events because it depends on where the view sits
        // by then. Comparing it with the one already watched keeps a run of resizes from adding a
        // connection each time.
        if (DesktopShellScope *scope = DesktopShellScope::of(this); scope && scope != _watchedScope.data()) {
            _watchedScope = scope;
            connect(scope, &DesktopShellScope::hasSidebarChanged, this, &ChatView::refreshLayout);
        }
        refreshLayout();
    }
    return QWidget::event(event);
}
