#pragma once

#include "app_export.h"

#include <QWidget>

class AskAiViewModel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;

// The question box of both layouts: a sideways-scrolling row of suggestion
// chips, the multi-line field on
// the view model's draft and the send button. Enter and the keypad's Enter
// without modifiers send (held repeats too); with any modifier they go to the
// field, so Shift+Enter breaks the line. While a question is in flight the
// send button does nothing and is drawn muted.
class APP_EXPORT AskAiComposer : public QWidget
{
    Q_OBJECT

public:
    AskAiComposer(AskAiViewModel *model, bool desktop, QWidget *parent = nullptr);

    void refresh();
    QPlainTextEdit *field() const { return _field; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitHeight();

    AskAiViewModel *_model;
    bool _desktop;
    QPlainTextEdit *_field;
    QToolButton *_send;
    QScrollArea *_chipScroll = nullptr;
    bool _syncing = false;
};
