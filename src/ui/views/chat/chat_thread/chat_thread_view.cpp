/*
 * Chooses which layout shows the thread and builds each one only when it is first wanted. Show,
 * resize and polish events, and a change of the shell's sidebar, lead to refreshLayout(), which
 * asks wantedLayout() and raises the matching widget in the stack. Layouts already built stay in
 * the stack and share the view model, so switching does not load the thread again. The first
 * decision also starts the view model's loading, once in the view's life.
 */
#include "ui/views/chat/chat_thread/chat_thread_view.h"

#include "ui/theme/window_size_context.h"
#include "ui/views/chat/chat/chat_thread_split_desktop.h"
#include "ui/views/chat/chat_thread/chat_thread_compact.h"
#include "ui/views/chat/chat_thread/chat_thread_patient_desktop.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/widgets/common/reload_key.h"
#include "ui/widgets/shell/desktop_shell_scope.h"

#include <QEvent>
#include <QStackedLayout>

// ---- The route's view: three layouts over one view model ---------------------------------

ChatThreadView::ChatThreadView(std::optional<QString> reservationId, std::optional<QString> conversationId,
                               QWidget *parent)
    : ChatThreadView(new ChatThreadViewModel(std::move(reservationId), std::move(conversationId)), parent)
{
}

ChatThreadView::ChatThreadView(ChatThreadViewModel *viewModel, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel)
{
    setObjectName(QStringLiteral("chat-thread-view"));
    // Whichever constructor was used, the view becomes the parent and so the owner.
    _viewModel->setParent(this);
    bindReloadKey(this, _viewModel);
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
}

ChatThreadView::~ChatThreadView()
{
    // The layouts go first: they read the view model while they are torn down.
    delete _compact;
    delete _patientDesktop;
    delete _shellSplit;
    _viewModel->dispose();
}

QWidget *ChatThreadView::layoutWidget(Layout layout) const
{
    switch (layout) {
    case Layout::compact:
        return _compact;
    case Layout::patientDesktop:
        return _patientDesktop;
    case Layout::shellSplit:
        return _shellSplit;
    }
    return nullptr;
}

ChatThreadView::Layout ChatThreadView::wantedLayout() const
{
    // The sidebar is asked first, so within such a shell neither the width nor the kind of session
    // matters.
    if (DesktopShellScope::hasSidebarOf(this))
        return Layout::shellSplit;
    // Measures the top-level window, since the view itself may fill only part of it.
    const QWidget *top = window();
    const double width = top ? top->width() : this->width();
    if (WindowSizeContext::isExpandedOrLarger(width) && _viewModel->isPatientSession())
        return Layout::patientDesktop;
    return Layout::compact;
}

void ChatThreadView::refreshLayout()
{
    const Layout wanted = wantedLayout();
    if (_decided && wanted == _layout && layoutWidget(wanted))
        return;
    _decided = true;
    _layout = wanted;
    QWidget *widget = layoutWidget(wanted);
    if (!widget) {
        switch (wanted) {
        case Layout::compact:
            widget = _compact = new ChatThreadCompact(_viewModel, this);
            break;
        case Layout::patientDesktop:
            widget = _patientDesktop = new ChatThreadPatientDesktop(_viewModel, this);
            break;
        case Layout::shellSplit:
            widget = _shellSplit = new ChatThreadSplitDesktop(_viewModel, _viewModel->conversationIdArgument(), this);
            break;
        }
        _stack->addWidget(widget);
    }
    _stack->setCurrentWidget(widget);
    // Loading starts after the first layout is in place, and the flag keeps later switches from
    // starting it again.
    if (!_initialised) {
        _initialised = true;
        core::spawn(_viewModel->initialise(), "ChatThreadViewModel.initialise");
    }
}

bool ChatThreadView::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::Resize || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Polish) {
        // The enclosing scope can differ after a move to another parent, so it is looked up on
        // these events and connected only when it is not the one already watched.
        if (DesktopShellScope *scope = DesktopShellScope::of(this); scope && scope != _watchedScope.data()) {
            _watchedScope = scope;
            connect(scope, &DesktopShellScope::hasSidebarChanged, this, &ChatThreadView::refreshLayout);
        }
        // A parent change only looks for the scope; the layout is decided at the next show, resize
        // or polish.
        if (event->type() != QEvent::ParentChange)
            refreshLayout();
    }
    return QWidget::event(event);
}
