#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class ChatInboxViewModel;
class QStackedLayout;

// "/chat-view": the inbox. Inside the shell with its sidebar the desktop
// inbox; for a patient on a window 840 wide or more the patient's desktop
// inbox; otherwise the compact list ("Mensajes", "Chat") with the bottom
// navigation. The inbox is loaded every time the screen is shown.
class APP_EXPORT ChatView : public QWidget
{
    Q_OBJECT

public:
    enum class Layout { compact, patientDesktop, desktop };

    explicit ChatView(ChatInboxViewModel *viewModel = nullptr, QWidget *parent = nullptr);
    ~ChatView() override;

    ChatInboxViewModel *viewModel() const { return _viewModel; }
    Layout layout() const { return _layout; }
    QWidget *layoutWidget(Layout layout) const;
    void refreshLayout();

protected:
    bool event(QEvent *event) override;

private:
    QWidget *buildCompact();
    Layout wantedLayout() const;

    ChatInboxViewModel *_viewModel;
    QStackedLayout *_stack;
    QPointer<QWidget> _compact;
    QPointer<QWidget> _patientDesktop;
    QPointer<QWidget> _desktop;
    QPointer<QObject> _watchedScope;
    Layout _layout = Layout::compact;
    bool _decided = false;
};
