#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class ChatInboxCard;
class ChatInboxViewModel;
class ChatNoConversation;
class ChatThreadPane;

// The inbox on a desktop window: the conversation list beside the chosen
// conversation. Therapists get a desktop page "Chat" (the list alone below
// 680 of window width, rows opening the thread route); patients the patient
// page frame with its top navigation, their newest conversation shown at once.
class APP_EXPORT ChatDesktop : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSplitFrom = 680;

    ChatDesktop(ChatInboxViewModel *model, bool patientLayout, QWidget *parent = nullptr);

    ChatThreadPane *pane() const { return _pane; }
    ChatNoConversation *emptyPane() const { return _empty; }
    bool showsSplit() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void reloadFailedPane();
    void place();
    QString emptyText() const;

    QPointer<ChatInboxViewModel> _model;
    bool _patientLayout;
    QWidget *_body;
    ChatInboxCard *_card;
    ChatInboxCard *_cardAlone = nullptr;
    QWidget *_right;
    ChatNoConversation *_empty;
    ChatThreadPane *_pane = nullptr;
};
