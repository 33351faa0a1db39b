#pragma once

#include "app_export.h"

#include <QWidget>

class AskAiComposer;
class BackLink;
class AskAiHeaderAvatar;
class AskAiCover;
class AskAiMessageList;
class AskAiViewModel;
class AppSkeleton;
class TextLine;
class QLabel;
class QPushButton;
namespace ai {
class ChatHistoryDrawer;
}

// The desktop layout of the AI assistant: a back link and the title, the
// history panel on the left (0.26 of the width, 220 to 300) with new chat,
// search, scope and the grouped history, and the conversation on the right.
class APP_EXPORT AskAiDesktop : public QWidget
{
    Q_OBJECT

public:
    explicit AskAiDesktop(AskAiViewModel *model, QWidget *parent = nullptr);

    void refresh();
    static int historyWidthFor(int availableWidth);
    QWidget *historyPanel() const { return _history; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AskAiViewModel *_model;
    BackLink *_backLink;
    QWidget *_history;
    ai::ChatHistoryDrawer *_historyList;
    QPushButton *_scope[2];
    AskAiHeaderAvatar *_avatar;
    TextLine *_title;
    TextLine *_subtitle;
    QPushButton *_verFicha;
    TextLine *_notice;
    AppSkeleton *_skeleton;
    AskAiMessageList *_messages;
    AskAiComposer *_composer;
    AskAiCover *_cover;
    bool _chatsRequested = false;
};
