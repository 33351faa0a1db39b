#pragma once

#include "app_export.h"
#include "ui/views/assistant/ask_ai/chat_history_drawer.h"

#include <QPointer>
#include <QWidget>

class AskAiComposer;
class AskAiCover;
class AskAiMessageList;
class AskAiViewModel;
class AppSkeleton;
class CollapsingTitleBar;
class TextLine;
class QToolButton;

// The compact layout of the AI assistant: title bar with the history and
// new-chat buttons, notice lines, the conversation, the question bar and the
// history drawer over the left edge.
class APP_EXPORT AskAiCompact : public QWidget
{
    Q_OBJECT

public:
    static constexpr int drawerWidth = 340;

    explicit AskAiCompact(AskAiViewModel *model, QWidget *parent = nullptr);
    ~AskAiCompact() override;

    void refresh();
    void openDrawer();
    void closeDrawer();
    ai::ChatHistoryDrawer *drawer() const { return _drawer; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void forgetDrawerPopup();
    void placeDrawer();
    ai::ChatHistoryDrawer::Params drawerParams();

    AskAiViewModel *_model;
    CollapsingTitleBar *_titleBar;
    TextLine *_indexing;
    TextLine *_error;
    AppSkeleton *_skeleton;
    AskAiMessageList *_messages;
    AskAiComposer *_composer;
    QWidget *_scrim = nullptr;
    QPointer<ai::ChatHistoryDrawer> _drawer;
    // The drawer's entry among the navigation's popups; -1 while closed.
    int _drawerPopup = -1;
    AskAiCover *_cover;
};
