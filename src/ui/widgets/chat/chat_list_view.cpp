/*
 * Shows a conversation as a scrolling column that holds row widgets only for messages near the
 * visible part. _ids, _heights and _rows run parallel, one entry per message, while _offsets adds
 * a final entry for the end of the last row. Controller signals change these lists, then relayout
 * builds, measures and places rows. Before a change the handlers note whether the reader is at the
 * bottom and which row is at the top, so that the view can follow the newest message or hold its
 * place.
 */
#include "ui/widgets/chat/chat_list_view.h"

#include "ui/widgets/chat/chat_message_controller.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

ChatListView::ChatListView(ChatMessageController *controller, Slots listSlots, QWidget *parent)
    : QScrollArea(parent), _controller(controller), _slots(std::move(listSlots)), _canvas(new QWidget)
{
    setObjectName(QStringLiteral("chat-list"));
    // A Tab stop so the arrows and Page Up read back through the conversation.
    setAccessibleName(QStringLiteral("Mensajes"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // resizeCanvas sets the canvas size from the row heights, so the scroll area must not stretch
    // it.
    setWidgetResizable(false);
    _canvas->setObjectName(QStringLiteral("chat-list-canvas"));
    setWidget(_canvas);
    // The scroll area makes its content fill itself with the window colour;
    // the background slot paints behind the rows instead.
    _canvas->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    if (_slots.empty) {
        // Overlays are children of the list, not of the canvas, so they stay put while the rows
        // scroll.
        _slots.empty->setParent(this);
        _slots.empty->hide();
    }
    if (_slots.jumpToLatest) {
        _slots.jumpToLatest->setParent(this);
        _slots.jumpToLatest->hide();
    }
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ChatListView::onScrolled);
    if (_controller) {
        connect(_controller, &ChatMessageController::replaced, this, &ChatListView::onReplaced);
        connect(_controller, &ChatMessageController::inserted, this, &ChatListView::onInserted);
        connect(_controller, &ChatMessageController::updated, this, &ChatListView::onUpdated);
        connect(_controller, &ChatMessageController::removed, this, &ChatListView::onRemoved);
    }
    // Loads the messages the controller already holds.
    onReplaced();
}

ChatListView::~ChatListView() = default;

bool ChatListView::viewportEvent(QEvent *event)
{
    // The background goes on the viewport, under the canvas. The painter is gone before the base
    // class handles the same event.
    if (event->type() == QEvent::Paint && _slots.background) {
        QPainter painter(viewport());
        _slots.background(painter, viewport()->rect());
    }
    return QScrollArea::viewportEvent(event);
}

int ChatListView::contentHeight() const
{
    // The end of the last row as last laid out, without the bottom padding and inset.
    return _offsets.isEmpty() ? 0 : _offsets.last();
}

QWidget *ChatListView::rowOf(const QString &id) const
{
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        // A message outside the built range has no widget, so the result can be null for an id
        // that is in the list.
        if (_rows[i] && _ids[i] == id)
            return _rows[i];
    }
    return nullptr;
}

void ChatListView::setBottomInset(int height)
{
    if (height == _bottomInset)
        return;
    // Asked before the layout, which changes the scroll range the answer depends on.
    const bool atBottom = isAtBottom();
    _bottomInset = height;
    relayout();
    if (atBottom)
        scrollToLatest();
}

bool ChatListView::isAtBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    // Within 4 pixels counts as the bottom: with a maximum of 1000, 996 does and 995 does not. A
    // list too short to scroll is at its bottom.
    return bar->value() >= bar->maximum() - 4;
}

void ChatListView::scrollToLatest()
{
    // Laying out follows the bottom while the reader sticks to it.
    _stickToBottom = true;
    relayout();
    if (verticalScrollBar()->value() != verticalScrollBar()->maximum())
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// ---- Controller changes ---------------------------------------------------------------

void ChatListView::onReplaced()
{
    // Rows are dropped one by one before the list is cleared, so each widget is kept as a spare or
    // deleted instead of staying on the canvas.
    for (int i = 0; i < _rows.size(); ++i)
        dropRow(i);
    _rows.clear();
    _builtLow = 0;
    _builtHigh = -1;
    _ids.clear();
    _heights.clear();
    if (_controller) {
        const QList<ChatDisplayMessage> &messages = _controller->messages();
        _ids.reserve(messages.size());
        for (const ChatDisplayMessage &message : messages)
            _ids.append(message.id);
        // A height of -1 means not measured yet; heightAt then answers with the estimate.
        _heights.fill(-1, _ids.size());
        _rows.fill(nullptr, _ids.size());
    }
    _offsetsDirtyFrom = 0;
    // A thread opens at its newest message, without animation.
    scrollToLatest();
}

void ChatListView::onInserted(int index)
{
    const bool atBottom = isAtBottom();
    Anchor anchor = captureAnchor();
    _ids.insert(index, _controller->at(index).id);
    _heights.insert(index, -1);
    _rows.insert(index, nullptr);
    // The built range must keep naming the same widgets. With 10 to 20 built, an insert at 5 gives
    // 11 to 21 and one at 15 gives 10 to 21.
    if (index <= _builtLow)
        ++_builtLow;
    if (index <= _builtHigh)
        ++_builtHigh;
    _offsetsDirtyFrom = std::min(_offsetsDirtyFrom, index);
    // The anchor was taken before the insert, so its row has moved down one place.
    if (anchor.index >= index)
        ++anchor.index;
    refreshRow(index + 1); // its day chip may come or go
    if (atBottom && index == _ids.size() - 1) {
        scrollToLatest();
    } else {
        relayout();
        restoreAnchor(anchor);
    }
}

void ChatListView::onUpdated(int index)
{
    if (index < 0 || index >= _ids.size())
        return;
    const bool atBottom = isAtBottom();
    const Anchor anchor = captureAnchor();
    const QString id = _controller->at(index).id;
    if (_ids[index] != id) {
        // Another message in this place: its row is built afresh.
        dropRow(index);
        _ids[index] = id;
        setHeight(index, -1);
    }
    refreshRow(index);
    if (atBottom) {
        scrollToLatest();
    } else {
        relayout();
        restoreAnchor(anchor);
    }
}

void ChatListView::onRemoved(int index, const QString &id)
{
    const bool atBottom = isAtBottom();
    Anchor anchor = captureAnchor();
    // The lists change only if the id matches the one held at this place.
    if (index >= 0 && index < _ids.size() && _ids[index] == id) {
        dropRow(index);
        _ids.removeAt(index);
        _heights.removeAt(index);
        _rows.removeAt(index);
        // With 10 to 20 built, removing 5 gives 9 to 19 and removing 10 gives 10 to 19.
        if (index < _builtLow)
            --_builtLow;
        if (index <= _builtHigh)
            --_builtHigh;
        _offsetsDirtyFrom = std::min(_offsetsDirtyFrom, index);
        // A removed row cannot hold the view; the emptied anchor makes restoreAnchor do nothing.
        if (anchor.index == index)
            anchor = {};
        else if (anchor.index > index)
            --anchor.index;
    }
    // The message that followed the removed one now stands at this index, and its row may depend
    // on its neighbour.
    refreshRow(index);
    if (atBottom) {
        scrollToLatest();
    } else {
        relayout();
        restoreAnchor(anchor);
    }
}

void ChatListView::refreshRow(int index)
{
    if (!_controller || index < 0 || index >= _ids.size())
        return;
    QWidget *row = _rows[index];
    // Without a widget there is nothing to refresh; takeRow reads the controller when the row is
    // next built.
    if (!row)
        return;
    if (_slots.updateRow)
        _slots.updateRow(row, *_controller, index);
    setHeight(index, measure(row));
}

void ChatListView::dropRow(int index)
{
    QWidget *row = _rows[index];
    if (!row)
        return;
    // The height stays in _heights, so the content keeps its length after the widget goes.
    _rows[index] = nullptr;
    --_builtRows;
    // Building a row costs more than showing another message in one.
    constexpr int kSpareRows = 48;
    // A spare is of use only if updateRow can give it another message.
    if (_slots.updateRow && _spare.size() < kSpareRows) {
        row->hide();
        _spare.append(row);
    } else {
        delete row;
    }
}

QWidget *ChatListView::takeRow(int index)
{
    // dropRow fills the spares only when updateRow is set, so it can be called here unchecked. The
    // row comes back hidden and relayout shows it.
    if (!_spare.isEmpty()) {
        QWidget *row = _spare.takeLast();
        _slots.updateRow(row, *_controller, index);
        return row;
    }
    QWidget *row = _slots.row(*_controller, index, _canvas);
    row->setParent(_canvas);
    return row;
}

// ---- Scrolling ----------------------------------------------------------------------------

void ChatListView::onScrolled(int value)
{
    // Scroll changes made by the layout itself must not be taken for the reader leaving the
    // bottom.
    if (!_laying)
        _stickToBottom = isAtBottom();
    relayout();
    placeOverlays();
    const bool inZone = value <= kOldestZone && !_ids.isEmpty();
    // Emitted on entering the zone; the reader has to leave it before it is emitted again. The
    // flag is set first, so a scroll made by a receiver does not repeat the signal.
    if (inZone && !_inOldestZone) {
        _inOldestZone = true;
        emit reachedOldest();
    } else if (!inZone) {
        _inOldestZone = false;
    }
}

ChatListView::Anchor ChatListView::captureAnchor()
{
    // The rows as they were last laid out: the first whose end lies below the top.
    const int top = verticalScrollBar()->value();
    const qsizetype rows = std::min<qsizetype>(_ids.size(), _offsets.size() - 1);
    if (rows <= 0)
        return {};
    // Skipping the first offset leaves the row ends. With offsets 10, 60, 130, 200 and the top at
    // 70, the first end past 70 is 130, so row 1 is the anchor, at 60 - 70 = -10. If a row 40 high
    // then arrives above it, it starts at 100 and the restored scroll value is 110.
    const auto ends = _offsets.cbegin() + 1;
    const qsizetype index = std::upper_bound(ends, ends + rows, top) - ends;
    if (index >= rows)
        return {};
    return {_ids[index], int(index), _offsets[index] - top};
}

void ChatListView::restoreAnchor(Anchor anchor)
{
    if (anchor.id.isEmpty())
        return;
    // The index is a hint; the id decides. A message no longer in the list leaves the scroll
    // position alone.
    if (_ids.value(anchor.index) != anchor.id)
        anchor.index = int(_ids.indexOf(anchor.id));
    if (anchor.index < 0)
        return;
    updateOffsets();
    verticalScrollBar()->setValue(_offsets[anchor.index] - anchor.offsetFromTop);
    relayout();
    // Rows measured on the way may have moved the anchor once more.
    updateOffsets();
    verticalScrollBar()->setValue(_offsets[anchor.index] - anchor.offsetFromTop);
}

void ChatListView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const bool atBottom = isAtBottom();
    relayout();
    if (atBottom)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    placeOverlays();
}

// ---- Layout -------------------------------------------------------------------------------

int ChatListView::heightAt(int index) const
{
    const int h = _heights.value(index, -1);
    // The estimate gives unmeasured rows a place, so the scroll range covers the whole
    // conversation from the start.
    return h >= 0 ? h : kEstimatedRowHeight;
}

void ChatListView::setHeight(int index, int height)
{
    if (_heights[index] == height)
        return;
    _heights[index] = height;
    // A row's height does not move its own start, only the starts after it.
    _offsetsDirtyFrom = std::min(_offsetsDirtyFrom, index + 1);
}

void ChatListView::updateOffsets()
{
    const int count = int(_ids.size());
    _offsets.resize(count + 1);
    // Offsets before this index are still right and are reused. When nothing is stale the mark is
    // count + 1, which clamps to count, and only the final end is worked out again.
    const int from = std::clamp(_offsetsDirtyFrom, 0, count);
    int y = from == 0 ? kPadding : _offsets[from - 1] + heightAt(from - 1);
    for (int i = from; i < count; ++i) {
        _offsets[i] = y;
        y += heightAt(i);
    }
    _offsets[count] = y;
    _offsetsDirtyFrom = count + 1;
}

int ChatListView::indexAt(int y) const
{
    // The row that holds `y`: the last one starting at or above it.
    const qsizetype count = _ids.size();
    // With rows starting at 10, 60 and 130, y 70 gives row 1. A y above the first row gives 0 and
    // one past the end gives the last. The offsets must be up to date.
    const qsizetype index = std::upper_bound(_offsets.cbegin(), _offsets.cbegin() + count, y) - _offsets.cbegin() - 1;
    return int(std::clamp<qsizetype>(index, 0, std::max<qsizetype>(0, count - 1)));
}

int ChatListView::measure(QWidget *row) const
{
    const int width = viewport()->width();
    if (row->hasHeightForWidth())
        return std::max(1, row->heightForWidth(width));
    // At least 1, because a widget without a layout can hint -1, which would read as not measured.
    return std::max(1, row->sizeHint().height());
}

void ChatListView::relayout()
{
    // Setting the scroll range or value below calls onScrolled, which calls back here; the flag
    // stops that.
    if (_laying || !_controller)
        return;
    _laying = true;
    const int width = viewport()->width();
    if (width != _measuredWidth) {
        // Heights belong to a width: measure again as rows are built.
        _measuredWidth = width;
        _heights.fill(-1);
        _offsetsDirtyFrom = 0;
        // Rows already built are measured at once; the others wait until they are built.
        for (int i = std::max(_builtLow, 0); i <= std::min(_builtHigh, int(_rows.size()) - 1); ++i) {
            if (_rows[i])
                _heights[i] = measure(_rows[i]);
        }
    }

    // Rows exist from a viewport above the visible part to two below it.
    const int viewportHeight = viewport()->height();
    const int count = int(_ids.size());
    int first = 0;
    int last = -1;
    // Real heights replace estimates and shift the offsets, so other rows may come into range. The
    // passes end when no measurement changed anything, and at three at the latest.
    for (int pass = 0; pass < 3; ++pass) {
        updateOffsets();
        // Comes before the scroll value is read, since a smaller range can pull the value back.
        resizeCanvas(width, _offsets[count] + kPadding + _bottomInset);

        const int top = verticalScrollBar()->value();
        // With a viewport of 600 and the top at 1000, rows touching 400 to 2200 are kept.
        const int from = top - viewportHeight;
        const int to = top + 2 * viewportHeight;
        first = count;
        last = -1;
        if (count > 0 && _offsets[count] >= from && _offsets[0] <= to) {
            first = int(std::lower_bound(_offsets.cbegin() + 1, _offsets.cend(), from) - (_offsets.cbegin() + 1));
            last = indexAt(to);
        }
        // Looks only through the last built range, which is why inserts and removals must shift
        // it. Dropping comes before building so that takeRow can reuse these widgets in the same
        // pass.
        for (int i = std::max(_builtLow, 0); _builtRows > 0 && i <= std::min(_builtHigh, count - 1); ++i) {
            if (_rows[i] && (i < first || i > last))
                dropRow(i);
        }
        _builtLow = first;
        _builtHigh = last;
        bool measuredNew = false;
        for (int i = first; i <= last; ++i) {
            if (!_rows[i] && _slots.row) {
                QWidget *row = takeRow(i);
                _rows[i] = row;
                ++_builtRows;
                const int h = measure(row);
                // Compared before setHeight stores the new value; a row that matches its estimate
                // moves nothing and needs no further pass.
                measuredNew = measuredNew || h != heightAt(i);
                setHeight(i, h);
                row->show();
            } else if (_rows[i] && _heights[i] < 0) {
                setHeight(i, measure(_rows[i]));
                measuredNew = true;
            }
        }
        if (!measuredNew)
            break;
    }
    updateOffsets();
    resizeCanvas(width, _offsets[count] + kPadding + _bottomInset);
    for (int i = std::max(first, 0); i <= last; ++i) {
        if (QWidget *row = _rows[i])
            row->setGeometry(0, _offsets[i], width, heightAt(i));
    }
    // Measuring may have lengthened the content. The bar moves while _laying is still set, then a
    // fresh layout builds the rows at the new position; this repeats until the bar rests at its
    // maximum.
    if (_stickToBottom && verticalScrollBar()->value() != verticalScrollBar()->maximum()) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        _laying = false;
        relayout();
        return;
    }
    // Settled before placeOverlays, which places this widget only while it is visible.
    if (_slots.empty)
        _slots.empty->setVisible(_ids.isEmpty());
    _laying = false;
    placeOverlays();
}

void ChatListView::resizeCanvas(int width, int contentHeight)
{
    const int viewportHeight = viewport()->height();
    // Content 1500 high in a viewport of 600 gives a maximum of 900; content of 400 gives a canvas
    // of 600 and nothing to scroll.
    _canvas->resize(width, std::max(contentHeight, viewportHeight));
    // The scroll area learns the new size from a resize event, which waits
    // while the list is hidden; the range is wanted now.
    const int maximum = std::max(0, _canvas->height() - viewportHeight);
    if (verticalScrollBar()->maximum() != maximum)
        verticalScrollBar()->setRange(0, maximum);
}

void ChatListView::placeOverlays()
{
    if (_slots.empty && _slots.empty->isVisible()) {
        const QSize hint = _slots.empty->sizeHint();
        // In a list 400 wide, a hint of 500 is held to 368, leaving 16 on each side, and a hint of
        // 80 is widened to 120.
        const int w = std::min(width() - 32, std::max(hint.width(), 120));
        // A fifth of the way down the list.
        _slots.empty->setGeometry((width() - w) / 2, height() / 5, w, hint.height());
        _slots.empty->raise();
    }
    if (_slots.jumpToLatest) {
        const QScrollBar *bar = verticalScrollBar();
        // Offered once the newest message is more than a viewport away: with a maximum of 2000 and
        // a viewport of 600, at values below 1400.
        const bool far = bar->maximum() - bar->value() > viewport()->height();
        _slots.jumpToLatest->setVisible(far);
        if (far) {
            const QSize size = _slots.jumpToLatest->sizeHint();
            // Sits 16 from the right edge and 16 above the bottom inset, so whatever takes up the
            // inset does not cover it.
            _slots.jumpToLatest->setGeometry(width() - size.width() - 16,
                                             height() - _bottomInset - size.height() - 16, size.width(),
                                             size.height());
            _slots.jumpToLatest->raise();
        }
    }
}
