#pragma once

#include "app_export.h"

#include <QWidget>

class ChatThreadPanel;
class ChatThreadViewModel;

// The desktop inbox's right pane for one conversation: a thread view model of
// its own (opened at once, disposed with the pane) shown in a thread panel.
// The patient gets the crisis notice once the conversation is loaded; the
// therapist the next-session strip.
class APP_EXPORT ChatThreadPane : public QWidget
{
    Q_OBJECT

public:
    ChatThreadPane(const QString &conversationId, bool patientLayout, QWidget *parent = nullptr);
    ~ChatThreadPane() override;
    ChatThreadViewModel *viewModel() const { return _model; }
    const QString &conversationId() const { return _conversationId; }

private:
    void refresh();

    QString _conversationId;
    bool _patientLayout;
    ChatThreadViewModel *_model;
    ChatThreadPanel *_panel;
};
