/*
 * Converts notes between markdown and NoteDelta. Loading takes one of two paths, chosen by
 * _formato(): text without marks or blank lines becomes one paragraph per line, and the rest goes
 * through md4c, whose events DeltaReader turns into lines. Saving writes block prefixes line by
 * line, lets InlineWriter nest the inline markers, and then asks _formato() the same question to
 * decide whether blank lines between paragraphs are kept. The formatting test and the writer's
 * markers therefore belong together: a marker the test does not know would load back as typed
 * text.
 */
#include "text/note_markdown.h"

#include "text/markdown_escape.h"
#include "text/valid_text.h"

#include <md4c.h>

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace ui {

namespace {

// ---------------------------------------------------------------------------
// Formatting test

const QRegularExpression &formatoPattern()
{
    // The last alternative is an underscore italic exactly where the writer
    // puts one: not inside a word, no space just inside the marks. Without it
    // a section whose only formatting is italics would come back from the
    // server as literal underscores.
    static const QRegularExpression pattern(
        QStringLiteral(R"(\*\*)"
                       R"(|\*[^*\n]+\*)"
                       R"(|(?:^|\n)\s*(?:-|\*|[0-9]+\.)\s)"
                       R"(|!\[[^\]]*\]\()"
                       R"(|(?<![\p{L}\p{N}_])_[^_\s](?:[^_\n]*[^_\s])?_(?![\p{L}\p{N}_]))"
                       // The writer's other markers, so a section formatted only
                       // with them does not load back as literal marks: headings,
                       // block quotes, strikethrough, inline code, links, fences.
                       R"(|(?:^|\n)#{1,3} )"
                       R"(|(?:^|\n)> )"
                       R"(|~~[^~\n]+~~)"
                       R"(|`[^`\n]+`)"
                       R"(|\[[^\]\n]*\]\([^)\n]*\))"
                       R"(|(?:^|\n)```)"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The search is not anchored, so one mark anywhere makes the whole text count as formatted. A
    // false hit just sends plain text through md4c, which resolves escapes too. The Unicode option
    // widens \s beyond ASCII blanks.
    return pattern;
}

// ---------------------------------------------------------------------------
// Entities (md4c hands them over verbatim)

struct NamedEntity {
    // Without "&" and ";". Case matters: "Dagger" and "dagger" are different characters.
    const char *name;
    char32_t codePoint;
};

// Must stay sorted by byte value, upper case before lower case, because resolveEntity() searches
// it by halves; an entry out of order could make others impossible to find.
constexpr NamedEntity kEntities[] = {
    {"AElig", 0xC6}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Agrave", 0xC0}, {"Alpha", 0x391},
    {"Aring", 0xC5}, {"Atilde", 0xC3}, {"Auml", 0xC4}, {"Beta", 0x392}, {"Ccedil", 0xC7},
    {"Chi", 0x3A7}, {"Dagger", 0x2021}, {"Delta", 0x394}, {"ETH", 0xD0}, {"Eacute", 0xC9},
    {"Ecirc", 0xCA}, {"Egrave", 0xC8}, {"Epsilon", 0x395}, {"Eta", 0x397}, {"Euml", 0xCB},
    {"Gamma", 0x393}, {"Iacute", 0xCD}, {"Icirc", 0xCE}, {"Igrave", 0xCC}, {"Iota", 0x399},
    {"Iuml", 0xCF}, {"Kappa", 0x39A}, {"Lambda", 0x39B}, {"Mu", 0x39C}, {"Ntilde", 0xD1},
    {"Nu", 0x39D}, {"OElig", 0x152}, {"Oacute", 0xD3}, {"Ocirc", 0xD4}, {"Ograve", 0xD2},
    {"Omega", 0x3A9}, {"Omicron", 0x39F}, {"Oslash", 0xD8}, {"Otilde", 0xD5}, {"Ouml", 0xD6},
    {"Phi", 0x3A6}, {"Pi", 0x3A0}, {"Prime", 0x2033}, {"Psi", 0x3A8}, {"Rho", 0x3A1},
    {"Scaron", 0x160}, {"Sigma", 0x3A3}, {"THORN", 0xDE}, {"Tau", 0x3A4}, {"Theta", 0x398},
    {"Uacute", 0xDA}, {"Ucirc", 0xDB}, {"Ugrave", 0xD9}, {"Upsilon", 0x3A5}, {"Uuml", 0xDC},
    {"Xi", 0x39E}, {"Yacute", 0xDD}, {"Yuml", 0x178}, {"Zeta", 0x396}, {"aacute", 0xE1},
    {"acirc", 0xE2}, {"acute", 0xB4}, {"aelig", 0xE6}, {"agrave", 0xE0}, {"alefsym", 0x2135},
    {"alpha", 0x3B1}, {"amp", 0x26}, {"and", 0x2227}, {"ang", 0x2220}, {"apos", 0x27},
    {"aring", 0xE5}, {"asymp", 0x2248}, {"atilde", 0xE3}, {"auml", 0xE4}, {"bdquo", 0x201E},
    {"beta", 0x3B2}, {"brvbar", 0xA6}, {"bull", 0x2022}, {"cap", 0x2229}, {"ccedil", 0xE7},
    {"cedil", 0xB8}, {"cent", 0xA2}, {"chi", 0x3C7}, {"circ", 0x2C6}, {"clubs", 0x2663},
    {"cong", 0x2245}, {"copy", 0xA9}, {"crarr", 0x21B5}, {"cup", 0x222A}, {"curren", 0xA4},
    {"dArr", 0x21D3}, {"dagger", 0x2020}, {"darr", 0x2193}, {"deg", 0xB0}, {"delta", 0x3B4},
    {"diams", 0x2666}, {"divide", 0xF7}, {"eacute", 0xE9}, {"ecirc", 0xEA}, {"egrave", 0xE8},
    {"empty", 0x2205}, {"emsp", 0x2003}, {"ensp", 0x2002}, {"epsilon", 0x3B5}, {"equiv", 0x2261},
    {"eta", 0x3B7}, {"eth", 0xF0}, {"euml", 0xEB}, {"euro", 0x20AC}, {"exist", 0x2203},
    {"fnof", 0x192}, {"forall", 0x2200}, {"frac12", 0xBD}, {"frac14", 0xBC}, {"frac34", 0xBE},
    {"frasl", 0x2044}, {"gamma", 0x3B3}, {"ge", 0x2265}, {"gt", 0x3E}, {"hArr", 0x21D4},
    {"harr", 0x2194}, {"hearts", 0x2665}, {"hellip", 0x2026}, {"iacute", 0xED}, {"icirc", 0xEE},
    {"iexcl", 0xA1}, {"igrave", 0xEC}, {"image", 0x2111}, {"infin", 0x221E}, {"int", 0x222B},
    {"iota", 0x3B9}, {"iquest", 0xBF}, {"isin", 0x2208}, {"iuml", 0xEF}, {"kappa", 0x3BA},
    {"lArr", 0x21D0}, {"lambda", 0x3BB}, {"lang", 0x2329}, {"laquo", 0xAB}, {"larr", 0x2190},
    {"lceil", 0x2308}, {"ldquo", 0x201C}, {"le", 0x2264}, {"lfloor", 0x230A}, {"lowast", 0x2217},
    {"loz", 0x25CA}, {"lrm", 0x200E}, {"lsaquo", 0x2039}, {"lsquo", 0x2018}, {"lt", 0x3C},
    {"macr", 0xAF}, {"mdash", 0x2014}, {"micro", 0xB5}, {"middot", 0xB7}, {"minus", 0x2212},
    {"mu", 0x3BC}, {"nabla", 0x2207}, {"nbsp", 0xA0}, {"ndash", 0x2013}, {"ne", 0x2260},
    {"ni", 0x220B}, {"not", 0xAC}, {"notin", 0x2209}, {"nsub", 0x2284}, {"ntilde", 0xF1},
    {"nu", 0x3BD}, {"oacute", 0xF3}, {"ocirc", 0xF4}, {"oelig", 0x153}, {"ograve", 0xF2},
    {"oline", 0x203E}, {"omega", 0x3C9}, {"omicron", 0x3BF}, {"oplus", 0x2295}, {"or", 0x2228},
    {"ordf", 0xAA}, {"ordm", 0xBA}, {"oslash", 0xF8}, {"otilde", 0xF5}, {"otimes", 0x2297},
    {"ouml", 0xF6}, {"para", 0xB6}, {"part", 0x2202}, {"permil", 0x2030}, {"perp", 0x22A5},
    {"phi", 0x3C6}, {"pi", 0x3C0}, {"piv", 0x3D6}, {"plusmn", 0xB1}, {"pound", 0xA3},
    {"prime", 0x2032}, {"prod", 0x220F}, {"prop", 0x221D}, {"psi", 0x3C8}, {"quot", 0x22},
    {"rArr", 0x21D2}, {"radic", 0x221A}, {"rang", 0x232A}, {"raquo", 0xBB}, {"rarr", 0x2192},
    {"rceil", 0x2309}, {"rdquo", 0x201D}, {"real", 0x211C}, {"reg", 0xAE}, {"rfloor", 0x230B},
    {"rho", 0x3C1}, {"rlm", 0x200F}, {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sbquo", 0x201A},
    {"scaron", 0x161}, {"sdot", 0x22C5}, {"sect", 0xA7}, {"shy", 0xAD}, {"sigma", 0x3C3},
    {"sigmaf", 0x3C2}, {"sim", 0x223C}, {"spades", 0x2660}, {"sub", 0x2282}, {"sube", 0x2286},
    {"sum", 0x2211}, {"sup", 0x2283}, {"sup1", 0xB9}, {"sup2", 0xB2}, {"sup3", 0xB3},
    {"supe", 0x2287}, {"szlig", 0xDF}, {"tau", 0x3C4}, {"there4", 0x2234}, {"theta", 0x3B8},
    {"thetasym", 0x3D1}, {"thinsp", 0x2009}, {"thorn", 0xFE}, {"tilde", 0x2DC}, {"times", 0xD7},
    {"trade", 0x2122}, {"uArr", 0x21D1}, {"uacute", 0xFA}, {"uarr", 0x2191}, {"ucirc", 0xFB},
    {"ugrave", 0xF9}, {"uml", 0xA8}, {"upsih", 0x3D2}, {"upsilon", 0x3C5}, {"uuml", 0xFC},
    {"weierp", 0x2118}, {"xi", 0x3BE}, {"yacute", 0xFD}, {"yen", 0xA5}, {"yuml", 0xFF},
    {"zeta", 0x3B6}, {"zwj", 0x200D}, {"zwnj", 0x200C},
};

// Takes the whole reference with its "&" and ";". Whatever it does not recognise comes back as
// written, so a typed "&foo;" is not lost.
QString resolveEntity(QByteArrayView entity)
{
    const QString literal = QString::fromUtf8(entity);
    if (entity.size() < 3 || entity.front() != '&' || entity.back() != ';')
        return literal;
    const QByteArrayView body = entity.sliced(1, entity.size() - 2);
    char32_t codePoint = 0;
    if (body.startsWith('#')) {
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        // "&#x41;" has the body "#x41"; two characters are skipped and "41" is read in base 16,
        // giving "A". "&#65;" skips one and is read in base 10.
        const QByteArrayView digits = body.sliced(hex ? 2 : 1);
        // Eight digits, even in hex, fit in 32 bits, so the narrowing to char32_t below cannot
        // drop bits.
        if (digits.isEmpty() || digits.size() > 8)
            return literal;
        bool ok = false;
        const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
        if (!ok)
            return literal;
        codePoint = char32_t(value);
        // As browsers do: nothing invalid reaches the document.
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            codePoint = 0xFFFD;
    } else {
        // strcmp needs a terminated string, and the view points into the middle of a longer text.
        const std::string name(body.data(), size_t(body.size()));
        const auto *end = std::end(kEntities);
        const auto *found = std::lower_bound(std::begin(kEntities), end, name,
                                             [](const NamedEntity &e, const std::string &n) {
                                                 return std::strcmp(e.name, n.c_str()) < 0;
                                             });
        // lower_bound gives the place where the name would stand, which may hold another name, so
        // equality is checked as well.
        if (found == end || name != found->name)
            return literal;
        codePoint = found->codePoint;
    }
    // A code point above U+FFFF becomes two QChars, so the result can be longer than one.
    return QString::fromUcs4(&codePoint, 1);
}

// Rebuilds a URL or a code language from the pieces md4c cut it into. "a&amp;b" has the offsets 0,
// 1, 6, 7 and comes out as "a&b".
QString attributeText(const MD_ATTRIBUTE &attribute)
{
    QString text;
    if (!attribute.text || attribute.size == 0)
        return text;
    // The offsets end with one equal to the size, which stops the loop and also makes reading
    // entry i + 1 valid for the last piece.
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET from = attribute.substr_offsets[i];
        const MD_OFFSET to = attribute.substr_offsets[i + 1];
        const QByteArrayView piece(attribute.text + from, qsizetype(to - from));
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY:
            text += resolveEntity(piece);
            break;
        case MD_TEXT_NULLCHAR:
            text += QChar(0xFFFD);
            break;
        default:
            text += QString::fromUtf8(piece);
            break;
        }
    }
    return text;
}

// ---------------------------------------------------------------------------
// Reading: md4c events to document lines

class DeltaReader
{
public:
    // Good for one call: the lines are moved out at the end. The result may be empty; the
    // NoteDelta built from it adds the missing line.
    QList<NoteLine> read(const QByteArray &utf8)
    {
        // The braces zero the callbacks that are not set here.
        MD_PARSER parser{};
        parser.abi_version = 0;
        // The GitHub dialect adds tables, strikethrough and task lists. Without raw HTML, a typed
        // "<b>" arrives as text instead of as a tag.
        parser.flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;
        // md4c is a C library, so the callbacks are lambdas without captures and the reader
        // travels as the user pointer. Returning 0 tells md4c to go on; another value would stop
        // the parse.
        parser.enter_block = [](MD_BLOCKTYPE type, void *detail, void *self) {
            static_cast<DeltaReader *>(self)->enterBlock(type, detail);
            return 0;
        };
        parser.leave_block = [](MD_BLOCKTYPE type, void *, void *self) {
            static_cast<DeltaReader *>(self)->leaveBlock(type);
            return 0;
        };
        parser.enter_span = [](MD_SPANTYPE type, void *detail, void *self) {
            static_cast<DeltaReader *>(self)->enterSpan(type, detail);
            return 0;
        };
        parser.leave_span = [](MD_SPANTYPE type, void *, void *self) {
            static_cast<DeltaReader *>(self)->leaveSpan(type);
            return 0;
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *self) {
            static_cast<DeltaReader *>(self)->text(type, QByteArrayView(text, qsizetype(size)));
            return 0;
        };
        md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, this);
        closeLine();
        return std::move(_lines);
    }

private:
    // One open quote, list or list item. They are stacked in step with md4c's enter and leave
    // events, the innermost last.
    struct Container {
        enum class Kind { quote, list, item } kind;
        bool ordered = false;      // lists
        NoteBlockKind itemKind{};  // items
    };

    // A line has one block format while markdown nests blocks, so one has to win: code first, then
    // a header, then the innermost item or quote. "> - x" therefore becomes a bullet, and the
    // quote around it is dropped.
    NoteBlockFormat currentBlock() const
    {
        if (_inCodeBlock)
            return NoteBlockFormat::code(_codeLanguage);
        // Headers of level 4 to 6 do not exist in the model and fall through to the format of what
        // encloses them.
        if (_headerLevel >= 1 && _headerLevel <= 3)
            return NoteBlockFormat::header(_headerLevel);
        for (auto it = _containers.rbegin(); it != _containers.rend(); ++it) {
            // The depth counts open lists, so an item of the outermost list has indent 0. List
            // entries themselves are passed over, since the item inside them carries the kind.
            if (it->kind == Container::Kind::item)
                return NoteBlockFormat::list(it->itemKind, std::max(0, _listDepth - 1));
            if (it->kind == Container::Kind::quote)
                return NoteBlockFormat::quote();
        }
        return NoteBlockFormat::paragraph();
    }

    // The format is fixed at this moment, so block state has to be set before the call. A line
    // still open would be overwritten; callers close it first or check _lineOpen.
    void openLine()
    {
        _line = NoteLine{{}, currentBlock()};
        _lineOpen = true;
    }

    // Does nothing when no line is open, so blocks can call it on entering and leaving without
    // adding blank lines.
    void closeLine()
    {
        if (!_lineOpen)
            return;
        _lines.append(std::move(_line));
        _line = NoteLine{};
        _lineOpen = false;
    }

    // Adds text with the attributes of the spans open right now. md4c splits text at entities and
    // escapes; pieces with equal attributes are joined, so "a&amp;b" stays one run.
    void appendText(const QString &text)
    {
        if (text.isEmpty())
            return;
        if (!_lineOpen)
            openLine();
        NoteInline attrs;
        // Counters rather than flags: with emphasis inside emphasis, leaving the inner one must
        // not end the outer one.
        attrs.bold = _bold > 0;
        attrs.italic = _italic > 0;
        attrs.strike = _strike > 0;
        attrs.code = _codeSpan > 0;
        if (!_links.empty())
            attrs.link = _links.back();
        if (!_line.leaves.isEmpty()) {
            if (auto *last = std::get_if<NoteRun>(&_line.leaves.last()); last && last->attrs == attrs) {
                last->text += text;
                return;
            }
        }
        _line.leaves.append(NoteRun{text, attrs});
    }

    void enterBlock(MD_BLOCKTYPE type, void *detail)
    {
        switch (type) {
        case MD_BLOCK_QUOTE:
            closeLine();
            _containers.push_back({Container::Kind::quote});
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            closeLine();
            _containers.push_back({Container::Kind::list, type == MD_BLOCK_OL});
            ++_listDepth;
            break;
        case MD_BLOCK_LI: {
            closeLine();
            const auto *li = static_cast<const MD_BLOCK_LI_DETAIL *>(detail);
            // An item's direct parent is its list, so the top of the stack tells whether it is
            // numbered. This has to be read before the item itself is pushed.
            const bool ordered = !_containers.empty() && _containers.back().ordered;
            NoteBlockKind kind = ordered ? NoteBlockKind::ordered : NoteBlockKind::bullet;
            // A task mark takes precedence over numbering, as the model has no numbered check
            // item.
            if (li && li->is_task)
                kind = li->task_mark == ' ' ? NoteBlockKind::unchecked : NoteBlockKind::checked;
            _containers.push_back({Container::Kind::item, false, kind});
            // Opened at once, so an item without text still gives a line.
            openLine();
            break;
        }
        case MD_BLOCK_P:
            // The first paragraph of a list item continues the item's line.
            if (!(_lineOpen && _line.leaves.isEmpty()))
                openAfterClosing();
            break;
        case MD_BLOCK_H:
            closeLine();
            // Set before openLine(), which reads it through currentBlock().
            _headerLevel = int(static_cast<const MD_BLOCK_H_DETAIL *>(detail)->level);
            openLine();
            break;
        case MD_BLOCK_CODE: {
            closeLine();
            const auto *code = static_cast<const MD_BLOCK_CODE_DETAIL *>(detail);
            // From here on text() gathers the code instead of adding it to a line; leaveBlock()
            // cuts it into lines.
            _inCodeBlock = true;
            _codeLanguage = code ? attributeText(code->lang) : QString();
            _codeText.clear();
            break;
        }
        case MD_BLOCK_HR:
            closeLine();
            // Added directly as a finished line and always as a paragraph, even inside a list or
            // quote.
            _lines.append(NoteLine{{NoteEmbed::divider()}, NoteBlockFormat::paragraph()});
            break;
        case MD_BLOCK_TABLE:
            closeLine();
            break;
        case MD_BLOCK_TR:
            openAfterClosing();
            _cellsInRow = 0;
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            // Tables have no place in the editor: each row becomes a line with
            // its cells separated by " | ".
            if (_cellsInRow++ > 0)
                appendText(QStringLiteral(" | "));
            break;
        default:
            break;
        }
    }

    void openAfterClosing()
    {
        closeLine();
        openLine();
    }

    void leaveBlock(MD_BLOCKTYPE type)
    {
        switch (type) {
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_LI:
            closeLine();
            _containers.pop_back();
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            closeLine();
            _containers.pop_back();
            --_listDepth;
            break;
        case MD_BLOCK_P:
        case MD_BLOCK_TR:
            closeLine();
            break;
        case MD_BLOCK_H:
            closeLine();
            _headerLevel = 0;
            break;
        case MD_BLOCK_CODE: {
            // The text ends in a newline that starts no line: "a\nb\n" splits into "a", "b" and
            // "", and the last is dropped. An empty block splits into a single "" and is kept as
            // one empty code line.
            QStringList codeLines = _codeText.split(u'\n');
            if (codeLines.size() > 1 && codeLines.last().isEmpty())
                codeLines.removeLast();
            for (const QString &codeLine : codeLines) {
                openLine();
                appendText(codeLine);
                closeLine();
            }
            // Reset after the loop, because openLine() needs the flag and the language to give the
            // lines the code format.
            _inCodeBlock = false;
            _codeLanguage.clear();
            _codeText.clear();
            break;
        }
        default:
            break;
        }
    }

    void enterSpan(MD_SPANTYPE type, void *detail)
    {
        // Inside an image's alternative text spans are ignored, in leaveSpan() too, so the
        // counters stay balanced. Nested images are counted so that only the outermost one ends
        // this state.
        if (_imageDepth > 0) {
            if (type == MD_SPAN_IMG)
                ++_imageDepth;
            return;
        }
        switch (type) {
        case MD_SPAN_EM:
            ++_italic;
            break;
        case MD_SPAN_STRONG:
            ++_bold;
            break;
        case MD_SPAN_DEL:
            ++_strike;
            break;
        case MD_SPAN_CODE:
            ++_codeSpan;
            break;
        case MD_SPAN_A:
            _links.push_back(attributeText(static_cast<const MD_SPAN_A_DETAIL *>(detail)->href));
            break;
        case MD_SPAN_IMG: {
            // The image joins the line being read as one more leaf, between the text before and
            // after it.
            if (!_lineOpen)
                openLine();
            const auto *img = static_cast<const MD_SPAN_IMG_DETAIL *>(detail);
            _line.leaves.append(NoteEmbed::image(img ? attributeText(img->src) : QString()));
            ++_imageDepth;
            break;
        }
        default:
            break;
        }
    }

    // Mirrors enterSpan() case by case: a span counted there has to be uncounted here, or its
    // format would spread over the rest of the note.
    void leaveSpan(MD_SPANTYPE type)
    {
        if (_imageDepth > 0) {
            if (type == MD_SPAN_IMG)
                --_imageDepth;
            return;
        }
        switch (type) {
        case MD_SPAN_EM:
            --_italic;
            break;
        case MD_SPAN_STRONG:
            --_bold;
            break;
        case MD_SPAN_DEL:
            --_strike;
            break;
        case MD_SPAN_CODE:
            --_codeSpan;
            break;
        case MD_SPAN_A:
            if (!_links.empty())
                _links.pop_back();
            break;
        default:
            break;
        }
    }

    void text(MD_TEXTTYPE type, QByteArrayView piece)
    {
        // An image's alternative text has no place in the document.
        if (_imageDepth > 0)
            return;
        switch (type) {
        case MD_TEXT_NORMAL:
        case MD_TEXT_HTML:
        case MD_TEXT_LATEXMATH:
            appendText(QString::fromUtf8(piece));
            break;
        case MD_TEXT_NULLCHAR:
            appendText(QString(QChar(0xFFFD)));
            break;
        case MD_TEXT_ENTITY:
            appendText(resolveEntity(piece));
            break;
        case MD_TEXT_BR:
        // Open spans are not touched by the new line, so bold text across a break stays bold on
        // both lines.
        case MD_TEXT_SOFTBR:
            // A line break inside a paragraph starts a new line with the same format.
            openAfterClosing();
            break;
        case MD_TEXT_CODE:
            // Block code may arrive in several pieces that need not be whole lines, so it is
            // collected first. In a code span a newline becomes a space, since a run must not hold
            // a line end.
            if (_inCodeBlock)
                _codeText += QString::fromUtf8(piece);
            else
                appendText(QString::fromUtf8(piece).replace(u'\n', u' '));
            break;
        }
    }

    QList<NoteLine> _lines;
    NoteLine _line;
    // Tells an open line that is still empty from no line at all, which _line alone cannot show.
    bool _lineOpen = false;
    std::vector<Container> _containers;
    int _listDepth = 0;
    int _headerLevel = 0;
    bool _inCodeBlock = false;
    QString _codeLanguage;
    QString _codeText;
    int _cellsInRow = 0;
    int _bold = 0;
    int _italic = 0;
    int _strike = 0;
    int _codeSpan = 0;
    int _imageDepth = 0;
    // Targets of the open links, innermost last; text takes the last one.
    std::vector<QString> _links;
};

// ---------------------------------------------------------------------------
// Writing: inline markers

enum Mark : quint8 { kBold = 1, kItalic = 2, kStrike = 4, kCode = 8 };

// One text run as the writer sees it: `cita` dropped, links by index.
struct WriteRun {
    QString text;
    // Mark values combined as bits.
    quint8 marks = 0;
    // Index into the link list of the line being written, or -1 for no link.
    int link = -1;
};

// The attributes that open and close markers; a link is one attribute per URL.
enum class Attr { link, bold, italic, strike, code };

// `link` matters just for Attr::link: two runs share a link only when they point to the same URL
// index.
bool runHas(const WriteRun &run, Attr attr, int link)
{
    switch (attr) {
    case Attr::link:
        return run.link >= 0 && run.link == link;
    case Attr::bold:
        return run.marks & kBold;
    case Attr::italic:
        return run.marks & kItalic;
    case Attr::strike:
        return run.marks & kStrike;
    case Attr::code:
        return run.marks & kCode;
    }
    return false;
}

// The attributes whose markers may not touch white space on their inner side; link and code have
// no such limit.
bool isEmphasis(Attr attr)
{
    return attr == Attr::bold || attr == Attr::italic || attr == Attr::strike;
}

QString openingMarker(Attr attr)
{
    switch (attr) {
    case Attr::link:
        return QStringLiteral("[");
    case Attr::bold:
        return QStringLiteral("**");
    case Attr::italic:
        return QStringLiteral("_");
    case Attr::strike:
        return QStringLiteral("~~");
    case Attr::code:
        return QStringLiteral("`");
    }
    return {};
}

// An entry of the writer's stack of open attributes, outermost first.
struct OpenAttr {
    Attr attr;
    int link = -1;
    // Where the text of an inline code span starts: its fence is chosen when
    // it closes, from the text it holds.
    qsizetype codeFrom = 0;
    // The marker an emphasis was opened with, and is closed with.
    QString marker;
    // Leaves out marker and codeFrom, so a fresh candidate matches the open entry whatever it was
    // opened with.
    bool operator==(const OpenAttr &other) const { return attr == other.attr && link == other.link; }
};

class InlineWriter
{
public:
    // `lineStart`: where the line's content starts in `out`; `blockStart`:
    // whether a line start there could open a block ("# ", "- ", "> " …).
    InlineWriter(QString &out, const std::vector<QString> &links, qsizetype lineStart, bool blockStart)
        : _out(out), _links(links), _lineStart(lineStart), _blockStart(blockStart)
    {
    }

    // Writes one stretch of runs between embeds; every marker it opens is
    // closed at its end.
    void write(std::vector<WriteRun> runs)
    {
        // Comes first because clearing marks on spaces changes where runs begin and end, and
        // everything below counts by run.
        runs = trimEmphasisAtSpaces(std::move(runs));
        const std::size_t n = runs.size();
        // How many characters each attribute keeps going from each run on:
        // the attribute of the longest stretch is opened outermost.
        std::vector<std::array<int, 5>> stretch(n + 1, std::array<int, 5>{});
        // Goes from the last run to the first, so the length of the next run's stretch is already
        // known. With "ab" bold and italic followed by " cd" bold, run 0 gets 5 for bold and 2 for
        // italic.
        for (std::size_t i = n; i-- > 0;) {
            // The index runs over the five values of Attr in their declared order; a new attribute
            // needs a larger array and a higher bound here and in the loop below.
            for (int a = 0; a < 5; ++a) {
                const Attr attr = Attr(a);
                const bool continues = i + 1 < n && runHas(runs[i + 1], attr, runs[i].link)
                                       && (attr != Attr::link || runs[i + 1].link == runs[i].link);
                if (runHas(runs[i], attr, runs[i].link))
                    stretch[i][a] = int(runs[i].text.size()) + (continues ? stretch[i + 1][a] : 0);
            }
        }

        for (std::size_t i = 0; i < n; ++i) {
            const WriteRun &run = runs[i];
            // Must come before the search for what to open: closing an outer marker also closes
            // inner ones that this run still has, and they are then found missing and opened
            // again.
            closeMissing(run);

            std::vector<OpenAttr> toOpen;
            for (int a = 0; a < 5; ++a) {
                const OpenAttr candidate{Attr(a), Attr(a) == Attr::link ? run.link : -1};
                if (runHas(run, candidate.attr, candidate.link)
                    && std::find(_stack.begin(), _stack.end(), candidate) == _stack.end())
                    toOpen.push_back(candidate);
            }
            // Inline code holds no markers: it is always the innermost one.
            if (!toOpen.empty() && !_stack.empty() && _stack.back().attr == Attr::code) {
                // Code "a" followed by bold code "b" closes the span after "a", opens bold and
                // starts a new span within it, giving "`a`**`b`**".
                closeDownTo(_stack.size() - 1);
                toOpen.push_back({Attr::code, -1});
            }
            // The longest stretch goes outermost because it closes last, which gives "**_ab_ cd**"
            // for the example above. Equal lengths keep the order of Attr, and code always sorts
            // last.
            std::stable_sort(toOpen.begin(), toOpen.end(), [&](const OpenAttr &x, const OpenAttr &y) {
                const bool xCode = x.attr == Attr::code;
                const bool yCode = y.attr == Attr::code;
                if (xCode != yCode)
                    return yCode;
                return stretch[i][int(x.attr)] > stretch[i][int(y.attr)];
            });

            QStringView text(run.text);
            // A marker reopened in the middle of an emphasis cannot sit before
            // a space; the space goes outside it.
            const bool opensEmphasis = std::any_of(toOpen.begin(), toOpen.end(),
                                                   [](const OpenAttr &o) { return isEmphasis(o.attr); });
            if (opensEmphasis) {
                qsizetype spaces = 0;
                while (spaces < text.size() && text[spaces].isSpace())
                    ++spaces;
                // Written before the new entries are on the stack, so these spaces are also
                // outside a link opened by the same run.
                writeTyped(text.first(spaces));
                text = text.sliced(spaces);
                // A run of spaces alone opens nothing; the next run still lacks the attributes on
                // the stack and opens them itself.
                if (text.isEmpty())
                    continue;
            }
            for (OpenAttr open : toOpen) {
                if (open.attr == Attr::code) {
                    // No mark is written yet. As code is innermost, everything from here to its
                    // closing is the literal text of the span.
                    open.codeFrom = _out.size();
                } else {
                    open.marker = markerFor(open.attr, runs, i);
                    _out += open.marker;
                }
                // Pushed in the order written, so the top of the stack is the marker that has to
                // close first.
                _stack.push_back(open);
            }
            // Inline code is literal; everything else is what was typed.
            if (run.marks & kCode)
                _out += text;
            else
                writeTyped(text);
        }
        // Leaves the stack empty, so no marker reaches across the embed or line end that follows.
        closeDownTo(0);
    }

private:
    // Italic is written with underscores, except around text that holds an
    // underscore itself: such a stretch would not count as formatting on
    // loading, and the marks would come back as typed underscores.
    static QString markerFor(Attr attr, const std::vector<WriteRun> &runs, std::size_t from)
    {
        if (attr == Attr::italic) {
            // Looks through the whole italic stretch, not just its first run, because one pair of
            // marks encloses it all: "a" and then a bold "b_c", both italic, open with a star. If
            // italic is reopened further on, the choice is made again from there.
            for (std::size_t j = from; j < runs.size() && (runs[j].marks & kItalic); ++j) {
                if (runs[j].text.contains(u'_'))
                    return QStringLiteral("*");
            }
        }
        return openingMarker(attr);
    }

    void writeTyped(QStringView text)
    {
        MarkdownTextPlace place;
        // True just while nothing of the line's content is written. After an opening marker the
        // text no longer stands at the line start, and `before` holds the last character of that
        // marker instead.
        place.atBlockStart = _blockStart && _out.size() == _lineStart;
        if (_out.size() > _lineStart)
            place.before = _out.back();
        place.inLinkText = std::any_of(_stack.begin(), _stack.end(),
                                       [](const OpenAttr &open) { return open.attr == Attr::link; });
        _out += escapeMarkdownText(text, place);
    }

    // Emphasis never starts or ends on white space in markdown: the spaces at
    // both ends of a bold, italic or struck stretch are written outside it.
    static std::vector<WriteRun> trimEmphasisAtSpaces(std::vector<WriteRun> runs)
    {
        // One character with its marks, so that a mark can be cleared from single spaces in the
        // middle of a run.
        struct Cell {
            QChar c;
            quint8 marks;
            int link;
        };
        std::vector<Cell> cells;
        for (const WriteRun &run : runs) {
            for (QChar c : run.text)
                cells.push_back({c, run.marks, run.link});
        }
        // Each mark is handled by itself, over stretches that may span several runs. A bold " ab "
        // becomes a plain space, bold "ab" and a plain space; spaces between words keep their
        // mark.
        for (quint8 mark : {kBold, kItalic, kStrike}) {
            std::size_t i = 0;
            while (i < cells.size()) {
                if (!(cells[i].marks & mark)) {
                    ++i;
                    continue;
                }
                std::size_t end = i;
                while (end < cells.size() && (cells[end].marks & mark))
                    ++end;
                std::size_t from = i;
                // In a stretch of nothing but spaces this reaches the end, so the mark vanishes
                // and no empty pair of markers is written.
                while (from < end && cells[from].c.isSpace())
                    cells[from++].marks &= quint8(~mark);
                std::size_t to = end;
                while (to > from && cells[to - 1].c.isSpace())
                    cells[--to].marks &= quint8(~mark);
                i = end;
            }
        }
        // Joins the characters back into runs, so neighbours that now have equal marks and link
        // become one.
        std::vector<WriteRun> merged;
        for (const Cell &cell : cells) {
            if (!merged.empty() && merged.back().marks == cell.marks && merged.back().link == cell.link)
                merged.back().text += cell.c;
            else
                merged.push_back({QString(cell.c), cell.marks, cell.link});
        }
        return merged;
    }

    // Markers must nest, so the search starts at the outermost entry and closes everything from
    // the first one the run lacks. With bold outside italic and a run that is only italic, both
    // close and write() opens italic again.
    void closeMissing(const WriteRun &run)
    {
        for (std::size_t k = 0; k < _stack.size(); ++k) {
            if (!runHas(run, _stack[k].attr, _stack[k].link)) {
                closeDownTo(k);
                return;
            }
        }
    }

    // Closes from the innermost outwards until `depth` entries are left.
    void closeDownTo(std::size_t depth)
    {
        while (_stack.size() > depth) {
            // A copy, because the entry is removed before its fields are used.
            const OpenAttr open = _stack.back();
            _stack.pop_back();
            if (open.attr == Attr::link) {
                _out += QStringLiteral("](") + markdownDestination(_links[std::size_t(open.link)]) + u')';
            } else if (open.attr == Attr::code) {
                // Takes the literal text back out of the output and writes it again inside a fence
                // that markdownCodeSpan() fits to it.
                const QString code = _out.mid(open.codeFrom);
                _out.truncate(open.codeFrom);
                _out += markdownCodeSpan(code);
            } else {
                _out += open.marker;
            }
        }
    }

    QString &_out;
    const std::vector<QString> &_links;
    const qsizetype _lineStart;
    const bool _blockStart;
    std::vector<OpenAttr> _stack;
};

// Writes the line without its block prefix, which the caller has already put in `out`. Embeds
// split the line into stretches, and each stretch gets its own InlineWriter.
void writeLineContent(QString &out, const NoteLine &line)
{
    std::vector<QString> links;
    std::vector<WriteRun> runs;
    const qsizetype lineStart = out.size();
    // A header's text is inline only; in the other blocks a line start can
    // open a block of its own.
    const bool blockStart = line.block.kind != NoteBlockKind::header;
    // Called before each embed and at the end, so text and embeds come out in their order in the
    // line.
    auto flush = [&] {
        if (!runs.empty())
            InlineWriter(out, links, lineStart, blockStart).write(std::move(runs));
        runs.clear();
    };
    const bool onlyEmbed = line.leaves.size() == 1 && std::holds_alternative<NoteEmbed>(line.leaves.first());
    for (const NoteLeaf &leaf : line.leaves) {
        if (const auto *run = std::get_if<NoteRun>(&leaf)) {
            // An empty run carries no text: its marks alone would be read
            // back as text or as a divider.
            if (run->text.isEmpty())
                continue;
            WriteRun w;
            w.text = run->text;
            if (run->attrs.bold)
                w.marks |= kBold;
            if (run->attrs.italic)
                w.marks |= kItalic;
            if (run->attrs.strike)
                w.marks |= kStrike;
            if (run->attrs.code)
                w.marks |= kCode;
            if (run->attrs.link) {
                auto found = std::find(links.begin(), links.end(), *run->attrs.link);
                // Taken before push_back, which may invalidate `found`. For a new URL the result
                // equals the current size, the very index the URL is about to get.
                w.link = int(found - links.begin());
                if (found == links.end())
                    links.push_back(*run->attrs.link);
            }
            // Runs that differ only in "cita" are one run for the writer.
            if (!runs.empty() && runs.back().marks == w.marks && runs.back().link == w.link)
                runs.back().text += w.text;
            else
                runs.push_back(std::move(w));
            continue;
        }
        flush();
        const auto &embed = std::get<NoteEmbed>(leaf);
        // The blank lines put the image in a paragraph of its own; surplus newlines are folded by
        // deltaToMarkdown() at the end. The spaced "- - -" below is seen as formatting by
        // _formato() through its list alternative, which "---" would not be.
        if (embed.kind == NoteEmbed::Kind::image)
            out += QStringLiteral("\n\n![](") + markdownDestination(embed.source) + QStringLiteral(")\n\n");
        else if (onlyEmbed)
            out += QStringLiteral("- - -");
        else
            out += QStringLiteral("\n\n- - -\n\n");
    }
    flush();
}

// Text for code blocks, where inline attributes and escapes mean nothing: the runs are joined as
// they are and embeds are left out.
QString plainContent(const NoteLine &line)
{
    QString text;
    for (const NoteLeaf &leaf : line.leaves) {
        if (const auto *run = std::get_if<NoteRun>(&leaf))
            text += run->text;
    }
    return text;
}

// "N. ": 1 plus the ordered items of the same indent above, counting back to
// the first line that is not a list item or is less indented.
int orderedNumber(const QList<NoteLine> &lines, qsizetype index)
{
    const int indent = lines[index].block.indent;
    int number = 1;
    // Deeper items and other kinds of the same indent are passed over without ending the count.
    // For numbered items with indents 0, 1, 0 the third gets 2, and the middle one gets 1 because
    // the line above it is less indented.
    for (qsizetype j = index - 1; j >= 0; --j) {
        const NoteBlockFormat &above = lines[j].block;
        if (!above.isList() || above.indent < indent)
            break;
        if (above.kind == NoteBlockKind::ordered && above.indent == indent)
            ++number;
    }
    return number;
}

// Code lines in a row with the same language form one fenced block. A null `a`, as for the first
// line of the note, is no match.
bool sameCodeBlock(const NoteLine *a, const NoteLine &b)
{
    return a && a->block.kind == NoteBlockKind::code && b.block.kind == NoteBlockKind::code
           && a->block.language == b.block.language;
}

// The fence of the code block starting at `first`: longer than any run of
// backticks a line of the block starts with, so no line typed in it ends it.
QString codeFenceFor(const QList<NoteLine> &lines, qsizetype first)
{
    qsizetype longest = 0;
    for (qsizetype j = first; j < lines.size() && sameCodeBlock(&lines[first], lines[j]); ++j) {
        const QString text = plainContent(lines[j]);
        qsizetype at = 0;
        // Markdown still takes backticks as a closing fence after up to three spaces; from four on
        // they are plain code.
        while (at < text.size() && at < 3 && text[at] == u' ')
            ++at;
        qsizetype run = 0;
        while (at + run < text.size() && text[at + run] == u'`')
            ++run;
        longest = std::max(longest, run);
    }
    // A line starting with four backticks gives a fence of five; with none at all it is the usual
    // three.
    return QString(std::max<qsizetype>(3, longest + 1), u'`');
}

// Folds longer stretches of newlines down to two when `keep` is 2, and down to a single one
// otherwise.
QString collapseNewlines(const QString &text, int keep)
{
    static const QRegularExpression threeOrMore(QStringLiteral("\n{3,}"));
    static const QRegularExpression twoOrMore(QStringLiteral("\n{2,}"));
    QString result = text;
    if (keep == 2)
        result.replace(threeOrMore, QStringLiteral("\n\n"));
    else
        result.replace(twoOrMore, QStringLiteral("\n"));
    return result;
}

} // namespace

bool _formato(const QString &text)
{
    // QRegularExpression finds no match in malformed UTF-16, which would pass for unformatted
    // text, hence the call before matching.
    return formatoPattern().match(withValidSurrogates(text)).hasMatch();
}

NoteDelta markdownToDelta(const QString &markdown)
{
    QString text = withValidSurrogates(markdown);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.isEmpty())
        return NoteDelta();

    // Without marks or blank lines each line is a paragraph as typed. md4c would strip the blanks
    // at a line's start, or read four of them as code.
    if (!_formato(text) && !text.contains(QStringLiteral("\n\n"))) {
        // With the text sure to end in a newline, the last part of the split is empty and the loop
        // leaves it out: "a\nb" and "a\nb\n" both give two lines.
        if (!text.endsWith(u'\n'))
            text += u'\n';
        QList<NoteLine> lines;
        const QStringList parts = text.split(u'\n');
        for (qsizetype i = 0; i + 1 < parts.size(); ++i)
            lines.append(NoteLine{{NoteRun{unescapeMarkdownText(parts[i]), {}}}, NoteBlockFormat::paragraph()});
        return NoteDelta(std::move(lines));
    }

    return NoteDelta(DeltaReader().read(text.toUtf8()));
}

QString deltaToMarkdown(const NoteDelta &delta)
{
    const QList<NoteLine> &lines = delta.lines();
    QString out;
    // Chosen on the first line of a code block and kept across rounds of the loop, so the closing
    // fence is the same as the opening one.
    QString codeFence;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const NoteLine &line = lines[i];
        const NoteBlockFormat &block = line.block;
        const NoteLine *previous = i > 0 ? &lines[i - 1] : nullptr;
        const NoteLine *next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;

        switch (block.kind) {
        case NoteBlockKind::paragraph:
            writeLineContent(out, line);
            out += QStringLiteral("\n\n");
            break;
        case NoteBlockKind::header: {
            out += QString(std::clamp(block.headerLevel, 1, 6), u'#') + u' ';
            writeLineContent(out, line);
            // Hashes at the end of a header's text would be read as its
            // closing sequence and dropped.
            qsizetype hashes = out.size();
            // The space after the header's own hashes stops the search, so they are not escaped
            // even when the text is all hashes. "C#" at level 1 becomes "# C\#".
            while (hashes > 0 && out[hashes - 1] == u'#')
                --hashes;
            if (hashes < out.size())
                out.insert(hashes, u'\\');
            out += u'\n';
            break;
        }
        case NoteBlockKind::bullet:
        case NoteBlockKind::ordered:
        case NoteBlockKind::checked:
        case NoteBlockKind::unchecked: {
            // Four columns reach the text of a parent written as "- " or with a number of up to
            // two digits, so the item nests under it.
            out += QString(4 * std::max(0, block.indent), u' ');
            if (block.kind == NoteBlockKind::bullet)
                out += QStringLiteral("- ");
            else if (block.kind == NoteBlockKind::checked)
                out += QStringLiteral("- [x] ");
            else if (block.kind == NoteBlockKind::unchecked)
                out += QStringLiteral("- [ ] ");
            else
                out += QString::number(orderedNumber(lines, i)) + QStringLiteral(". ");
            writeLineContent(out, line);
            out += u'\n';
            // Items follow each other on single newlines. After the last one a blank line is
            // needed, or a paragraph below would be read as a continuation of that item.
            if (!next || !next->block.isList())
                out += u'\n';
            break;
        }
        case NoteBlockKind::quote:
            // Quote lines in a row form one markdown paragraph, and the reader turns its line
            // breaks back into separate quote lines.
            out += QStringLiteral("> ");
            writeLineContent(out, line);
            out += u'\n';
            // A paragraph right after a quote would be read as part of it.
            if (!next || next->block.kind != NoteBlockKind::quote)
                out += u'\n';
            break;
        case NoteBlockKind::code:
            if (!sameCodeBlock(previous, line)) {
                codeFence = codeFenceFor(lines, i);
                out += codeFence + block.language + u'\n';
            }
            // Written raw, without escapes, since a backslash inside a fenced block would show.
            out += plainContent(line) + u'\n';
            if (!next || !sameCodeBlock(&line, *next))
                out += codeFence + QStringLiteral("\n\n");
            break;
        }
    }

    QString markdown = collapseNewlines(withValidSurrogates(out), 2).trimmed();
    // Blank lines stay when the result will load through md4c, which needs them to part
    // paragraphs. Otherwise paragraphs "a" and "b" are stored as "a\nb", and markdownToDelta()
    // makes one paragraph of each line again.
    if (_formato(markdown))
        return markdown;
    return collapseNewlines(markdown, 1);
}

// Plain text by patterns instead of a parse: images, star emphasis and list prefixes are taken
// out, then references are resolved.
QString markdownPlano(const QString &markdown)
{
    static const QRegularExpression image(QStringLiteral(R"(!\[[^\]]*\]\([^)]*\))"));
    static const QRegularExpression bold(QStringLiteral(R"(\*\*(.+?)\*\*)"));
    static const QRegularExpression italic(QStringLiteral(R"(\*(.+?)\*)"));
    static const QRegularExpression listPrefix(QStringLiteral(R"(^[ \t]*(?:-|\*|[0-9]+\.)[ \t]+)"),
                                               QRegularExpression::MultilineOption);
    // Escaped characters are text: hidden from the patterns while they run,
    // then shown as the characters they are.
    constexpr char16_t kHidden = 0xF000;
    const QString valid = withValidSurrogates(markdown);
    QString text;
    text.reserve(valid.size());
    for (qsizetype i = 0; i < valid.size(); ++i) {
        if (valid[i] == u'\\' && i + 1 < valid.size() && isMarkdownEscapable(valid[i + 1])) {
            // Moves the character into the private use area and skips its backslash: "*" (0x2A)
            // becomes 0xF02A, which none of the patterns match. A backslash at the very end has
            // nothing to escape and stays.
            text += QChar(char16_t(kHidden + valid[++i].unicode()));
            continue;
        }
        text += valid[i];
    }
    // A space instead of nothing, so the words on both sides of the image do not run together.
    text.replace(image, QStringLiteral(" "));
    // Bold has to go before italic: on "**x**" the italic pattern would match "**x*" and leave
    // "*x*" behind.
    text.replace(bold, QStringLiteral("\\1"));
    text.replace(italic, QStringLiteral("\\1"));
    text.replace(listPrefix, QString());
    // Runs while escaped characters are still hidden, so an escaped "&" followed by "amp;" is not
    // taken for a reference and shows as "&amp;".
    text = unescapeMarkdownText(text);
    for (QChar &c : text) {
        // The range of 0x80 covers the hidden characters, because only ASCII punctuation was moved
        // there.
        if (c.unicode() >= kHidden && c.unicode() < kHidden + 0x80)
            c = QChar(char16_t(c.unicode() - kHidden));
    }
    return text.trimmed();
}

// Gives callers outside this unit the same entity table the reader uses, so both resolve a
// reference alike.
QString markdownEntityText(QByteArrayView entity)
{
    return resolveEntity(entity);
}

std::optional<QString> imagenIdDe(const QString &source)
{
    static const QString prefix = QStringLiteral("nota-imagen:");
    // The prefix alone names no image and gives nullopt, as does any other source;
    // "nota-imagen:42" gives "42".
    if (source.startsWith(prefix) && source.size() > prefix.size())
        return source.mid(prefix.size());
    return std::nullopt;
}

} // namespace ui
