/*
 * Shows an answer as rich text in a label whose citations can be tapped to open the session they
 * point at. The text first loses its hidden session markers, then is parsed into pieces, and the
 * pieces are written out as HTML. Each link carries only the index of its piece, so a click looks
 * the piece up again and hands its session and orders to the callback. The piece list and the HTML
 * must therefore change together, which is why setting a new answer rebuilds one and renders the
 * other.
 */
#include "ui/views/ask_ai/chat_rich_text.h"

#include "text/reference_grammar.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/theme/lucide_icons.h"

#include <QEvent>

namespace ai {

const QRegularExpression &ChatRichText::verPattern()
{
    // Needs whitespace after "ver" and runs to the first closing parenthesis, so "(Ver sesión 3)"
    // matches and "(ver)" does not.
    static const QRegularExpression pattern(QStringLiteral(R"(\(ver\s+[^)]+\))"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression &ChatRichText::markerPattern()
{
    // Group 1 is the bare id: 36 hex digits or dashes, with the positions of the dashes left
    // unchecked.
    static const QRegularExpression pattern(QStringLiteral(R"(\{s:([0-9a-fA-F-]{36})\})"));
    return pattern;
}

// Strips each marker that directly follows a "(ver …)" and keeps starts and sessions parallel, one
// entry per match. "Hola (ver sesión 3){s:…}" gives the text "Hola (ver sesión 3)", start 5 and
// the captured id.
ChatRichText::Prepared ChatRichText::prepare(const QString &text)
{
    Prepared out;
    qsizetype consumed = 0;
    auto it = verPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Positions refer to the stripped text, so this has to run before the append below changes
        // its size. Each 40-character marker removed earlier shifts later starts back by 40.
        out.starts.append(out.text.size() + (match.capturedStart() - consumed));
        out.text += QStringView(text).mid(consumed, match.capturedEnd() - consumed);
        consumed = match.capturedEnd();
        // Anchored at the end of the match: a marker after a space, or anywhere else, stays in the
        // text as written.
        const QRegularExpressionMatch mark = markerPattern().match(
            text, consumed, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (mark.hasMatch()) {
            out.sessions.append(mark.captured(1));
            consumed = mark.capturedEnd();
        } else {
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
    // Moves to the next reference even when its position has no recorded start, so one miss does
    // not shift the sessions of those that follow.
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
            const QStringList parts = plain->texto.split(QStringLiteral("**"));
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (parts.at(i).isEmpty())
                    continue;
                Piece p;
                p.text = parts.at(i);
                // Odd parts lie between asterisk pairs: "a **b** c" splits into "a ", "b", " c"
                // and only index 1 is bold. Empty parts are skipped but still counted, which keeps
                // the parity right for "**b**".
                p.bold = i % 2 == 1;
                pieces.append(p);
            }
        } else if (const auto *quote = std::get_if<ui::NoteQuote>(&span)) {
            Piece p;
            p.kind = Piece::Kind::quote;
            p.text = quote->texto;
            p.orders = quote->ordenes;
            // A quote without orders must not consume a reference, or later pieces would get the
            // wrong session.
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
    for (Piece &p : pieces)
        if (p.orders.isEmpty())
            p.session.reset();
    return pieces;
}

ChatRichText::ChatRichText(const QString &text, QuoteAction onQuote, std::optional<AppTextStyle> style, QWidget *parent)
    : QLabel(parent), _onQuote(std::move(onQuote)), _style(style.value_or(AppTextStyles::bodyMd()))
{
    setObjectName(QStringLiteral("ask-ai-rich-text"));
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setFont(_style.font());
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // QLabel emits linkActivated only while it does not open links itself.
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, [this](const QString &link) {
        bool ok = false;
        const qsizetype index = link.mid(6).toLongLong(&ok); // "quote:N"
        if (!ok || index < 0 || index >= _pieces.size() || !_pieces.at(index).tappable() || !_onQuote)
            return;
        // A copy, because the callback may lead to setAnswer, which replaces the list.
        const Piece piece = _pieces.at(index);
        _onQuote(*piece.session, piece.orders);
    });
    setAnswer(text);
}

void ChatRichText::setAnswer(const QString &text)
{
    if (text == _answer && !_pieces.isEmpty())
        return;
    _answer = text;
    _pieces = build(text);
    render();
}

void ChatRichText::render()
{
    const AppPalette &palette = AppPalette::current();
    const QString accent = palette.color(PaletteRole::ai).name();
    const QString textColor = palette.color(PaletteRole::text).name();
    // Escaping comes first; the other way round the inserted line breaks would show as literal
    // text.
    const auto escaped = [](const QString &t) {
        return t.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    };
    QString html = QStringLiteral("<span style=\"color:%1\">").arg(textColor);
    for (qsizetype i = 0; i < _pieces.size(); ++i) {
        const Piece &p = _pieces.at(i);
        if (p.kind == Piece::Kind::plain) {
            html += p.bold ? QStringLiteral("<b>") + escaped(p.text) + QStringLiteral("</b>") : escaped(p.text);
            continue;
        }
        const bool italic = p.kind == Piece::Kind::quote;
        const bool underline = p.kind == Piece::Kind::reference || p.tappable();
        const QString style = QStringLiteral("color:%1;text-decoration:%2;%3")
                                  .arg(accent, underline ? QStringLiteral("underline") : QStringLiteral("none"),
                                       italic ? QStringLiteral("font-style:italic;") : QString());
        if (!p.tappable()) {
            // Both values go in one arg call, so a "%1" inside the answer is not taken for a
            // placeholder.
            html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, escaped(p.text));
            continue;
        }
        const QString href = QStringLiteral("quote:%1").arg(i);
        html += QStringLiteral("<a href=\"%1\" style=\"%2\">%3</a>").arg(href, style, escaped(p.text));
        html += QStringLiteral("&nbsp;<a href=\"%1\" style=\"color:%2;text-decoration:none;font-family:'%3';"
                               "font-size:14px\">%4</a>")
                    .arg(href, accent, AppFonts::iconFamily(), QString(QChar(LucideIcons::messageSquare)));
    }
    html += QStringLiteral("</span>");
    setText(html);
}

bool ChatRichText::event(QEvent *event)
{
    // The colours are written into the HTML, so a theme change needs a fresh render.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        render();
    return QLabel::event(event);
}

} // namespace ai
