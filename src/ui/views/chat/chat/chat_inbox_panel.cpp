/*
 * Hosts an inbox card with a view model of its own and keeps its highlight on the conversation
 * shown beside it.
 */
#include "ui/views/chat/chat/chat_inbox_panel.h"

#include "ui/views/chat/chat/chat_inbox.h"
#include "ui/views/chat/chat/chat_inbox_card.h"
#include "ui/views/chat/chat/chat_inbox_view_model.h"

#include <QVBoxLayout>

ChatInboxPanel::ChatInboxPanel(std::optional<QString> conversationId, QWidget *parent)
    : QWidget(parent), _conversationId(std::move(conversationId))
{
    setObjectName(QStringLiteral("chat-inbox-panel"));
    _model = new ChatInboxViewModel(this);
    // The lambda reads `_conversationId` at the tap, so it compares with the conversation shown
    // now, not the one given at construction.
    _card = new ChatInboxCard(_model, _conversationId, [this](const models::ChatConversation &conversation) {
        _model->openInstead(conversation, _conversationId);
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_card);
    core::spawn(_model->ensureLoaded(), "ChatInboxPanel.ensureLoaded");
}

ChatInboxPanel::~ChatInboxPanel()
{
    // The card goes before the model is disposed; left as a child, it would be destroyed after it.
    delete _card;
    _model->dispose();
}

void ChatInboxPanel::setConversationId(std::optional<QString> conversationId)
{
    if (conversationId == _conversationId)
        return;
    _conversationId = std::move(conversationId);
    _card->inbox()->setSelectedId(_conversationId);
}
