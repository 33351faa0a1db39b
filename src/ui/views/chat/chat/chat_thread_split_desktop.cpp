/*
 * Lays out the thread route as a page whose body holds the inbox panel and the thread panel. The
 * body has no layout manager: an event filter on it places both panels whenever it is shown or
 * resized. Changes in the thread's model update the back button and the conversation marked in the
 * inbox.
 */
#include "ui/views/chat/chat/chat_thread_split_desktop.h"

#include "core/navigation_service.h"
#include "core/service_locator.h"
#include "ui/views/chat/chat/chat_inbox_panel.h"
#include "ui/views/chat/chat/chat_split.h"
#include "ui/views/chat/chat_thread/chat_thread_panel.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/widgets/common/desktop_back_button.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"

#include <QEvent>
#include <QVBoxLayout>

namespace {

bool routeCanGoBack()
{
    // The registration check comes first, so the service is not requested from the locator where
    // none was registered.
    return core::locator().isRegistered<core::NavigationService>()
           && core::locator().get<core::NavigationService>().canGoBack();
}

} // namespace

ChatThreadSplitDesktop::ChatThreadSplitDesktop(ChatThreadViewModel *model, std::optional<QString> routeConversationId,
                                               QWidget *parent)
    : QWidget(parent), _model(model), _routeConversationId(std::move(routeConversationId))
{
    setObjectName(QStringLiteral("chat-thread-split-desktop"));
    _back = new DesktopBackButton([] {
        if (routeCanGoBack())
            core::locator().get<core::NavigationService>().back();
    });
    _back->setObjectName(QStringLiteral("nav-back"));
    _back->setToolTip(QStringLiteral("Volver"));
    DesktopPageHeader::Params header;
    header.title = QStringLiteral("Chat");
    header.eyebrow = QStringLiteral("Mensajes");
    header.leading = _back;
    auto *head = new DesktopPageHeader(header);

    _body = new QWidget;
    _body->setObjectName(QStringLiteral("chat-thread-split-body"));
    _body->setMinimumHeight(360);
    _body->installEventFilter(this);
    _inbox = new ChatInboxPanel(_routeConversationId, _body);
    _panel = new ChatThreadPanel(model, std::nullopt, true, _body);

    DesktopPage::Params page;
    page.header = head;
    page.children = {_body};
    page.scrollable = false;
    page.stretchLast = true;
    auto *frame = new DesktopPage(page, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    connect(model, &core::BaseViewModel::changed, this, &ChatThreadSplitDesktop::refresh);
    refresh();
}

bool ChatThreadSplitDesktop::showsInbox() const
{
    // Asks about visibility relative to the body, so the answer reflects the split decision even
    // while the page itself is not on screen.
    return _inbox->isVisibleTo(_body);
}

void ChatThreadSplitDesktop::refresh()
{
    _back->setVisible(routeCanGoBack());
    // Until the model has its conversation, the inbox is given the id from the route, which may be
    // none.
    if (_model && _model->conversation())
        _inbox->setConversationId(_model->conversation()->id());
    else
        _inbox->setConversationId(_routeConversationId);
}

bool ChatThreadSplitDesktop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _body && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    // The event is only observed; passing it on lets the body handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void ChatThreadSplitDesktop::place()
{
    // Whether to split depends on the window's width, but the column widths depend on the body's.
    // With a window of 700 and a body of 640, the inbox shows at 280 and the thread starts at 300
    // with 340 left. With a body of 900, the list takes 340 and the thread starts at 360 with 540.
    const int windowWidth = window() ? window()->width() : width();
    const bool split = windowWidth >= kSplitFrom;
    _inbox->setVisible(split);
    if (!split) {
        _panel->setGeometry(_body->rect());
        return;
    }
    const int available = _body->width();
    const int list = available >= ChatSplit::kWideFrom ? kListWidth : ChatSplit::kNarrowListWidth;
    _inbox->setGeometry(0, 0, list, _body->height());
    _panel->setGeometry(list + ChatSplit::kGap, 0, std::max(0, available - list - ChatSplit::kGap), _body->height());
}
