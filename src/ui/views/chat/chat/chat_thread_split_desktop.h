#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class ChatInboxPanel;
class ChatThreadPanel;
class ChatThreadViewModel;
class QWidget;

// The thread route inside the desktop shell: a page "Chat" (overline
// "Mensajes", a back button when the route can go back) with the inbox panel
// beside the thread from 680 of window width, the thread alone below.
class APP_EXPORT ChatThreadSplitDesktop : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSplitFrom = 680;
    static constexpr int kListWidth = 340;

    ChatThreadSplitDesktop(ChatThreadViewModel *model, std::optional<QString> routeConversationId,
                           QWidget *parent = nullptr);

    bool showsInbox() const;
    ChatInboxPanel *inboxPanel() const { return _inbox; }
    ChatThreadPanel *threadPanel() const { return _panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void place();

    QPointer<ChatThreadViewModel> _model;
    std::optional<QString> _routeConversationId;
    QWidget *_body;
    ChatInboxPanel *_inbox;
    ChatThreadPanel *_panel;
    QWidget *_back;
};
