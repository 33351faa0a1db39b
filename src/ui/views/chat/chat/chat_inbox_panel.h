#pragma once

#include "app_export.h"

#include <QWidget>

#include <optional>

class ChatInboxCard;
class ChatInboxViewModel;

// The inbox beside an open thread on the desktop thread route: its own inbox
// view model (loaded only when the store is empty and idle); choosing the
// conversation already shown does nothing, another replaces the route.
class APP_EXPORT ChatInboxPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ChatInboxPanel(std::optional<QString> conversationId, QWidget *parent = nullptr);
    ~ChatInboxPanel() override;
    ChatInboxViewModel *viewModel() const { return _model; }
    ChatInboxCard *card() const { return _card; }
    // The conversation the thread beside it shows (once the thread has loaded it).
    void setConversationId(std::optional<QString> conversationId);

private:
    std::optional<QString> _conversationId;
    ChatInboxViewModel *_model;
    ChatInboxCard *_card;
};
