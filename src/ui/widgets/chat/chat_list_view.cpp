#include "ui/widgets/chat/chat_list_view.h"

#include "ui/widgets/chat/chat_message_controller.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

ChatListView::ChatListView(ChatMessageController *controller, Slots listSlots, QWidget *parent)
    : QScrollArea(parent), _controller(controller), _slots(std::move(listSlots)), _canvas(new QWidget)
{
    setObjectName(QStringLiteral("chat-list"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    _canvas->setObjectName(QStringLiteral("chat-list-canvas"));
    setWidget(_canvas);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    if (_slots.empty) {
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
    onReplaced();
}

ChatListView::~ChatListView() = default;

bool ChatListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Paint && _slots.background) {
        QPainter painter(viewport());
        _slots.background(painter, viewport()->rect());
    }
    return QScrollArea::viewportEvent(event);
}

int ChatListView::contentHeight() const
{
    return _offsets.isEmpty() ? 0 : _offsets.last();
}

void ChatListView::setBottomInset(int height)
{
    if (height == _bottomInset)
        return;
    const bool atBottom = isAtBottom();
    _bottomInset = height;
    relayout();
    if (atBottom)
        scrollToLatest();
}

bool ChatListView::isAtBottom() const
{
    const QScrollBar *bar = verticalScrollBar();
    return bar->value() >= bar->maximum() - 4;
}

void ChatListView::scrollToLatest()
{
    _stickToBottom = true;
    relayout();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    relayout();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// ---- Controller changes ---------------------------------------------------------------

void ChatListView::onReplaced()
{
    qDeleteAll(_rows);
    _rows.clear();
    _ids.clear();
    _heights.clear();
    if (_controller) {
        for (const ChatDisplayMessage &message : _controller->messages()) {
            _ids.append(message.id);
            _heights.append(-1);
        }
    }
    // A thread opens at its newest message, without animation.
    scrollToLatest();
}

void ChatListView::onInserted(int index)
{
    const bool atBottom = isAtBottom();
    const Anchor anchor = captureAnchor();
    _ids.insert(index, _controller->at(index).id);
    _heights.insert(index, -1);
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
    const bool atBottom = isAtBottom();
    const Anchor anchor = captureAnchor();
    const QString id = _controller->at(index).id;
    if (_ids.value(index) != id) {
        _rows.take(_ids.value(index));
        _ids[index] = id;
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
    const Anchor anchor = captureAnchor();
    if (QWidget *row = _rows.take(id))
        delete row;
    if (index >= 0 && index < _ids.size()) {
        _ids.removeAt(index);
        _heights.removeAt(index);
    }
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
    QWidget *row = _rows.value(_ids[index]);
    if (!row)
        return;
    if (_slots.updateRow)
        _slots.updateRow(row, *_controller, index);
    _heights[index] = measure(row);
}

// ---- Scrolling ----------------------------------------------------------------------------

void ChatListView::onScrolled(int value)
{
    if (!_laying)
        _stickToBottom = isAtBottom();
    relayout();
    placeOverlays();
    const bool inZone = value <= kOldestZone && !_ids.isEmpty();
    if (inZone && !_inOldestZone) {
        _inOldestZone = true;
        emit reachedOldest();
    } else if (!inZone) {
        _inOldestZone = false;
    }
}

ChatListView::Anchor ChatListView::captureAnchor() const
{
    const int top = verticalScrollBar()->value();
    for (int i = 0; i < _ids.size() && i + 1 < _offsets.size(); ++i) {
        if (_offsets[i + 1] > top)
            return {_ids[i], _offsets[i] - top};
    }
    return {};
}

void ChatListView::restoreAnchor(const Anchor &anchor)
{
    if (anchor.id.isEmpty())
        return;
    const int index = int(_ids.indexOf(anchor.id));
    if (index < 0 || index >= _offsets.size())
        return;
    verticalScrollBar()->setValue(_offsets[index] - anchor.offsetFromTop);
    relayout();
    // Rows measured on the way may have moved the anchor once more.
    if (index < _offsets.size())
        verticalScrollBar()->setValue(_offsets[index] - anchor.offsetFromTop);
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
    return h >= 0 ? h : kEstimatedRowHeight;
}

int ChatListView::measure(QWidget *row) const
{
    const int width = viewport()->width();
    if (row->hasHeightForWidth())
        return std::max(1, row->heightForWidth(width));
    return std::max(1, row->sizeHint().height());
}

void ChatListView::relayout()
{
    if (_laying || !_controller)
        return;
    _laying = true;
    const int width = viewport()->width();
    if (width != _measuredWidth) {
        // Heights belong to a width: measure again as rows are built.
        _measuredWidth = width;
        std::fill(_heights.begin(), _heights.end(), -1);
        for (auto it = _rows.cbegin(); it != _rows.cend(); ++it) {
            const int index = int(_ids.indexOf(it.key()));
            if (index >= 0)
                _heights[index] = measure(it.value());
        }
    }

    const int viewportHeight = viewport()->height();
    for (int pass = 0; pass < 3; ++pass) {
        _offsets.resize(_ids.size() + 1);
        int y = kPadding;
        for (int i = 0; i < _ids.size(); ++i) {
            _offsets[i] = y;
            y += heightAt(i);
        }
        _offsets[_ids.size()] = y;
        const int total = y + kPadding + _bottomInset;
        _canvas->resize(width, std::max(total, viewportHeight));

        const int top = verticalScrollBar()->value();
        const int from = top - viewportHeight;
        const int to = top + 2 * viewportHeight;
        bool measuredNew = false;
        QSet<QString> wanted;
        for (int i = 0; i < _ids.size(); ++i) {
            if (_offsets[i + 1] < from || _offsets[i] > to)
                continue;
            wanted.insert(_ids[i]);
            if (!_rows.contains(_ids[i]) && _slots.row) {
                QWidget *row = _slots.row(*_controller, i, _canvas);
                row->setParent(_canvas);
                _rows.insert(_ids[i], row);
                const int h = measure(row);
                measuredNew = measuredNew || h != heightAt(i);
                _heights[i] = h;
                row->show();
            } else if (_heights[i] < 0) {
                _heights[i] = measure(_rows.value(_ids[i]));
                measuredNew = true;
            }
        }
        for (auto it = _rows.begin(); it != _rows.end();) {
            if (!wanted.contains(it.key())) {
                delete it.value();
                it = _rows.erase(it);
            } else {
                ++it;
            }
        }
        if (!measuredNew)
            break;
    }
    for (int i = 0; i < _ids.size(); ++i) {
        if (QWidget *row = _rows.value(_ids[i]))
            row->setGeometry(0, _offsets[i], width, heightAt(i));
    }
    if (_stickToBottom && verticalScrollBar()->value() != verticalScrollBar()->maximum()) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        _laying = false;
        relayout();
        return;
    }
    if (_slots.empty)
        _slots.empty->setVisible(_ids.isEmpty());
    _laying = false;
    placeOverlays();
}

void ChatListView::placeOverlays()
{
    if (_slots.empty && _slots.empty->isVisible()) {
        const QSize hint = _slots.empty->sizeHint();
        const int w = std::min(width() - 32, std::max(hint.width(), 120));
        // A fifth of the way down the list.
        _slots.empty->setGeometry((width() - w) / 2, height() / 5, w, hint.height());
        _slots.empty->raise();
    }
    if (_slots.jumpToLatest) {
        const QScrollBar *bar = verticalScrollBar();
        const bool far = bar->maximum() - bar->value() > viewport()->height();
        _slots.jumpToLatest->setVisible(far);
        if (far) {
            const QSize size = _slots.jumpToLatest->sizeHint();
            _slots.jumpToLatest->setGeometry(width() - size.width() - 16,
                                             height() - _bottomInset - size.height() - 16, size.width(),
                                             size.height());
            _slots.jumpToLatest->raise();
        }
    }
}
