#include "ui/widgets/common/link_focus_ring.h"

#include "core/input_modality.h"
#include "ui/theme/theme_color.h"
#include "ui/widgets/common/focus_ring.h"
#include "ui/widgets/common/link_focus_style.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace {

// Where the label draws its text: its contents less margin and indent, and
// centred vertically when it is taller than the text, as QLabel places it.
QPointF textOriginIn(const QLabel *label, const QTextDocument *document)
{
    const int margin = label->margin();
    QRect box = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const int indent = std::max(0, label->indent());
    const Qt::Alignment align = label->alignment();
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            box.setLeft(box.left() + indent);
        if (align & Qt::AlignTop)
            box.setTop(box.top() + indent);
    }
    const double height = document->documentLayout()->documentSize().height();
    int down = 0;
    if (align & Qt::AlignVCenter)
        down = int(std::max((box.height() - height) / 2, 0.0));
    else if (align & Qt::AlignBottom)
        down = int(std::max(box.height() - height, 0.0));
    return QPointF(box.left(), box.top() + down);
}

} // namespace

LinkFocusRing::LinkFocusRing(QLabel *label) : QObject(label), _label(label)
{
    core::InputModality::install();
    LinkFocusStyle::applyTo(label);
    label->installEventFilter(this);
}

LinkFocusRing::~LinkFocusRing()
{
    delete _ring;
}

QPainterPath LinkFocusRing::shape() const
{
    QPainterPath shape;
    if (!_label || !_label->hasSelectedText())
        return shape;
    // The label's text lives in a document of its own text control.
    const QTextDocument *document = _label->findChild<QTextDocument *>();
    if (!document)
        return shape;
    const int start = _label->selectionStart();
    QTextCursor reached(const_cast<QTextDocument *>(document));
    reached.setPosition(start);
    reached.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QString href = reached.charFormat().anchorHref();
    if (href.isEmpty())
        return shape;
    const QPointF origin = textOriginIn(_label, document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        if (!layout)
            continue;
        const QPointF blockAt = document->documentLayout()->blockBoundingRect(block).topLeft() + origin;
        // One box a line: the link's words and its icon on that line, and
        // the space between them; on each side beside them, clear of their
        // letters, unless a character of the line touches them there (the
        // "[" before a citation, the "." after it): then the ring keeps to
        // the link's own edge rather than run over that character.
        QHash<int, QRectF> boxes;
        QHash<int, QPair<int, int>> spans;
        const QString text = block.text();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || fragment.charFormat().anchorHref() != href)
                continue;
            const int from = fragment.position() - block.position();
            const int to = from + fragment.length();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine line = layout->lineAt(i);
                const int a = std::max(from, line.textStart());
                const int b = std::min(to, line.textStart() + line.textLength());
                if (a >= b)
                    continue;
                const double x1 = line.cursorToX(a);
                const double x2 = line.cursorToX(b);
                // The ring runs inside the line's own box, so it never
                // crosses the line above or below (their letters reach the
                // edges of their boxes), and beside the words, clear of them.
                const QRectF piece(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height());
                boxes[i] = boxes.contains(i) ? boxes[i].united(piece) : piece;
                spans[i] = spans.contains(i) ? qMakePair(std::min(spans[i].first, a), std::max(spans[i].second, b))
                                             : qMakePair(a, b);
            }
        }
        const double beside = FocusRing::kGap + FocusRing::kWidth;
        const auto touching = [&text](int at) { return at >= 0 && at < text.size() && !text.at(at).isSpace(); };
        for (auto box = boxes.begin(); box != boxes.end(); ++box) {
            const QTextLine line = layout->lineAt(box.key());
            const auto [a, b] = spans.value(box.key());
            const bool before = a > line.textStart() && touching(a - 1);
            const bool after = b < line.textStart() + line.textLength() && touching(b);
            box.value().adjust(before ? 0 : -beside, 0, after ? 0 : beside, 0);
        }
        for (auto box = boxes.cbegin(); box != boxes.cend(); ++box)
            shape.addRoundedRect(box.value().translated(blockAt), kRadius, kRadius);
    }
    return shape.simplified();
}

bool LinkFocusRing::wanted() const
{
    return _label && _label->hasFocus() && _label->isVisible() && _label->hasSelectedText()
           && core::InputModality::keyboardInUse(_label);
}

void LinkFocusRing::follow()
{
    if (!_label)
        return;
    if (!_ring) {
        if (!wanted())
            return;
        const QPointer<LinkFocusRing> self(this);
        _ring = new FocusRing(_label, {.shape = [self] { return self ? self->shape() : QPainterPath(); },
                                       .color = [] { return ThemeColor(PaletteRole::text).resolve(); },
                                       .wanted = [self] { return self && self->wanted(); },
                                       .inside = true});
    }
    _ring->follow();
    _ring->update();
}

void LinkFocusRing::followLater()
{
    // After the label has moved its focus from link to link.
    QMetaObject::invokeMethod(this, &LinkFocusRing::follow, Qt::QueuedConnection);
}

bool LinkFocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _label) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            followLater();
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            if (_ring)
                _ring->follow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

#include "moc_link_focus_ring.cpp"
