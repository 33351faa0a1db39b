#pragma once

#include "app_export.h"
#include "models/chat/chat_conversation.h"

#include <QWidget>

#include <functional>
#include <optional>

class ChatInbox;
class ChatInboxViewModel;

// The inbox in a bordered, rounded card, rows in card style; the row of the
// selected conversation is highlighted. Without a select action rows open the
// thread route.
class APP_EXPORT ChatInboxCard : public QWidget
{
    Q_OBJECT

public:
    ChatInboxCard(ChatInboxViewModel *model, std::optional<QString> selectedId,
                  std::function<void(const models::ChatConversation &)> onSelect, QWidget *parent = nullptr);
    ChatInbox *inbox() const { return _inbox; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatInbox *_inbox;
};
