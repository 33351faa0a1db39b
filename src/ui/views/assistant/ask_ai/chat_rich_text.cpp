/*
 * Shows an answer as a column of labels, one for each line of its text, with citations that answer
 * to the mouse and to the keyboard. setAnswer splits the text, build turns each changed line into
 * pieces with the help of prepare and the note grammar, and renderLine writes those pieces as rich
 * text. A link carries only the indexes of its line and piece, so a click or Enter comes back
 * through linkActivated to activate, which looks the piece up in _lines and hands its session and
 * turns to the callback. A line's pieces must therefore be built before it is rendered, and its
 * remembered height dropped before placeLines stacks the labels again.
 */
#include "ui/views/assistant/ask_ai/chat_rich_text.h"

#include "text/reference_grammar.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"
#include "ui/widgets/common/link_focus_ring.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QTextDocumentFragment>

#include <algorithm>

namespace ai {

namespace {

// Must be the same glyph that renderLine puts in the second link of a passage: moveToPassage knows
// an icon link only by comparing the selected text with this.
const QString kQuoteIcon = QString(QChar(LucideIcons::messageSquare));

// A line of an answer. Its cited passages are links a person reaches with Tab
// and opens with Enter: Tab into the line lands on its first passage (Shift+Tab
// on its last), and the message icon behind a passage, the same link again,
// is passed over.
class AnswerLine final : public QLabel
{
public:
    // A passage reached by Tab shows the kit's ring round it and its icon,
    // not Qt's thin box.
    explicit AnswerLine(QWidget *parent) : QLabel(parent) { new LinkFocusRing(this); }

    // A blank line between paragraphs takes no focus: there is nothing to
    // select or to read in it.
    void setContent(bool words, bool links)
    {
        // Qt sets the label's focus policy from these flags: links accessible by keyboard make it
        // a Tab stop, while the other two cases keep Tab from stopping on it.
        if (!words)
            setTextInteractionFlags(Qt::NoTextInteraction);
        else if (links)
            setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        else
            setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        // The base class goes first, so that the selection set below is not undone by its own
        // handling of the focus.
        QLabel::focusInEvent(event);
        const bool forward = event->reason() == Qt::TabFocusReason;
        // Focus from a click or from the window becoming active must not jump to a passage, so
        // only the two Tab reasons go on.
        if (!forward && event->reason() != Qt::BacktabFocusReason)
            return;
        if (!(textInteractionFlags() & Qt::LinksAccessibleByKeyboard))
            return;
        // From the line's edge, so the first (or last) passage is the next one.
        setSelection(forward ? 0 : int(plainText().size()), 0);
        moveToPassage(forward);
    }

    bool focusNextPrevChild(bool next) override
    {
        // Without keyboard links there is no passage to stop at, and Tab goes straight on to the
        // next widget.
        if (!(textInteractionFlags() & Qt::LinksAccessibleByKeyboard))
            return QLabel::focusNextPrevChild(next);
        return moveToPassage(next);
    }

private:
    // text() is the markup, whose length says nothing about cursor positions; the selection counts
    // characters of the shown text.
    QString plainText() const { return QTextDocumentFragment::fromHtml(text()).toPlainText(); }

    // To the next passage in that direction, or out of the line after its
    // last one.
    bool moveToPassage(bool next)
    {
        // Two steps are enough because each icon link follows its passage's text link. With
        // passages A and B the links run A, icon, B, icon: Tab from A lands on the icon and then
        // on B, Shift+Tab from B on the icon and then on A. Tab from B lands on the last icon, and
        // the second step leaves the line, which hasFocus() then tells.
        for (int step = 0; step < 2; ++step) {
            const bool moved = QLabel::focusNextPrevChild(next);
            if (!moved || !hasFocus() || selectedText() != kQuoteIcon)
                return moved;
        }
        // Both steps ended on an icon; the focus did move, so the key counts as handled.
        return true;
    }
};

} // namespace

const QRegularExpression &ChatRichText::verPattern()
{
    // Needs white space and some content after "ver": "(Ver 12-14)" matches, "(ver)" does not.
    static const QRegularExpression pattern(QStringLiteral(R"(\(ver\s+[^)]+\))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &ChatRichText::markerPattern()
{
    // Capture 1 is the session id. Only its length and characters are checked, 36 hex digits or
    // hyphens, not where the hyphens stand.
    static const QRegularExpression pattern(QStringLiteral(R"(\{s:([0-9a-fA-F-]{36})\})"));
    return pattern;
}

ChatRichText::Prepared ChatRichText::prepare(const QString &text)
{
    Prepared out;
    qsizetype consumed = 0;
    auto it = verPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The position in the output, which is shorter than the input by the marks already
        // dropped. It has to be taken before the append below changes out.text.size().
        out.starts.append(out.text.size() + (match.capturedStart() - consumed));
        out.text += QStringView(text).mid(consumed, match.capturedEnd() - consumed);
        consumed = match.capturedEnd();
        // Anchored, so a mark counts only when it touches the closing parenthesis. "(ver
        // 12){s:<id>}" becomes "(ver 12)" with that session; with a space between them the mark
        // stays in the text and the reference gets no session.
        const QRegularExpressionMatch mark = markerPattern().match(
            text, consumed, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (mark.hasMatch()) {
            out.sessions.append(mark.captured(1));
            consumed = mark.capturedEnd();
        } else {
            // starts and sessions run in parallel, so a reference without a mark still takes its
            // place in the list.
            out.sessions.append(std::nullopt);
        }
    }
    out.text += QStringView(text).mid(consumed);
    return out;
}

QList<ChatRichText::Piece> ChatRichText::build(const QString &text)
{
    const Prepared prepared = prepare(text);
    // The grammar's references, with their place in the prepared text, in
    // the order the segments consume them.
    const QList<ui::CitaEnTexto> refs = ui::citasEn(prepared.text);
    qsizetype nextRef = 0;
    // Each call uses up one reference. The session is found by start position and not by count: a
    // parenthesis that verPattern matches but the grammar does not take would otherwise shift the
    // sessions of all later references.
    const auto sessionOfNextRef = [&]() -> std::optional<QString> {
        if (nextRef >= refs.size())
            return std::nullopt;
        const int start = refs.at(nextRef++).inicio;
        const qsizetype at = prepared.starts.indexOf(start);
        return at < 0 ? std::nullopt : prepared.sessions.at(at);
    };

    QList<Piece> pieces;
    for (const ui::NoteSpan &span : ui::parseNoteText(prepared.text)) {
        if (const auto *plain = std::get_if<ui::NotePlain>(&span)) {
            // Odd parts lie between two "**": "a **b** c" gives "a ", "b" and " c", and only index
            // 1 is bold. Empty parts are skipped but still counted, so "**b**" keeps its word at
            // index 1.
            const QStringList parts = plain->texto.split(QStringLiteral("**"));
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (parts.at(i).isEmpty())
                    continue;
                Piece p;
                p.text = parts.at(i);
                p.bold = i % 2 == 1;
                pieces.append(p);
            }
        } else if (const auto *quote = std::get_if<ui::NoteQuote>(&span)) {
            Piece p;
            p.kind = Piece::Kind::quote;
            p.text = quote->texto;
            p.orders = quote->ordenes;
            // A quotation without turns has no reference of its own; asking here would take the
            // session of the one after it.
            if (!quote->ordenes.isEmpty())
                p.session = sessionOfNextRef();
            pieces.append(p);
        } else if (const auto *ref = std::get_if<ui::NoteRef>(&span)) {
            Piece p;
            p.kind = Piece::Kind::reference;
            p.text = ref->etiqueta;
            p.orders = ref->ordenes;
            p.session = sessionOfNextRef();
            pieces.append(p);
        }
    }
    // Without turns there is nothing to open, so the piece loses its session and is not tappable.
    // This is done at the end because such a reference must still use up its place in refs.
    for (Piece &p : pieces)
        if (p.orders.isEmpty())
            p.session.reset();
    return pieces;
}

ChatRichText::ChatRichText(const QString &text, QuoteAction onQuote, std::optional<AppTextStyle> style, QWidget *parent)
    : QWidget(parent), _onQuote(std::move(onQuote)), _style(style.value_or(AppTextStyles::bodyMd()))
{
    setObjectName(QStringLiteral("ask-ai-rich-text"));
    setFont(_style.font());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Connected to the widget's own signal, so outside listeners get the same links that activate
    // handles.
    connect(this, &ChatRichText::linkActivated, this, &ChatRichText::activate);
    setAnswer(text);
}

QLabel *ChatRichText::makeLabel()
{
    auto *label = new AnswerLine(this);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setFont(_style.font());
    label->setContent(false, false);
    // Links must come back as linkActivated; Qt would otherwise hand "quote:0:1" to the desktop as
    // an address to open.
    label->setOpenExternalLinks(false);
    connect(label, &QLabel::linkActivated, this, &ChatRichText::linkActivated);
    return label;
}

void ChatRichText::activate(const QString &link)
{
    // "quote:<line>:<piece>"
    const QStringList parts = link.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts.at(0) != QLatin1String("quote") || !_onQuote)
        return;
    bool lineOk = false;
    bool pieceOk = false;
    const qsizetype line = parts.at(1).toLongLong(&lineOk);
    const qsizetype index = parts.at(2).toLongLong(&pieceOk);
    // Both indexes come from text, so they are checked against the lines held now, which may be
    // fewer than when the link was made.
    if (!lineOk || !pieceOk || line < 0 || line >= _lines.size() || index < 0
        || index >= _lines.at(line).pieces.size())
        return;
    // A copy, so the session and turns stay valid if the callback sets a new answer and the line's
    // pieces are replaced.
    const Piece piece = _lines.at(line).pieces.at(index);
    if (!piece.tappable())
        return;
    _onQuote(*piece.session, piece.orders);
}

void ChatRichText::setAnswer(const QString &text)
{
    // An empty first answer equals the initial _answer, so the check on _lines lets it through;
    // splitting it gives one empty line, which gets its label.
    if (text == _answer && !_lines.isEmpty())
        return;
    _answer = text;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Lines that did not change keep their label and its laid-out text.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines are compared by position, so a kept label also keeps its index and the links in
        // its markup stay right.
        if (i < _lines.size() && _lines.at(i).text == lines.at(i))
            continue;
        if (i >= _lines.size()) {
            _lines.append(Line{});
            _lines.last().label = makeLabel();
            // A child added to a parent that is already visible stays hidden until it is shown.
            _lines.last().label->show();
        }
        _lines[i].text = lines.at(i);
        _lines[i].pieces = build(lines.at(i));
        _lines[i].measuredWidth = -1;
        renderLine(i);
    }
    // Line does not own its label, so a dropped line has to delete it or it would stay on screen.
    while (_lines.size() > lines.size()) {
        delete _lines.takeLast().label;
    }
    placeLines();
    updateGeometry();
}

int ChatRichText::lineHeight(const Line &line, int width) const
{
    // Anything that changes a label's text or metrics must set measuredWidth to -1 first, as
    // setAnswer and event do, or the old height is returned for the same width.
    if (line.measuredWidth != width) {
        line.measuredWidth = width;
        line.measuredHeight = line.label->heightForWidth(width);
    }
    return line.measuredHeight;
}

int ChatRichText::heightForWidth(int width) const
{
    int height = 0;
    for (const Line &line : _lines)
        height += lineHeight(line, width);
    return height;
}

QSize ChatRichText::sizeHint() const
{
    // As wide as the widest line would like; as high as the width it has
    // needs (measuring at another width would measure every line again).
    int wanted = 0;
    for (const Line &line : _lines)
        wanted = std::max(wanted, line.label->sizeHint().width());
    return {wanted, heightForWidth(width() > 0 ? width() : wanted)};
}

QSize ChatRichText::minimumSizeHint() const
{
    // No layout holds the labels, so the minimum is stated here; zero lets the parent make the
    // widget narrower than its widest line, which then wraps.
    return {0, 0};
}

void ChatRichText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLines();
}

void ChatRichText::placeLines()
{
    const int w = width();
    int y = 0;
    for (const Line &line : _lines) {
        const int h = lineHeight(line, w);
        const QRect target(0, y, w, h);
        // An unmoved label is left alone, which spares the lines above a growing last one.
        if (line.label->geometry() != target)
            line.label->setGeometry(target);
        y += h;
    }
}

QList<ChatRichText::Piece> ChatRichText::pieces() const
{
    QList<Piece> all;
    for (const Line &line : _lines)
        all += line.pieces;
    return all;
}

QString ChatRichText::html() const
{
    QStringList shown;
    shown.reserve(_lines.size());
    for (const Line &line : _lines)
        shown.append(line.label->text());
    return shown.join(QStringLiteral("<br>"));
}

namespace {

// A reference label ("[ ver 9 10 ]") is one unit: the line never breaks
// inside it. Quotations wrap like any text.
QString shownText(const ChatRichText::Piece &piece)
{
    QString text = piece.text.toHtmlEscaped();
    // After the escaping, which would turn "&nbsp;" into visible text.
    if (piece.kind == ChatRichText::Piece::Kind::reference)
        text.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    return text;
}

} // namespace

QString ChatRichText::spokenText(const QList<Piece> &pieces)
{
    QString words;
    for (const Piece &p : pieces) {
        if (p.kind != Piece::Kind::reference) {
            words += p.text;
            continue;
        }
        // "[ ver 9 10 ]" is read "ver 9 10".
        QString label = p.text.trimmed();
        if (label.startsWith(QLatin1Char('[')) && label.endsWith(QLatin1Char(']')))
            label = label.mid(1, label.size() - 2).trimmed();
        // Keeps a reference from running into the word before it: "dolor" and "[ ver 9 ]" are read
        // "dolor ver 9".
        if (!words.isEmpty() && !words.back().isSpace())
            words += QLatin1Char(' ');
        words += label;
    }
    // A line of white space alone comes out empty, which renderLine takes as having no words and
    // so no focus.
    return words.simplified();
}

void ChatRichText::renderLine(qsizetype index)
{
    const Line &line = _lines.at(index);
    const AppPalette &palette = AppPalette::current();
    const QString accent = palette.color(PaletteRole::ai).name();
    const QString textColor = palette.color(PaletteRole::text).name();
    QString html = QStringLiteral("<span style=\"color:%1\">").arg(textColor);
    // An empty line keeps the height of one, as a line break would.
    if (line.pieces.isEmpty())
        html += QStringLiteral("&nbsp;");
    for (qsizetype i = 0; i < line.pieces.size(); ++i) {
        const Piece &p = line.pieces.at(i);
        if (p.kind == Piece::Kind::plain) {
            html += p.bold ? QStringLiteral("<b>") + p.text.toHtmlEscaped() + QStringLiteral("</b>")
                           : p.text.toHtmlEscaped();
            continue;
        }
        const bool italic = p.kind == Piece::Kind::quote;
        const bool underline = p.kind == Piece::Kind::reference || p.tappable();
        const QString style = QStringLiteral("color:%1;text-decoration:%2;%3")
                                  .arg(accent, underline ? QStringLiteral("underline") : QStringLiteral("none"),
                                       italic ? QStringLiteral("font-style:italic;") : QString());
        if (!p.tappable()) {
            // Both values go in with one arg() call, so a "%1" written in the answer is not taken
            // for a placeholder.
            html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, shownText(p));
            continue;
        }
        // The index counts all pieces of the line, plain ones too, since activate looks it up in
        // the same list.
        const QString href = QStringLiteral("quote:%1:%2").arg(index).arg(i);
        html += QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>").arg(href, style, shownText(p));
        html += QStringLiteral("&nbsp;<a href=\"%1\" style=\"color:%2;text-decoration:none;font-family:'%3';"
                               "font-size:14px\">%4</a>")
                    .arg(href, accent, AppFonts::iconFamily(), QString(QChar(LucideIcons::messageSquare)));
    }
    html += QStringLiteral("</span>");
    line.label->setText(html);
    // Valid because makeLabel, the only source of these labels, creates an AnswerLine.
    auto *shown = static_cast<AnswerLine *>(line.label);
    const QString words = spokenText(line.pieces);
    shown->setContent(!words.isEmpty(),
                      std::any_of(line.pieces.cbegin(), line.pieces.cend(), [](const Piece &p) { return p.tappable(); }));
    shown->setAccessibleName(words);
}

bool ChatRichText::event(QEvent *event)
{
    // The colours and the icon font are written into the markup, so a theme change reaches the
    // labels only by rendering every line again; the heights are dropped too, since the text may
    // now measure differently.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::FontChange) {
        for (qsizetype i = 0; i < _lines.size(); ++i) {
            _lines[i].measuredWidth = -1;
            renderLine(i);
        }
        placeLines();
        updateGeometry();
    }
    return QWidget::event(event);
}

} // namespace ai
