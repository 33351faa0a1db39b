/*
 * Extends a plain text edit with a length limit, a height that follows its content and Enter as a
 * send signal. Every text change runs through onTextChanged, which trims first, then fits the
 * height and then tells listeners, so they see the final text and size. Sending is only requested
 * here; the text stays until someone else clears it.
 */
#include "ui/widgets/chat/chat_composer_edit.h"

#include "core/focus_keeper.h"
#include "text/text_limit.h"
#include "ui/theme/app_text_styles.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

ChatComposerEdit::ChatComposerEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("chat-composer"));
    setAccessibleName(QStringLiteral("Mensaje"));
    setFont(AppTextStyles::body().font());
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    // A conversation opens to be written in: the caret waits here.
    core::FocusKeeper::markEntry(this);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(4);
    connect(this, &QPlainTextEdit::textChanged, this, &ChatComposerEdit::onTextChanged);
    setFixedHeight(heightForLines(kMinLines));
}

int ChatComposerEdit::heightForLines(int lines) const
{
    const QFontMetrics metrics(font());
    const int margins = int(2 * document()->documentMargin()) + contentsMargins().top() + contentsMargins().bottom();
    // With a line spacing of 18, a document margin of 4 and no contents margins, one line needs 18
    // + 8 + 12 = 38 and five need 110.
    return lines * metrics.lineSpacing() + margins + 12;
}

QSize ChatComposerEdit::sizeHint() const
{
    return {240, height()};
}

QSize ChatComposerEdit::minimumSizeHint() const
{
    return {80, heightForLines(kMinLines)};
}

void ChatComposerEdit::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !event->isAutoRepeat() && !(event->modifiers() & Qt::ShiftModifier)) {
        // Enter sends (also with a blank field, which sends nothing) and never
        // breaks the line; Ctrl and Alt change nothing.
        event->accept();
        emit sendRequested();
        return;
    }
    if (enter && (event->modifiers() & Qt::ShiftModifier) && !event->isAutoRepeat()) {
        // The newline starts a new text block, which fitLines then counts.
        textCursor().insertText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ChatComposerEdit::onTextChanged()
{
    // setPlainText below emits textChanged again; the flag stops that nested call from trimming
    // and emitting a second time.
    if (_trimming)
        return;
    const ui::LimitedText kept = ui::limitWholeCharacters(toPlainText(), kMaxLength);
    if (kept.cut) {
        // The 2001st character never stays: cut what was typed or pasted
        // after a whole character, so no half of an emoji reaches the server.
        _trimming = true;
        QTextCursor cursor = textCursor();
        // Replacing the text sends the caret to the start, so its place is saved first. A caret at
        // 2005 in a text cut to 2000 goes to 2000, as a position past the end is invalid.
        const int position = std::min(cursor.position(), int(kept.text.size()));
        setPlainText(kept.text);
        cursor = textCursor();
        cursor.setPosition(position);
        setTextCursor(cursor);
        _trimming = false;
    }
    fitLines();
    emit edited(toPlainText());
    if (kept.cut)
        emit textCut(ui::textCutNotice(kMaxLength));
}

void ChatComposerEdit::fitLines()
{
    int lines = 0;
    // Counts lines as wrapped on screen, not just paragraphs. A block not laid out yet, or an
    // empty one, counts as one.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    const int wanted = heightForLines(std::clamp(lines, kMinLines, kMaxLines));
    // The minimum is compared too, because the height may match by chance without having been
    // fixed.
    if (height() != wanted || minimumHeight() != wanted)
        setFixedHeight(wanted);
}

bool ChatComposerEdit::event(QEvent *event)
{
    // The base class goes first so that the new font or style is in effect when the lines are
    // measured.
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        fitLines();
    return handled;
}
