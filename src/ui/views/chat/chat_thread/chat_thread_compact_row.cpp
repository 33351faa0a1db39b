/*
 * Draws a message of the compact list from cached pictures and works out how tall its row must be.
 * setMessage reads the message and the one above it from the controller, settles the day,
 * ownership and grouping, hands the results to the chip and the bubble, and ends by placing both.
 * The bubble measures itself on demand: bubbleRect shapes the text and stores the box, which
 * heightForWidth and the bubble's paint event both read. heightForWidth and place add up the same
 * parts, so a change to one needs the same change in the other.
 */
#include "ui/views/chat/chat_thread/chat_thread_compact_row.h"

#include "time/date_labels.h"
#include "ui/theme/app_icon.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/views/chat/chat_thread/chat_bubble_painter.h"
#include "ui/views/chat/chat_thread/chat_colors.h"
#include "ui/views/chat/chat_thread/chat_thread_view_model.h"
#include "ui/widgets/common/tap_surface.h"
#include "ui/widgets/common/text_line.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

// The share is taken from the window's width, not the row's. In a window 400 wide a bubble may be
// 0.82 * 400 - 2 * 10 = 308 wide, tail and padding included.
constexpr double kMaxBubbleShare = 0.82;
constexpr int kRowPadX = 10;
constexpr int kChipHeight = 30;
// Five minutes in microseconds, 300,000,000. The comparison is strict, so a message exactly five
// minutes after the one before still belongs to its group.
constexpr qint64 kGroupGapMicros = 5LL * 60 * 1'000'000;

AppIcon tickIcon(ChatDeliveryStatus status)
{
    switch (status) {
    case ChatDeliveryStatus::sending:
        return LucideIcons::clock;
    case ChatDeliveryStatus::sent:
        return LucideIcons::check;
    case ChatDeliveryStatus::delivered:
    case ChatDeliveryStatus::seen:
        return LucideIcons::checkCheck;
    case ChatDeliveryStatus::failed:
        return LucideIcons::alertCircle;
    }
    // Reached only by a value outside the enumerators above, and gives a default-made icon.
    return {};
}

QColor tickColor(ChatDeliveryStatus status, const ChatColors &colors)
{
    switch (status) {
    case ChatDeliveryStatus::seen:
        return colors.seenBlue;
    case ChatDeliveryStatus::failed:
        return AppPalette::current().danger;
    // Sending, sent and delivered share the muted colour, so delivered and seen, which have the
    // same icon, differ by colour alone.
    default:
        return colors.muted;
    }
}

} // namespace

// The day over the first message of a day, painted once per label and
// colours, then only copied.
class ChatThreadCompactRow::Chip final : public QWidget
{
public:
    explicit Chip(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("chat-day-chip")); }
    void setLabel(const QString &label)
    {
        // Rows are given their message again on updates, and an unchanged label keeps the painted
        // picture.
        if (label == _label)
            return;
        _label = label;
        _picture = QPixmap();
        setAccessibleName(label);
        update();
    }
    QString label() const { return _label; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ChatColors colors = ChatColors::of();
        const AppTextStyle style = AppTextStyles::sans(600, 12, 16);
        const double ratio = devicePixelRatioF();
        // The picture depends on the label, the chip colour and the pixel ratio. setLabel clears
        // it for the first, and the other two are compared here, so a move to a screen of another
        // density paints it again.
        if (_picture.isNull() || _pictureFor != colors.dayChip || _picture.devicePixelRatio() != ratio) {
            // Ten units of padding on either side of the text, matching the x of 10 where the line
            // is painted.
            const double w = TextLine::advance(_label, style) + 20;
            // The height of 23 is the chip's 22 plus the one unit by which the shade is moved
            // down. The extra device pixel makes up for toSize rounding a fraction down, which
            // would cut the right or bottom edge.
            _picture = QPixmap((QSizeF(w, 23) * ratio).toSize() + QSize(1, 1));
            _picture.setDevicePixelRatio(ratio);
            _picture.fill(Qt::transparent);
            QPainter painter(&_picture);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF chip(0, 0, w, 22);
            QPainterPath shade;
            shade.addRoundedRect(chip.translated(0, 1), 8, 8);
            painter.fillPath(shade, colors.shadow);
            QPainterPath path;
            path.addRoundedRect(chip, 8, 8);
            painter.fillPath(path, colors.dayChip);
            TextLine::paintLine(painter, QPointF(10, 3), _label, style, colors.dayChipText);
            _pictureFor = colors.dayChip;
        }
        const double w = _picture.width() / ratio;
        QPainter painter(this);
        // Rounding the left edge keeps the copy on a whole coordinate, since a centred picture
        // could otherwise start at a half and look blurred.
        painter.drawPixmap(QPointF(std::round((width() - w) / 2), 4), _picture);
    }

private:
    QString _label;
    QPixmap _picture;
    QColor _pictureFor;
};

// One message of the compact thread, painted as a bubble with a tail for the
// first of a group, the author line for system messages, and the time with
// the delivery mark in the bubble's bottom corner. Its measures are taken once
// per message and width, and its picture is painted once per message, size
// and colours, then only copied as the list scrolls.
class ChatThreadCompactRow::Bubble final : public QWidget
{
public:
    explicit Bubble(QWidget *parent) : QWidget(parent) {}

    void setMessage(const ChatDisplayMessage &message, bool own, bool tail, std::optional<QString> author)
    {
        // Nothing is measured or painted again when all five inputs are unchanged. _set lets the
        // first call through even if its values equal the defaults.
        if (_set && message == _message && own == _own && tail == _tail && author == _author)
            return;
        _set = true;
        _message = message;
        _own = own;
        _tail = tail;
        _author = std::move(author);
        _time = date_labels::clockTime(message.time());
        // The shaped text and the box below are dropped together. bubbleRect rebuilds the text
        // only when it measures, so clearing the text alone would leave a bubble painted without
        // words.
        _text.reset();
        _authorWidth = _author ? TextLine::advance(*_author, authorStyle()) : 0;
        // Room for the time at the end of the last line: 8 of gap, the time itself and, for an own
        // message, 20 for the mark. A time 30 wide takes 58 in an own bubble and 38 in another's.
        // It reads _own and _time, so both are set before it.
        _metaWidth = TextLine::advance(_time, timeStyle()) + (_own ? 20 : 0) + 8;
        _measured.reset();
        _picture = QPixmap();
        // The name tells the state of an own message: seen, or sent for both sent and delivered.
        // Own messages still sending or failed, and messages of others, keep the plain name.
        QString key = QStringLiteral("chat-message");
        if (own && message.status == ChatDeliveryStatus::seen)
            key = QStringLiteral("chat-message-seen");
        else if (own && (message.status == ChatDeliveryStatus::sent || message.status == ChatDeliveryStatus::delivered))
            key = QStringLiteral("chat-message-sent");
        setObjectName(key);
        setAccessibleName(key);
        setToolTip(own && message.failed ? QStringLiteral("No se envió") : QString());
        update();
    }
    const ChatDisplayMessage &message() const { return _message; }
    bool tail() const { return _tail; }
    bool own() const { return _own; }
    const std::optional<QString> &author() const { return _author; }

    // The bubble's box in a row of width `width`.
    QRectF bubbleRect(int width, int windowWidth) const
    {
        // Width and window width are both part of the key. The row's width only moves an own
        // bubble sideways, while the window's width sets how wide the text may run.
        if (!_measured || _measured->width != width || _measured->windowWidth != windowWidth)
            _measured = measure(width, windowWidth);
        return _measured->box;
    }

    // Measuring and painting both take the window width from here, so that they arrive at the same
    // box.
    int windowWidth() const { return window() ? window()->width() : width(); }

protected:
    void changeEvent(QEvent *event) override
    {
        // A theme change arrives as a palette change: paint the picture again.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
            _picture = QPixmap();
        QWidget::changeEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        // This has to come before paintBubble: it measures if needed and so makes the text layout
        // that paintBubble draws.
        const QRectF box = bubbleRect(width(), windowWidth());
        const ChatColors colors = ChatColors::of();
        const double ratio = devicePixelRatioF();
        // One device pixel more each way than the rounded size, so a fractional box is not cut. A
        // box of 158 by 32 at a ratio of 1.5 gives 237 by 48 and a picture of 238 by 49.
        const QSize pixels = (box.size() * ratio).toSize() + QSize(1, 1);
        // The text colour stands for the whole colour set here. A row that changes width but not
        // box size only copies its picture to the new place.
        if (_picture.isNull() || _picture.size() != pixels || _pictureFor != colors.text) {
            _picture = QPixmap(pixels);
            _picture.setDevicePixelRatio(ratio);
            _picture.fill(Qt::transparent);
            QPainter painter(&_picture);
            painter.setRenderHint(QPainter::Antialiasing);
            paintBubble(painter, box.size(), colors);
            _pictureFor = colors.text;
        }
        QPainter painter(this);
        painter.drawPixmap(box.topLeft().toPoint(), _picture);
    }

private:
    struct Measured {
        int width = 0;
        int windowWidth = 0;
        QRectF box;
    };

    // Turns the text's natural width into the bubble's box. The text may use the greatest bubble
    // width less the padding, and a short text gets a bubble just wide enough for itself and the
    // time beside it.
    Measured measure(int width, int windowWidth) const
    {
        // The floor of 80 takes over in windows narrower than about 122, where the share less the
        // row's padding would fall below it.
        const double maxWidth = std::max(80.0, kMaxBubbleShare * windowWidth - 2 * kRowPadX);
        // Room for the tail is kept in bubbles without one too, so the bubbles of a group line up
        // along their edge.
        const double padTail = ChatBubblePainter::kTailWidth + 10;
        const double padOther = 10;
        const double textMax = maxWidth - padTail - padOther;
        const TextBlock &text = textBlock(textMax);
        // With 280 to use and 58 for the time and mark, a text 100 wide gives 158 and stays on one
        // line with its time. A text 250 wide would need 308, is held to 280, and so gets the
        // extra 14 of height below.
        double textWidth = std::min(textMax, text.natural + _metaWidth);
        if (_author)
            textWidth = std::max(textWidth, std::min(textMax, _authorWidth));
        // Six units above and below the lines. The author line adds its font height and 6, the
        // same step paintBubble takes before it draws the text.
        double height = 6 + text.lines * lineHeight() + 6;
        if (_author)
            height += QFontMetricsF(authorStyle().font()).height() + 6;
        // A wrapped text gets the time on a line of its own, so it never covers the text.
        if (text.lines > 1 || text.natural + _metaWidth > textWidth + 0.5)
            height += 14;
        const double w = textWidth + padTail + padOther;
        // An own bubble ends at the right edge of the row's inner width, and others start at its
        // left edge.
        const double x = _own ? width - w : 0;
        return {width, windowWidth, QRectF(x, 0, w, height)};
    }

    // The text is shaped and broken into lines once for the widest the bubble
    // may be; a bubble as wide as its widest line breaks it the same way.
    struct TextBlock {
        double maxWidth = -1;
        std::unique_ptr<QTextLayout> layout;
        int lines = 1;
        double natural = 0;
    };

    // Returns the shaped text for a given greatest width, shaping it only when the message or that
    // width has changed. The reference points into _text and holds until the next reshaping or
    // setMessage.
    const TextBlock &textBlock(double maxWidth) const
    {
        if (_text && _text->maxWidth == maxWidth)
            return *_text;
        _text = std::make_unique<TextBlock>();
        _text->maxWidth = maxWidth;
        QString text = _message.text;
        // QTextLayout does not break a line at a newline character, but it does at the line
        // separator.
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        const QFont font = textStyle().font();
        _text->layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option(Qt::AlignLeft);
        // Breaks between words where it can and inside a word where it must, so a long unbroken
        // word cannot run out of the bubble.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        _text->layout->setTextOption(option);
        _text->layout->setCacheEnabled(true);
        const double leading = std::max(0.0, QFontMetricsF(font).leading());
        double y = 0;
        _text->layout->beginLayout();
        for (QTextLine line = _text->layout->createLine(); line.isValid(); line = _text->layout->createLine()) {
            line.setLineWidth(maxWidth);
            // Leading goes above each line, so a line takes up leading plus height. That equals
            // the font's line spacing, which measure multiplies by the line count.
            y += leading;
            line.setPosition(QPointF(0, y));
            y += line.height();
            _text->natural = std::max(_text->natural, line.naturalTextWidth());
        }
        _text->layout->endLayout();
        // At least one line is counted, so an empty text still gives the bubble the height of a
        // line.
        _text->lines = std::max(1, _text->layout->lineCount());
        return *_text;
    }

    // The whole bubble at the origin, in a box of `size`.
    void paintBubble(QPainter &painter, const QSizeF &size, const ChatColors &colors) const
    {
        ChatBubblePainter(_own ? colors.ownBubble : colors.otherBubble, colors.shadow, _own, _tail).paint(painter, size);
        const QRectF box(QPointF(0, 0), size);
        // The wider padding is on the tail's side: right for an own bubble, left for another's.
        // The two add up to the same sum that measure reserves.
        const double padLeft = _own ? 10 : ChatBubblePainter::kTailWidth + 10;
        const double padRight = _own ? ChatBubblePainter::kTailWidth + 10 : 10;
        double y = box.top() + 6;
        if (_author) {
            TextLine::paintLine(painter, QPointF(box.left() + padLeft, y), *_author, authorStyle(),
                                AppPalette::current().primary);
            y += QFontMetricsF(authorStyle().font()).height() + 6;
        }
        painter.setPen(colors.text);
        if (_text)
            _text->layout->draw(&painter, QPointF(box.left() + padLeft, y));
        // Time and mark pinned to the bottom-right corner.
        const double timeWidth = _metaWidth - (_own ? 20 : 0) - 8;
        const bool tick = _own;
        const double right = box.right() - padRight;
        const double baseTop = box.bottom() - 18;
        // The mark takes the last 16 units and 2 are left before it, hence 18. With 20 reserved
        // for the mark and 8 for the gap, the time of an own one-line message starts 10 after the
        // text's end, and another's starts 8 after it.
        double x = right - timeWidth - (tick ? 18 : 0);
        TextLine::paintLine(painter, QPointF(x, baseTop + 2), _time, timeStyle(), colors.muted);
        if (tick) {
            const QRectF iconBox(right - 16, baseTop + 1, 16, 16);
            tickIcon(_message.status)
                .paint(painter, iconBox, _message.status == ChatDeliveryStatus::sending ? 11 : 14,
                       tickColor(_message.status, colors));
        }
    }

    static AppTextStyle textStyle() { return AppTextStyles::sans(400, 15, 20); }
    static AppTextStyle authorStyle() { return AppTextStyles::sans(700, 13, 16); }
    static AppTextStyle timeStyle() { return AppTextStyles::sans(400, 11, 14); }
    double lineHeight() const { return QFontMetricsF(textStyle().font()).lineSpacing(); }

    bool _set = false;
    ChatDisplayMessage _message;
    bool _own = false;
    bool _tail = true;
    std::optional<QString> _author;
    QString _time;
    mutable std::unique_ptr<TextBlock> _text;
    double _authorWidth = 0;
    double _metaWidth = 0;
    mutable std::optional<Measured> _measured;
    QPixmap _picture;
    QColor _pictureFor;
};

ChatThreadCompactRow::ChatThreadCompactRow(QPointer<ChatThreadViewModel> model, QWidget *parent)
    : QWidget(parent), _model(std::move(model))
{
    // Qt's parent link owns both children, so the raw pointers hold for the row's whole life and
    // are not deleted by hand.
    _chip = new Chip(this);
    _bubble = new Bubble(this);
}

ChatThreadCompactRow::~ChatThreadCompactRow() = default;

void ChatThreadCompactRow::setMessage(const ChatMessageController &controller, int index)
{
    const ChatDisplayMessage &message = controller.at(index);
    _startsDay = controller.startsDay(index);
    _chip->setLabel(date_labels::chatDayLabel(message.time()));
    _chip->setVisible(_startsDay);
    const QString me = _model ? _model->currentUserId() : QString();
    // With the model gone or no user known, no message counts as own, so an empty author id cannot
    // match an empty user id.
    const bool own = !me.isEmpty() && message.authorId == me;
    // The first message has none before it, and this test keeps the lookup at index - 1 from
    // running for it.
    bool firstOfGroup = index == 0;
    if (!firstOfGroup) {
        const ChatDisplayMessage &before = controller.at(index - 1);
        // The times are compared within the day only. Across midnight the gap turns negative,
        // 00:01 less 23:59 for instance, so the start of a day is added as a reason of its own for
        // a tail.
        const qint64 gap = message.time().microsOfDay() - before.time().microsOfDay();
        firstOfGroup = before.authorId != message.authorId || gap > kGroupGapMicros;
    }
    const bool tail = firstOfGroup || _startsDay;
    std::optional<QString> author;
    // Only the first system message of a group names its author; those that follow carry no author
    // line.
    if (tail && message.isSystem() && _model)
        author = _model->systemAuthorName();
    _bubble->setMessage(message, own, tail, author);
    // The chip and the tail can change while the row keeps its size. No resize event comes then,
    // so the children are placed here.
    place();
}

int ChatThreadCompactRow::heightForWidth(int width) const
{
    const int windowWidth = _bubble->windowWidth();
    const int inner = std::max(1, width - 2 * kRowPadX);
    // Chip, bubble rounded up, 4 below it and 4 above a bubble that opens a group. A bubble 32
    // high with a tail and a chip gives 30 + 32 + 4 + 4 = 70; place then starts the bubble at 34
    // and gives it the remaining 36, the last 4 of them empty.
    return (_startsDay ? kChipHeight : 0) + int(std::ceil(_bubble->bubbleRect(inner, windowWidth).height())) + 4
           + (_bubble->tail() ? 4 : 0);
}

void ChatThreadCompactRow::resizeEvent(QResizeEvent *)
{
    place();
}

void ChatThreadCompactRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The chip and the bubble do not handle the mouse, so a release over them is passed up to the
    // row. A tap beside the bubble counts as well.
    const ChatDisplayMessage &message = _bubble->message();
    if (event->button() == Qt::LeftButton && message.failed && _model)
        core::spawn(_model->retryMessage(message.id), "ChatThreadView.retryMessage");
}

void ChatThreadCompactRow::place()
{
    int y = _bubble->tail() ? 4 : 0;
    if (_startsDay) {
        _chip->setGeometry(0, y, width(), kChipHeight);
        y += kChipHeight;
    }
    const int inner = std::max(1, width() - 2 * kRowPadX);
    _bubble->setGeometry(kRowPadX, y, inner, height() - y);
}

#include "moc_chat_thread_compact_row.cpp"
