/*
 * Joins one conversation's view model to the panel that shows it, starts its loading on
 * construction and passes the notice on whenever the model changes.
 */
#include "ui/views/chat/chat/chat_thread_pane.h"

#include "ui/views/chat/chat_thread/chat_thread_panel.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"

#include <QVBoxLayout>

ChatThreadPane::ChatThreadPane(const QString &conversationId, bool patientLayout, QWidget *parent)
    : QWidget(parent), _conversationId(conversationId), _patientLayout(patientLayout)
{
    setObjectName(QStringLiteral("chat-thread-pane"));
    _model = new ChatThreadViewModel(std::nullopt, conversationId, this);
    _panel = new ChatThreadPanel(_model, std::nullopt, !patientLayout, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_panel);
    // Connected before the load starts, so a change reported early in the load also reaches the
    // pane.
    connect(_model, &core::BaseViewModel::changed, this, &ChatThreadPane::refresh);
    core::spawn(_model->initialise(), "ChatThreadPane.initialise");
}

ChatThreadPane::~ChatThreadPane()
{
    // The panel was built on the model, so it goes first; the model is disposed only once nothing
    // displays it.
    delete _panel;
    _model->dispose();
}

void ChatThreadPane::refresh()
{
    if (_patientLayout)
        _panel->setNotice(_model->shownConversation() ? std::optional<QString>(_model->crisisNotice()) : std::nullopt);
}
