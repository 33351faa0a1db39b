/*
 * Cuts note and answer text into plain, quote and reference spans, and finds the references and
 * transcript positions that go with them. The Scanner matchers feed tokensOf, which marks
 * candidates by shape alone; parseNoteText then asks ordenesOf for the turn numbers and decides
 * whether each candidate becomes a span or falls back to plain text. citasEn uses the same matcher
 * for "(ver …)" but walks the text on its own. excerptPosiciones is separate: it works on turn
 * orders, not text. No state is kept between calls, so the functions can be called in any order.
 */
#include "text/reference_grammar.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

// The citation grammar is scanned by hand rather than with a regular
// expression: quotes are limited to 200 UTF-16 code units (what the editor
// counts), every scan is linear in the text, and a long AI-written note can
// never hit a matcher limit and silently lose its references. The scanner
// follows the leftmost-first semantics of the pattern it replaces; the tests
// compare both on generated texts.

namespace ui {

namespace {

constexpr int kMaxQuoteLength = 200;

// White space as the note texts have always been matched: tab, line feed,
// vertical tab, form feed, carriage return, the byte-order mark and every
// Unicode separator.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u' ')
        return true;
    // Below 0x80 only tab to carriage return count, besides the space above. U+0085 is a control
    // character by category, so it is rejected here although QChar::isSpace accepts it; swapping
    // that call in would change what matches.
    if (u < 0x80)
        return u >= 0x09 && u <= 0x0D;
    // The byte-order mark has a format category, so the switch below would reject it.
    if (u == 0xFEFF)
        return true;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// ASCII only: QChar::isDigit also accepts digits of other scripts, which parseOrden could not
// convert by subtracting '0'.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isDash(QChar c)
{
    return c == u'-' || c == u'\u2013';
}

// Trims with the same isSpace as the scanner, so both agree on what is white space. A text of
// spaces alone gives an empty view, because the second loop stops at start.
QStringView trimmedView(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

// A text scanned from fixed positions; every matcher returns the end of its
// match or -1.
class Scanner
{
public:
    explicit Scanner(QStringView text) : _text(text), _n(text.size()) {}

    // Past the end this gives a null character, which equals none of the marks compared with it,
    // so callers can test a position without a bounds check. Negative positions are not covered.
    QChar at(qsizetype i) const { return i < _n ? _text[i] : QChar(); }

    qsizetype skipSpace(qsizetype i) const
    {
        while (i < _n && isSpace(_text[i]))
            ++i;
        return i;
    }

    // “…”, "…" or «…» holding 1 to 200 code units, none a newline; the quote
    // ends at the first closing mark.
    qsizetype quote(qsizetype p) const
    {
        if (p >= _n)
            return -1;
        QChar closing;
        switch (_text[p].unicode()) {
        case u'\u201C':
            closing = QChar(u'\u201D');
            break;
        case u'"':
            closing = QChar(u'"');
            break;
        case u'\u00AB':
            closing = QChar(u'\u00BB');
            break;
        default:
            return -1;
        }
        // q - p - 1 is the number of units already inside the quote. Allowing it to equal 200 lets
        // the closing mark sit right after the 200th unit: opened at 0, the last accepted closing
        // position is 201. The bound also stops an unclosed mark from scanning the rest of the
        // text.
        for (qsizetype q = p + 1; q < _n && q - p - 1 <= kMaxQuoteLength; ++q) {
            const QChar c = _text[q];
            if (c == u'\n')
                return -1;
            if (c == closing)
                return q - p - 1 >= 1 ? q + 1 : -1;
        }
        return -1;
    }

    // Only finds the end of the run; a number too large for 64 bits still matches here and is
    // dropped later by parseOrden.
    qsizetype digits(qsizetype p) const
    {
        qsizetype i = p;
        while (i < _n && isDigit(_text[i]))
            ++i;
        return i > p ? i : -1;
    }

    // Digits, optionally followed by a dash and more digits (spaces allowed
    // around the dash).
    qsizetype range(qsizetype p) const
    {
        qsizetype end = digits(p);
        if (end < 0)
            return -1;
        // The dash counts only if digits follow it. In "5 - x" the match ends right after the 5,
        // leaving the space and dash for the caller to accept or refuse.
        const qsizetype dash = skipSpace(end);
        if (dash < _n && isDash(_text[dash])) {
            const qsizetype upper = digits(skipSpace(dash + 1));
            if (upper >= 0)
                end = upper;
        }
        return end;
    }

    // Ranges separated by commas.
    qsizetype nums(qsizetype p) const
    {
        qsizetype end = range(p);
        if (end < 0)
            return -1;
        for (;;) {
            // end moves only after a complete range, so in "3, 5," the match stops after the 5 and
            // the last comma stays outside it.
            const qsizetype comma = skipSpace(end);
            if (comma >= _n || _text[comma] != u',')
                break;
            const qsizetype next = range(skipSpace(comma + 1));
            if (next < 0)
                break;
            end = next;
        }
        return end;
    }

    // Quote, optional spaces, comma, optional spaces, numbers.
    struct Pair {
        qsizetype quoteStart, quoteEnd, numsStart, numsEnd;
    };
    // Gives offsets into the scanned text, ends exclusive. For "hola", 12 with its marks at 0 and
    // 5, quoteEnd is 6, numsStart 8 and numsEnd 10.
    std::optional<Pair> pair(qsizetype p) const
    {
        const qsizetype quoteEnd = quote(p);
        if (quoteEnd < 0)
            return std::nullopt;
        const qsizetype comma = skipSpace(quoteEnd);
        if (comma >= _n || _text[comma] != u',')
            return std::nullopt;
        const qsizetype numsStart = skipSpace(comma + 1);
        const qsizetype numsEnd = nums(numsStart);
        if (numsEnd < 0)
            return std::nullopt;
        return Pair{p, quoteEnd, numsStart, numsEnd};
    }

    // "(" then one or more groups of: spaces, quote-and-numbers pair, spaces,
    // an optional ";"; then ")".
    qsizetype parenthesisedQuotes(qsizetype p) const
    {
        if (at(p) != u'(')
            return -1;
        qsizetype afterGroups = p + 1;
        int groups = 0;
        for (;;) {
            const auto found = pair(skipSpace(afterGroups));
            if (!found)
                break;
            // Spaces before the ";" are consumed here, but those after it only by the next pair.
            // So a group may close with " )" or ";)", while "; )" makes the whole match fail.
            qsizetype end = skipSpace(found->numsEnd);
            if (at(end) == u';')
                ++end;
            afterGroups = end;
            ++groups;
        }
        return groups > 0 && at(afterGroups) == u')' ? afterGroups + 1 : -1;
    }

    // "(ver", at least one space, numbers, ")" right after the last digit.
    qsizetype verReference(qsizetype p) const
    {
        // The length test covers the three direct reads of _text below, which do not go through
        // at().
        if (p + 4 > _n || _text[p] != u'(')
            return -1;
        if (_text[p + 1].toLower() != u'v' || _text[p + 2].toLower() != u'e'
            || _text[p + 3].toLower() != u'r')
            return -1;
        const qsizetype numsStart = skipSpace(p + 4);
        // Without a space, as in "(ver12)", there is no match; bareNumbers refuses that text too,
        // since it needs a digit there.
        if (numsStart == p + 4)
            return -1;
        const qsizetype end = nums(numsStart);
        // No space is skipped before the ")", so "(ver 12 )" is not a reference, whereas
        // bareNumbers accepts "(12 )".
        return end >= 0 && at(end) == u')' ? end + 1 : -1;
    }

    // "(", optional spaces, numbers, optional spaces, ")".
    qsizetype bareNumbers(qsizetype p) const
    {
        if (at(p) != u'(')
            return -1;
        const qsizetype end = nums(skipSpace(p + 1));
        if (end < 0)
            return -1;
        const qsizetype close = skipSpace(end);
        return at(close) == u')' ? close + 1 : -1;
    }

    qsizetype size() const { return _n; }

private:
    QStringView _text;
    qsizetype _n;
};

using TokenKind = detail::CitaTokenKind;
using Token = detail::CitaToken;

// Leftmost non-overlapping tokens, the four alternatives tried in order at
// each position.
QList<Token> tokensOf(QStringView text)
{
    const Scanner scanner(text);
    QList<Token> tokens;
    qsizetype p = 0;
    while (p < scanner.size()) {
        const QChar c = text[p];
        qsizetype end = -1;
        TokenKind kind = TokenKind::quote;
        // At most one of the three can match, since after the "(" they need a quote mark, a "v" or
        // a digit. When none does, the scan moves on by one unit, so a quote inside an unmatched
        // parenthesis is still found.
        if (c == u'(') {
            if ((end = scanner.parenthesisedQuotes(p)) >= 0)
                kind = TokenKind::parenthesisedQuotes;
            else if ((end = scanner.verReference(p)) >= 0)
                kind = TokenKind::verReference;
            else if ((end = scanner.bareNumbers(p)) >= 0)
                kind = TokenKind::bareNumbers;
        } else {
            end = scanner.quote(p);
        }
        if (end >= 0) {
            tokens.append(Token{kind, p, end});
            p = end;
        } else {
            ++p;
        }
    }
    return tokens;
}

// Parses ASCII digits into a non-negative 64-bit integer; anything else, or
// a number too large, does not parse.
std::optional<qint64> parseOrden(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Tests before multiplying, so value never overflows. With value 922337203685477580, a 7
        // still fits and gives the largest qint64, while an 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// Drops surrounding parentheses and a leading "ver" plus white space.
QStringView numbersPart(QStringView token)
{
    QStringView text = trimmedView(token);
    if (text.startsWith(u'(') && text.endsWith(u')') && text.size() >= 2)
        text = trimmedView(text.sliced(1, text.size() - 2));
    if (text.size() > 3 && text.first(3).compare(u"ver", Qt::CaseInsensitive) == 0
        && isSpace(text[3])) {
        qsizetype i = 3;
        while (i < text.size() && isSpace(text[i]))
            ++i;
        text = text.sliced(i);
    }
    return text;
}

// Splits one comma-separated part at a dash with optional white space around it.
QList<QStringView> dashPieces(QStringView part)
{
    QList<QStringView> pieces;
    qsizetype pieceStart = 0;
    qsizetype i = 0;
    while (i < part.size()) {
        if (isDash(part[i])) {
            // Stopping at pieceStart keeps the length from going negative when two dashes follow
            // each other; the piece between them is then empty.
            qsizetype before = i;
            while (before > pieceStart && isSpace(part[before - 1]))
                --before;
            pieces.append(part.sliced(pieceStart, before - pieceStart));
            qsizetype after = i + 1;
            while (after < part.size() && isSpace(part[after]))
                ++after;
            pieceStart = after;
            i = after;
        } else {
            ++i;
        }
    }
    // The last piece is added even when empty, so the list holds at least one piece and "5-" gives
    // "5" and "".
    pieces.append(part.sliced(pieceStart));
    return pieces;
}

bool referenciaVisible(const QList<qint64> &ordenes, std::optional<qint64> maxOrden)
{
    // The empty case must be refused here, because all_of is true for an empty list. One order
    // outside 0 to maxOrden hides the whole reference: with a last order of 40, "(3, 2024)" stays
    // plain text.
    if (ordenes.isEmpty() || !maxOrden)
        return false;
    return std::all_of(ordenes.begin(), ordenes.end(),
                       [&](qint64 orden) { return orden >= 0 && orden <= *maxOrden; });
}

bool startsWithVer(QStringView token)
{
    return token.size() >= 4 && token.first(4).compare(u"(ver", Qt::CaseInsensitive) == 0;
}

// Appends spans so that no two plain pieces are ever adjacent.
class SpanAppender
{
public:
    // Rejected tokens arrive here as well as the text around them, so "a (99) b" comes out as one
    // plain span instead of three when 99 is not a valid turn.
    void plain(QStringView texto)
    {
        if (texto.isEmpty())
            return;
        if (!_spans.isEmpty()) {
            if (auto *previous = std::get_if<NotePlain>(&_spans.last())) {
                previous->texto.append(texto);
                return;
            }
        }
        _spans.append(NotePlain{texto.toString()});
    }
    void span(NoteSpan s) { _spans.append(std::move(s)); }
    QList<NoteSpan> take() { return std::move(_spans); }

private:
    QList<NoteSpan> _spans;
};

} // namespace

QList<detail::CitaToken> detail::citaTokens(QStringView text)
{
    return tokensOf(text);
}

// Orders keep the sequence in which they are written and may repeat. A part that does not parse is
// skipped without affecting the others.
QList<qint64> ordenesOf(const QString &token)
{
    QList<qint64> ordenes;
    const QStringView numbers = numbersPart(token);
    for (QStringView rawPart : numbers.tokenize(u',')) {
        const QList<QStringView> pieces = dashPieces(trimmedView(rawPart));
        if (pieces.size() == 2) {
            const auto first = parseOrden(pieces[0]);
            const auto second = parseOrden(pieces[1]);
            if (!first || !second)
                continue;
            const qint64 lo = std::min(*first, *second);
            const qint64 hi = std::max(*first, *second);
            // A short range is filled in from low to high, so "7-5" gives 5, 6, 7. The widest one
            // filled, such as "1-41", gives 41 orders; "1-42" gives just 1 and 42. Both ends are
            // non-negative, so the subtraction cannot overflow.
            if (hi - lo <= 40) {
                for (qint64 orden = lo; orden <= hi; ++orden)
                    ordenes.append(orden);
            } else {
                ordenes.append(*first);
                ordenes.append(*second);
            }
        } else if (const auto single = parseOrden(pieces.value(0))) {
            ordenes.append(*single);
        }
    }
    return ordenes;
}

QString etiqueta(const QString &token)
{
    const QStringView numbers = numbersPart(token);
    QString label;
    label.reserve(numbers.size());
    bool inSpaceRun = false;
    for (QChar c : numbers) {
        // A run of commas and spaces collapses into one space, while dashes and the spaces beside
        // them remain: "3, 5 – 7" becomes "3 5 – 7".
        if (c == u',' || isSpace(c)) {
            if (!inSpaceRun)
                label.append(u' ');
            inSpaceRun = true;
        } else {
            label.append(c);
            inSpaceRun = false;
        }
    }
    return QStringLiteral("[ ver ") + label + QStringLiteral(" ]");
}

QString citaDeOrden(qint64 orden)
{
    return QStringLiteral("(ver ") + QString::number(orden) + u')';
}

// cursor marks the end of the text already emitted; the gap before each token goes out as plain
// text first, so spans follow text order.
QList<NoteSpan> parseNoteText(const QString &text, std::optional<qint64> maxOrden)
{
    if (text.isEmpty())
        return {};
    const QStringView view(text);
    const QList<Token> tokens = tokensOf(view);
    SpanAppender out;
    qsizetype cursor = 0;

    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token &token = tokens[i];
        if (cursor < token.start)
            out.plain(view.sliced(cursor, token.start - cursor));
        const QStringView tokenText = view.sliced(token.start, token.end - token.start);

        switch (token.kind) {
        case TokenKind::parenthesisedQuotes: {
            QList<NoteQuote> quotes;
            bool allVisible = true;
            // The pairs are listed from the token's own text.
            const Scanner tokenScanner(tokenText);
            qsizetype p = 0;
            // A token stores only its bounds and kind, so its pairs are scanned again. Stepping by
            // one unit passes over the parentheses, spaces and semicolons between them.
            while (p < tokenText.size()) {
                const auto pair = tokenScanner.pair(p);
                if (!pair) {
                    ++p;
                    continue;
                }
                const QList<qint64> ordenes = ordenesOf(
                    tokenText.sliced(pair->numsStart, pair->numsEnd - pair->numsStart).toString());
                if (!referenciaVisible(ordenes, maxOrden))
                    allVisible = false;
                quotes.append(NoteQuote{
                    tokenText.sliced(pair->quoteStart, pair->quoteEnd - pair->quoteStart).toString(),
                    ordenes});
                p = pair->numsEnd;
            }
            // The group is shown as quotes or left plain as a whole: one pair with an invalid
            // order keeps everything plain. When shown, the parentheses and semicolons are
            // dropped. Without maxOrden no pair qualifies.
            if (allVisible && !quotes.isEmpty()) {
                for (NoteQuote &quote : quotes)
                    out.span(std::move(quote));
            } else {
                out.plain(tokenText);
            }
            cursor = token.end;
            break;
        }
        case TokenKind::verReference:
        case TokenKind::bareNumbers: {
            const QString tokenString = tokenText.toString();
            const QList<qint64> ordenes = ordenesOf(tokenString);
            // A "(ver …)" token needs just one parsed order and is not checked against maxOrden;
            // bare numbers must all fall within the transcript, since they could be any
            // parenthesised figure.
            const bool qualifies = startsWithVer(tokenText) ? !ordenes.isEmpty()
                                                            : referenciaVisible(ordenes, maxOrden);
            if (qualifies)
                out.span(NoteRef{etiqueta(tokenString), ordenes});
            else
                out.plain(tokenText);
            cursor = token.end;
            break;
        }
        case TokenKind::quote: {
            // A quote can absorb the reference after it. “hola”. (ver 12) becomes one NoteQuote
            // with order 12, and neither the full stop nor the reference text is emitted.
            bool takesNext = false;
            QList<qint64> nextOrdenes;
            if (i + 1 < tokens.size()) {
                const Token &next = tokens[i + 1];
                const QStringView nextText = view.sliced(next.start, next.end - next.start);
                const QStringView between =
                    trimmedView(view.sliced(token.end, next.start - token.end));
                const bool joinable = between.isEmpty() || between == u"." || between == u","
                                      || between == u";";
                // The parenthesis test rules out a second plain quote, and the kind test rules out
                // a group, which carries quotes of its own.
                if (nextText.startsWith(u'(') && joinable
                    && next.kind != TokenKind::parenthesisedQuotes) {
                    nextOrdenes = ordenesOf(nextText.toString());
                    takesNext = !nextOrdenes.isEmpty()
                                && (startsWithVer(nextText)
                                    || referenciaVisible(nextOrdenes, maxOrden));
                }
            }
            if (takesNext) {
                out.span(NoteQuote{tokenText.toString(), nextOrdenes});
                cursor = tokens[i + 1].end;
                // Together with the loop's own increment this skips the absorbed token, which
                // would otherwise be emitted a second time.
                ++i;
            } else {
                // A following reference that was refused is not lost: the next iteration handles
                // it as a token of its own.
                out.span(NoteQuote{tokenText.toString(), {}});
                cursor = token.end;
            }
            break;
        }
        }
    }
    if (cursor < view.size())
        out.plain(view.sliced(cursor));
    return out.take();
}

// Does not use tokensOf, so a "(ver …)" inside a quotation is found here, while parseNoteText
// treats it as part of the quote.
QList<CitaEnTexto> citasEn(const QString &text)
{
    QList<CitaEnTexto> citas;
    if (text.isEmpty())
        return citas;
    const QStringView view(text);
    const Scanner scanner(view);
    qsizetype p = 0;
    while (p < view.size()) {
        const qsizetype end = view[p] == u'(' ? scanner.verReference(p) : -1;
        if (end < 0) {
            ++p;
            continue;
        }
        const QList<qint64> ordenes = ordenesOf(view.sliced(p, end - p).toString());
        if (!ordenes.isEmpty()) {
            QStringList numbers;
            for (qint64 orden : ordenes)
                numbers.append(QString::number(orden));
            // fin is exclusive. "(ver 3, 5-7)" at the start of the text gives 0, 12 and the value
            // "cita:3,5,6,7".
            citas.append(CitaEnTexto{int(p), int(end), ordenes,
                                     QStringLiteral("cita:") + numbers.join(u',')});
        }
        p = end;
    }
    return citas;
}

// "#" is tested first and wins even after "(ver". Otherwise a single inserted unit of any kind
// counts, provided antesDelCursor ends in "(ver"; a longer paste never triggers.
DisparadorCita disparadorCita(const QString &insertado, const QString &antesDelCursor)
{
    if (insertado == u"#")
        return DisparadorCita::numeral;
    if (insertado.size() != 1)
        return DisparadorCita::ninguno;
    if (antesDelCursor.size() >= 4
        && QStringView(antesDelCursor).last(4).compare(u"(ver", Qt::CaseInsensitive) == 0)
        return DisparadorCita::ver;
    return DisparadorCita::ninguno;
}

// With orders 1 to 50 at positions 0 to 49 and 12, 13 and 30 cited, the runs are 11–12 and 29.
// Their windows, 1–22 and 19–39, overlap and give positions 1 to 39 once each.
std::vector<std::size_t> excerptPosiciones(const QList<qint64> &ordenesDeTurnos,
                                           const QList<qint64> &citados)
{
    if (ordenesDeTurnos.isEmpty() || citados.isEmpty())
        return {};
    // When two turns share an order the later one wins.
    std::map<qint64, std::size_t> posicionDe;
    for (qsizetype i = 0; i < ordenesDeTurnos.size(); ++i)
        posicionDe[ordenesDeTurnos[i]] = std::size_t(i);

    // The set removes repeated citations and sorts them; orders absent from the transcript are
    // ignored.
    std::set<qint64> existentes;
    for (qint64 orden : citados) {
        if (posicionDe.contains(orden))
            existentes.insert(orden);
    }
    if (existentes.empty())
        return {};

    // Both ends are inclusive positions, not orders.
    struct Run {
        std::size_t first, last;
    };
    std::vector<Run> runs;
    for (qint64 orden : existentes) {
        const std::size_t position = posicionDe[orden];
        if (!runs.empty() && position <= runs.back().last + 1)
            runs.back().last = position;
        else
            runs.push_back({position, position});
    }

    const std::size_t lastPosition = std::size_t(ordenesDeTurnos.size()) - 1;
    std::set<qint64> collected;
    for (const Run &run : runs) {
        // Positions are unsigned, so subtracting 10 from a smaller one would wrap around to a huge
        // value.
        const std::size_t from = run.first >= 10 ? run.first - 10 : 0;
        const std::size_t to = std::min(lastPosition, run.last + 10);
        for (std::size_t position = from; position <= to; ++position)
            collected.insert(ordenesDeTurnos[qsizetype(position)]);
    }

    // Windows were collected as orders, so the result is in ascending order and turns sharing an
    // order yield one position, the one kept in posicionDe.
    std::vector<std::size_t> positions;
    positions.reserve(collected.size());
    for (qint64 orden : collected)
        positions.push_back(posicionDe[orden]);
    return positions;
}

} // namespace ui
