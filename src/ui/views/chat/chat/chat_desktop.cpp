/*
 * Lays out the conversation list and the chosen conversation side by side, or the list alone in a
 * narrow therapist window. A tap in the split list goes to the model's `select`; its `changed`
 * signal comes back into `refresh`, which updates the highlight and builds or drops the thread
 * pane. Sizes follow a separate path: resize and show events of the body reach `place` through the
 * event filter. The model is held by a QPointer and checked before use in the callbacks, as it may
 * go before this widget.
 */
#include "ui/views/chat/chat/chat_desktop.h"

#include "ui/views/chat/chat/chat_inbox.h"
#include "ui/views/chat/chat/chat_inbox_card.h"
#include "ui/views/chat/chat/chat_inbox_view_model.h"
#include "ui/views/chat/chat/chat_split.h"
#include "ui/views/chat/chat/chat_thread_pane.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/widgets/chat/chat_no_conversation.h"
#include "ui/widgets/common/desktop_page.h"
#include "ui/widgets/common/desktop_page_header.h"
#include "ui/widgets/patient_side/client_desktop_page.h"
#include "ui/widgets/patient_side/client_top_nav.h"

#include <QEvent>
#include <QVBoxLayout>

ChatDesktop::ChatDesktop(ChatInboxViewModel *model, bool patientLayout, QWidget *parent)
    : QWidget(parent), _model(model), _patientLayout(patientLayout)
{
    setObjectName(patientLayout ? QStringLiteral("chat-desktop-patient") : QStringLiteral("chat-desktop"));
    _body = new QWidget;
    _body->setObjectName(QStringLiteral("chat-desktop-body"));
    _body->setMinimumHeight(360);
    // The list cards and the right side sit in no layout of the body, so its events are what tells
    // `place` to set their geometry.
    _body->installEventFilter(this);
    _card = new ChatInboxCard(model, std::nullopt, [this](const models::ChatConversation &conversation) {
        if (_model)
            _model->select(conversation);
    }, _body);
    _right = new QWidget(_body);
    auto *rightLayout = new QVBoxLayout(_right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    _empty = new ChatNoConversation(QString(), _right);
    rightLayout->addWidget(_empty);
    if (!patientLayout) {
        // Narrow: the list alone, its rows opening the thread route.
        _cardAlone = new ChatInboxCard(model, std::nullopt, {}, _body);
    }

    QWidget *frame = nullptr;
    if (patientLayout) {
        auto *nav = new ClientTopNav(ClientTab::chat, [this](ClientTab tab) {
            if (_model)
                _model->onClientTabSelected(tab);
        });
        ClientDesktopPage::Params page;
        page.topNav = nav;
        page.children = {_body};
        page.scrollable = false;
        frame = new ClientDesktopPage(page, this);
    } else {
        DesktopPageHeader::Params header;
        header.title = QStringLiteral("Chat");
        header.eyebrow = QStringLiteral("Mensajes");
        DesktopPage::Params page;
        page.header = new DesktopPageHeader(header);
        page.children = {_body};
        page.scrollable = false;
        page.stretchLast = true;
        frame = new DesktopPage(page, this);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    connect(model, &core::BaseViewModel::changed, this, &ChatDesktop::refresh);
    connect(model, &ChatInboxViewModel::listLoaded, this, &ChatDesktop::reloadFailedPane);
    // No signal has come yet, so the first state is drawn by hand.
    refresh();
}

QString ChatDesktop::emptyText() const
{
    // The list beside it says why nothing is known.
    if (_model->listUnknown())
        return QString();
    if (_model->loadingInbox())
        return QStringLiteral("Cargando conversaciones…");
    if (!_model->conversations().isEmpty())
        return QStringLiteral("Elegí una conversación para verla acá.");
    return QStringLiteral("Todavía no tenés conversaciones.");
}

// Visibility is asked relative to the body, so the answer follows the last `place` even when the
// window itself is not shown.
bool ChatDesktop::showsSplit() const
{
    return _card->isVisibleTo(_body);
}

void ChatDesktop::refresh()
{
    if (!_model)
        return;
    const std::optional<models::ChatConversation> selected = _model->selectedConversation();
    _card->inbox()->setSelectedId(selected ? std::optional<QString>(selected->id()) : std::nullopt);
    _empty->setText(emptyText());
    // A new pane (and thread view model) for every conversation chosen.
    const QString wanted = selected ? selected->id() : QString();
    // The pane stays while the id is the same, so an unrelated notification does not rebuild an
    // open thread. With nothing selected `wanted` is empty and the pane goes.
    if (_pane && _pane->conversationId() != wanted) {
        delete _pane;
        _pane = nullptr;
    }
    if (!_pane && selected) {
        _pane = new ChatThreadPane(selected->id(), _patientLayout, _right);
        _right->layout()->addWidget(_pane);
    }
    // With an unread list this side stays blank: `selectedConversation` gives nothing then, so
    // there is no pane either.
    _empty->setVisible(!_pane && !_model->listUnknown());
}

void ChatDesktop::reloadFailedPane()
{
    // A load of the page that worked loads again the conversation beside it
    // when its own load had failed (an earlier F5, or an opening without a
    // connection): the person need not press its "Reintentar" as well.
    if (!_pane)
        return;
    // A thread load that is already running is left to finish instead of being started twice.
    ChatThreadViewModel *thread = _pane->viewModel();
    if (thread->pageLoadFailed() && !thread->busy(thread->pageLoadKey()))
        core::spawn(thread->reload(), "ChatThreadViewModel.reload");
}

bool ChatDesktop::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed here and still goes on to the body.
    if (watched == _body && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        place();
    return QWidget::eventFilter(watched, event);
}

void ChatDesktop::place()
{
    const int windowWidth = window() ? window()->width() : width();
    // The window's width decides, not the body's: a therapist window of 679 shows the list alone,
    // one of 680 splits. The patient layout splits at any width.
    const bool split = _patientLayout || windowWidth >= kSplitFrom;
    _card->setVisible(split);
    _right->setVisible(split);
    if (_cardAlone)
        _cardAlone->setVisible(!split);
    if (!split) {
        // `_cardAlone` exists whenever `split` is false, since the patient layout, which does not
        // create it, has already been counted as split.
        _cardAlone->setGeometry(_body->rect());
        return;
    }
    const int listWidth = _patientLayout ? 320 : 340;
    const int available = _body->width();
    // The window chose the split; the width of the body now chooses between the full and the
    // narrow list.
    const int list = available >= ChatSplit::kWideFrom ? listWidth : ChatSplit::kNarrowListWidth;
    _card->setGeometry(0, 0, list, _body->height());
    // The conversation takes what the list and the gap leave, held at zero so that a very narrow
    // body gives no negative width.
    _right->setGeometry(list + ChatSplit::kGap, 0, std::max(0, available - list - ChatSplit::kGap), _body->height());
}
