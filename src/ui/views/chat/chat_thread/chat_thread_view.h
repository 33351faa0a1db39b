#pragma once

#include "app_export.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

class ChatThreadViewModel;
class QStackedLayout;

// "/chat-thread-view": one conversation, opened by reservation or by id. It
// owns the thread's view model and shows one of three layouts over it: inside
// the shell with its sidebar the desktop split (inbox beside the thread); for
// a patient on a window 840 wide or more the patient's desktop thread;
// otherwise the compact messenger screen. A resize switches layouts and keeps
// the view model.
class APP_EXPORT ChatThreadView : public QWidget
{
    Q_OBJECT

public:
    enum class Layout { compact, patientDesktop, shellSplit };

    ChatThreadView(std::optional<QString> reservationId, std::optional<QString> conversationId,
                   QWidget *parent = nullptr);
    // Tests hand in a view model (the view owns it).
    explicit ChatThreadView(ChatThreadViewModel *viewModel, QWidget *parent = nullptr);
    ~ChatThreadView() override;

    ChatThreadViewModel *viewModel() const { return _viewModel; }
    Layout layout() const { return _layout; }
    QWidget *layoutWidget(Layout layout) const;
    // Decides the layout again now.
    void refreshLayout();

protected:
    bool event(QEvent *event) override;

private:
    void setUp();
    Layout wantedLayout() const;

    ChatThreadViewModel *_viewModel;
    QStackedLayout *_stack;
    QPointer<QWidget> _compact;
    QPointer<QWidget> _patientDesktop;
    QPointer<QWidget> _shellSplit;
    QPointer<QObject> _watchedScope;
    Layout _layout = Layout::compact;
    bool _decided = false;
    bool _initialised = false;
};
