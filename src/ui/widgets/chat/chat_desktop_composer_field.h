#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class ChatComposerEdit;
class TapSurface;
class TextController;

// The desktop composer: the text field (one to five lines, at most 2000
// characters, "chat-composer") and a square send button ("chat-send"). Enter
// or the button sends the text as typed when it is not blank, clears the
// field and reports "" as a change, so the typing signal is withdrawn.
class APP_EXPORT ChatDesktopComposerField : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        QString hint;
        std::function<void(const QString &)> onSend;
        std::function<void(const QString &)> onChanged;
        // The caller's text holder, kept and not deleted; without one the
        // field keeps its own.
        TextController *controller = nullptr;
    };

    explicit ChatDesktopComposerField(Params params, QWidget *parent = nullptr);

    void setHint(const QString &hint);
    void setCallbacks(std::function<void(const QString &)> onSend, std::function<void(const QString &)> onChanged);
    ChatComposerEdit *edit() const { return _edit; }
    TextController *controller() const;
    // The send step: what Enter and the button run.
    void sendStep();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Params _params;
    ChatComposerEdit *_edit;
    TapSurface *_send;
    QPointer<TextController> _controller;
    bool _syncing = false;
};
