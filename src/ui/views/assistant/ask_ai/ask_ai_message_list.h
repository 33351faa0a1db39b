#pragma once

#include "app_export.h"
#include "ui/views/assistant/ask_ai/chat_message.h"

#include <QPointer>
#include "ui/widgets/common/app_scroll_area.h"

class AskAiViewModel;
class QPropertyAnimation;
class QVBoxLayout;

namespace ai {
class ChatRichText;
}

// The conversation: questions right, answers left (with their status line,
// rich text, retry button and source chips), following the newest message
// and the growth of a streamed answer. A streamed chunk updates the last
// answer in place; other changes rebuild the rows.
class APP_EXPORT AskAiMessageList : public AppScrollArea
{
    Q_OBJECT

public:
    AskAiMessageList(AskAiViewModel *model, bool desktop, QWidget *parent = nullptr);

    void refresh();
    // How many times the list asked to scroll to its end.
    int tailFollows() const { return _tailFollows; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild(const QList<ai::ChatMessage> &messages);
    QWidget *question(const ai::ChatMessage &message);
    QWidget *answer(const ai::ChatMessage &message, bool first);
    int contentWidth() const;
    void followTail();

    AskAiViewModel *_model;
    bool _desktop;
    QWidget *_body;
    QVBoxLayout *_column;
    QList<ai::ChatMessage> _shown;
    QPointer<ai::ChatRichText> _lastText;
    qsizetype _seenCount = 0;
    qsizetype _seenLength = 0;
    int _tailFollows = 0;
    int _builtWidth = 0;
    QPropertyAnimation *_tail = nullptr;
};
