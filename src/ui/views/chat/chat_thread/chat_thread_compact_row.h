#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class ChatMessageController;
class ChatThreadViewModel;

// A row of the compact thread's list: the day chip when a day starts here,
// then the message as a bubble at its sender's side. Tapping a message whose
// sending failed sends it again.
class APP_EXPORT ChatThreadCompactRow : public QWidget
{
    Q_OBJECT

public:
    ChatThreadCompactRow(QPointer<ChatThreadViewModel> model, QWidget *parent);
    ~ChatThreadCompactRow() override;

    void setMessage(const ChatMessageController &controller, int index);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class Chip;
    class Bubble;
    void place();

    QPointer<ChatThreadViewModel> _model;
    Chip *_chip;
    Bubble *_bubble;
    bool _startsDay = false;
};
