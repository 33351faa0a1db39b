#pragma once

#include "app_export.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>

class ChatMessageController;
class QPainter;

// The message list of a chat thread: a column of row widgets over a
// ChatMessageController, each row its own widget so it carries its element
// keys. Only rows near the viewport exist; the others are known by a cached
// height (estimated until first built); a row that leaves is kept hidden and
// shows the next message that comes near. Rows keep the index the controller
// gave them. The list opens at the newest message, follows new messages while
// the reader is at the bottom, keeps the reader's place when older pages are
// prepended, and says so when the reader reaches the oldest loaded message.
class APP_EXPORT ChatListView : public QScrollArea
{
    Q_OBJECT

public:
    struct Slots {
        // Builds the row of the message at `index`.
        std::function<QWidget *(const ChatMessageController &controller, int index, QWidget *parent)> row;
        // Brings an existing row up to date with the message at `index`; also
        // gives a row that left the viewport another message to show.
        std::function<void(QWidget *row, const ChatMessageController &controller, int index)> updateRow;
        // Shown instead of the rows while there is no message (owned by the list).
        QWidget *empty = nullptr;
        // A round button that scrolls to the newest message (owned by the list).
        QWidget *jumpToLatest = nullptr;
        // Paints what lies behind the messages, in viewport coordinates.
        std::function<void(QPainter &painter, const QRect &viewport)> background;
    };

    static constexpr int kEstimatedRowHeight = 52;
    static constexpr int kPadding = 8;
    // How far from the top older messages are asked for.
    static constexpr int kOldestZone = 48;

    ChatListView(ChatMessageController *controller, Slots listSlots, QWidget *parent = nullptr);
    ~ChatListView() override;

    // Room kept free under the last message for a composer laid over the list.
    void setBottomInset(int height);
    int bottomInset() const { return _bottomInset; }
    void scrollToLatest();
    bool isAtBottom() const;

    // For tests and the benchmark: the rows that exist, and the row of a message.
    int builtRowCount() const { return _builtRows; }
    QWidget *rowOf(const QString &id) const;
    QWidget *canvas() const { return _canvas; }
    int contentHeight() const;

signals:
    void reachedOldest();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    // The message at the top of the viewport and how far below the top its row starts.
    struct Anchor {
        QString id;
        int index = -1;
        int offsetFromTop = 0;
    };

    void onReplaced();
    void onInserted(int index);
    void onUpdated(int index);
    void onRemoved(int index, const QString &id);
    void onScrolled(int value);
    Anchor captureAnchor();
    void restoreAnchor(Anchor anchor);
    void relayout();
    void refreshRow(int index);
    void setHeight(int index, int height);
    void updateOffsets();
    int indexAt(int y) const;
    int heightAt(int index) const;
    int measure(QWidget *row) const;
    void dropRow(int index);
    void resizeCanvas(int width, int contentHeight);
    QWidget *takeRow(int index);
    void placeOverlays();

    QPointer<ChatMessageController> _controller;
    Slots _slots;
    QWidget *_canvas;
    // Parallel to the controller's messages: the id, the measured height (-1
    // until the row was built at the current width), the row when it exists,
    // and the top of each row (one more: the end of the last).
    QList<QString> _ids;
    QList<int> _heights;
    QList<QWidget *> _rows;
    QList<int> _offsets;
    // Hidden rows that left the viewport, ready to show another message.
    QList<QWidget *> _spare;
    // Offsets from this index on wait to be summed again.
    int _offsetsDirtyFrom = 0;
    int _builtRows = 0;
    // Every row that exists lies in [_builtLow, _builtHigh].
    int _builtLow = 0;
    int _builtHigh = -1;
    int _bottomInset = 0;
    int _measuredWidth = -1;
    bool _inOldestZone = false;
    bool _laying = false;
    // The reader is at the newest message: the list stays there as rows are
    // measured, the window resizes and messages arrive.
    bool _stickToBottom = true;
};
