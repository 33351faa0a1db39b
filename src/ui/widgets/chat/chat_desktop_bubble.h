#pragma once

#include "app_export.h"
#include "ui/widgets/chat/chat_display_message.h"

#include <QWidget>

#include <optional>

class TextLine;

// A desktop message bubble: own messages on the primary colour at the right,
// the other side's on the surface with an outline at the left; never wider
// than three quarters of the row, nor than 560. Under it the time and, for
// own messages, the delivery mark.
class APP_EXPORT ChatDesktopBubble : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxWidth = 560;

    ChatDesktopBubble(const QString &text, const QString &time, bool isSentByMe,
                      std::optional<ChatDeliveryStatus> status, QWidget *parent = nullptr);

    void setContent(const QString &text, const QString &time, bool isSentByMe,
                    std::optional<ChatDeliveryStatus> status);
    static int maxBubbleWidth(int available);
    QRect bubbleRect() const { return bubbleRectFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect bubbleRectFor(int width) const;
    bool hasMeta() const { return !_time.isEmpty() || _status.has_value(); }

    TextLine *_text;
    TextLine *_timeLine;
    QWidget *_statusIcon = nullptr;
    QString _time;
    bool _mine = false;
    std::optional<ChatDeliveryStatus> _status;
};

// The delivery mark of an own message, with its tooltip ("Enviando",
// "Enviado", "Leído", "No se envió").
class APP_EXPORT ChatStatusIcon : public QWidget
{
    Q_OBJECT

public:
    explicit ChatStatusIcon(ChatDeliveryStatus status, QWidget *parent = nullptr);
    void setStatus(ChatDeliveryStatus status);
    ChatDeliveryStatus status() const { return _status; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ChatDeliveryStatus _status;
};
