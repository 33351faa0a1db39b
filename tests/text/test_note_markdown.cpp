/*
 * Converts note documents to stored markdown and back, and checks what comes out at each step.
 * Fixed tables test each direction alone, then round trips write, read and write again, and the
 * second text must equal the first. Seeded generators add documents with nested formats and others
 * whose formats overlap freely. Marks typed by hand are placed in ten kinds of spot and must come
 * back as plain text, partly through md4c's HTML as well when that reader is built in. Smaller
 * tables cover the formatting test, the plain preview and the image ids.
 */
#include "text/note_markdown.h"
#include "text/markdown_escape.h"

#include "support/note_doc_builders.h"

#include <QRegularExpression>
#include <QTest>

#ifdef HALVORA_STANDARD_MARKDOWN_READER
#include <md4c-html.h>
#endif

#include <random>

using namespace ui;
using namespace notedoc;

// Lets test tables hold these types in their columns; the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(ui::NoteDelta)

namespace {

// Documents the note editor can hold: paragraphs, subtitles, bullet and
// numbered lists with nesting, quoted lines, photos and dividers, with bold
// and italic words and transcript quotes and references in the text.
class NoteDocGenerator
{
public:
    // Within one build a seed yields the same document each time, so a failing seed can be run
    // again by itself.
    explicit NoteDocGenerator(unsigned seed) : _random(seed) {}

    // Builds one to seven blocks, where a list or a quotation adds several lines. Paragraphs own
    // two of the seven cases and so come up twice as often as any other block.
    NoteDelta next()
    {
        QList<NoteLine> lines;
        _formatted = false;
        bool needsFormatting = false;
        const int blocks = 1 + pick(7);
        for (int b = 0; b < blocks; ++b) {
            switch (pick(7)) {
            case 0:
            case 1:
                lines.append(para(textLine()));
                break;
            case 2:
                lines.append(line(NoteBlockFormat::header(1 + pick(3)), textLine()));
                needsFormatting = true;
                break;
            case 3: {
                // The first item sits at level 0. Later ones go at most one level deeper than the
                // item before and never past 2: after an item at 1 the draw is 0 to 2, and after
                // one at 2 a draw of 3 is cut to 2.
                int indent = 0;
                const int items = 1 + pick(5);
                for (int i = 0; i < items; ++i) {
                    if (i > 0)
                        indent = std::min(pick(indent + 2), 2);
                    // Bullets and numbers are listed twice, so each is drawn two times in six and
                    // each task kind once in six.
                    static const NoteBlockKind kinds[] = {NoteBlockKind::bullet, NoteBlockKind::bullet,
                                                          NoteBlockKind::ordered, NoteBlockKind::ordered,
                                                          NoteBlockKind::checked, NoteBlockKind::unchecked};
                    lines.append(line(NoteBlockFormat::list(kinds[pick(6)], indent), textLine()));
                }
                _formatted = true;
                break;
            }
            case 4: {
                const int quoted = 1 + pick(3);
                for (int i = 0; i < quoted; ++i)
                    lines.append(line(NoteBlockFormat::quote(), textLine()));
                needsFormatting = true;
                break;
            }
            case 5:
                // The image has the paragraph to itself. One inside a line is split off when
                // written, so that document would not read back equal.
                lines.append(para({NoteEmbed::image(QStringLiteral("nota-imagen:%1").arg(pick(1000)))}));
                _formatted = true;
                break;
            case 6:
                lines.append(para({NoteEmbed::divider()}));
                _formatted = true;
                break;
            }
        }
        // Headers and quoted lines alone count as formatting too, so a
        // section holding only them loads back as written.
        Q_UNUSED(needsFormatting);
        // Building the document merges neighbouring runs of equal format, so a plain word, its
        // space and the next plain word end up as one run, as they do after reading.
        return doc(lines);
    }

private:
    // The bound must be above zero, since it is the divisor. Results go from 0 to one less than
    // it.
    int pick(int n) { return int(_random() % unsigned(n)); }

    QString word(bool first)
    {
        // Words fit to open a line: letters alone, with nothing a markdown reader could take for a
        // block marker.
        static const QStringList starters{"Paciente", "refiere", "ansiedad", "insomnio", "vínculo",
                                          "sesión", "años", "madre", "ñandú", "tomó", "Él", "niño"};
        // Pieces with digits, brackets and quotation marks. "12." could number a list item at the
        // start of a line, so these are drawn for later words only.
        static const QStringList anywhere{"(ver 3)", "(ver 4-6)", "“no puedo dormir”", "«sí»",
                                          "\"basta\"", "3", "12.", "(2, 7)", "trabajo,", "hoy;",
                                          "¿por qué?", "¡bien!", "dijo:", "a", "y"};
        // Later words still come from the plain list two times in three.
        if (first || pick(3) > 0)
            return starters[pick(int(starters.size()))];
        return anywhere[pick(int(anywhere.size()))];
    }

    // Words separated by single spaces; formatting covers whole words and
    // nests (a group of bold words may hold an italic word and vice versa).
    QList<NoteLeaf> textLine()
    {
        QList<NoteLeaf> leaves;
        const int segments = 1 + pick(5);
        for (int s = 0; s < segments; ++s) {
            if (s > 0)
                leaves.append(plain(QStringLiteral(" ")));
            // Three segments in five are a single plain word; the others are a group of one to
            // three formatted words.
            if (pick(5) < 3) {
                leaves.append(plain(word(s == 0)));
                continue;
            }
            _formatted = true;
            // The group gets one format, bold or italic. The conditional yields the field itself,
            // so the assignment sets whichever was drawn.
            NoteInline outer;
            (pick(2) ? outer.bold : outer.italic) = true;
            const int words = 1 + pick(3);
            for (int w = 0; w < words; ++w) {
                if (w > 0)
                    leaves.append(NoteRun{QStringLiteral(" "), outer});
                // One word in five carries both formats. The group's own format is among them and
                // also covers the spaces between its words, so the formats nest and never cross.
                NoteInline attrs = outer;
                if (pick(5) == 0)
                    attrs.bold = attrs.italic = true;
                leaves.append(NoteRun{word(s == 0 && w == 0), attrs});
            }
        }
        return leaves;
    }

    std::mt19937 _random;
    bool _formatted = false;
};

// The formatting of every visible character, to compare documents whose
// white space may be written outside a marker.
QList<std::pair<QChar, std::pair<bool, bool>>> visibleFormatting(const NoteDelta &delta)
{
    // One cell for each UTF-16 unit that is not a space, with its bold and italic state. Embeds,
    // line borders and the other formats are left out, so documents differing only in those
    // compare equal.
    QList<std::pair<QChar, std::pair<bool, bool>>> cells;
    for (const NoteLine &l : delta.lines()) {
        for (const NoteLeaf &leaf : l.leaves) {
            if (const auto *run = std::get_if<NoteRun>(&leaf)) {
                for (QChar c : run->text) {
                    if (!c.isSpace())
                        cells.append({c, {run->attrs.bold, run->attrs.italic}});
                }
            }
        }
    }
    return cells;
}

// What a standard CommonMark reader (GitHub's dialect, HTML allowed) shows
// of `markdown`: its HTML with the tags taken out and the four escapes of
// the renderer undone, blank lines between blocks made single.
QString shownByAStandardReader(const QString &markdown)
{
#ifndef HALVORA_STANDARD_MARKDOWN_READER
    // Without md4c's HTML renderer (Windows), the check falls back on the
    // program's own reader, which the other checks cover already.
    QString shown;
    // Runs are joined within a line, embeds add nothing, and each line is closed by a break; the
    // trim takes off the last one.
    for (const NoteLine &l : ui::markdownToDelta(markdown).lines()) {
        for (const NoteLeaf &leaf : l.leaves) {
            if (const auto *run = std::get_if<NoteRun>(&leaf))
                shown += run->text;
        }
        shown += u'\n';
    }
    return shown.trimmed();
#else
    // Kept in a variable because the reader is handed a pointer into these bytes and must find
    // them alive during the call.
    const QByteArray input = markdown.toUtf8();
    QByteArray html;
    // The HTML arrives in pieces, each passed to the callback. A lambda used as a plain function
    // pointer cannot capture, so the buffer travels through the user data pointer.
    md_html(
        input.constData(), MD_SIZE(input.size()),
        [](const MD_CHAR *text, MD_SIZE size, void *out) { static_cast<QByteArray *>(out)->append(text, size); },
        &html, MD_DIALECT_GITHUB, 0);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blankLines(QStringLiteral("\n+"));
    QString text = QString::fromUtf8(html);
    // Tags go before the escapes are undone. The other way round, a typed "<b>" would turn from
    // escaped text into something that looks like a tag and be deleted.
    text.remove(tag);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // The ampersand comes last, or an escaped "&amp;lt;" would be undone twice and end as "<"
    // instead of "&lt;".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(blankLines, QStringLiteral("\n"));
    return text.trimmed();
#endif
}

// Ways a typed text sits in a section: on a line of its own, in a section
// with formatting elsewhere, as a list item, a quoted line, a header, and
// inside bold, italic, struck and linked text.
enum class Place { alone, besideBold, bulletItem, orderedItem, quoted, header, bold, italic, strike, linked };

// Makes one document line of each typed line, holding a single run. The place decides either the
// block format of the line or one attribute of the run; alone and besideBold leave both as they
// are and differ by the bold line put in front.
NoteDelta typedIn(Place place, const QStringList &typedLines)
{
    QList<NoteLine> lines;
    if (place == Place::besideBold)
        lines.append(para({bold("Motivo")}));
    for (const QString &typed : typedLines) {
        NoteRun run = plain(typed);
        NoteBlockFormat block = NoteBlockFormat::paragraph();
        switch (place) {
        case Place::bulletItem: block = bullet(); break;
        case Place::orderedItem: block = NoteBlockFormat::list(NoteBlockKind::ordered); break;
        case Place::quoted: block = NoteBlockFormat::quote(); break;
        case Place::header: block = NoteBlockFormat::header(2); break;
        case Place::bold: run.attrs.bold = true; break;
        case Place::italic: run.attrs.italic = true; break;
        case Place::strike: run.attrs.strike = true; break;
        // The space and the parentheses in the address have meaning in a markdown link target, so
        // the address must survive the round trip as well as the text.
        case Place::linked: run.attrs.link = QStringLiteral("https://halvora.app/guia (v2)"); break;
        default: break;
        }
        lines.append(line(block, {run}));
    }
    return doc(lines);
}

} // namespace

class TestNoteMarkdown : public QObject
{
    Q_OBJECT

private slots:
    void formato_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("formatted");
        // A double asterisk counts even with no partner to close it.
        QTest::newRow("double asterisk") << "a ** b" << true;
        QTest::newRow("asterisk run") << "un *énfasis* leve" << true;
        // An italic pair has to open and close on the same line to count.
        QTest::newRow("asterisks across lines") << "un *a\nb* c" << false;
        QTest::newRow("lone asterisk") << "5 * 3" << false;
        QTest::newRow("dash item at start") << "- uno" << true;
        // A list marker counts on any line, and with blanks before it.
        QTest::newRow("indented star item after a line") << "texto\n  * dos" << true;
        QTest::newRow("numbered item") << "x\n12. doce" << true;
        QTest::newRow("dash without space") << "-uno" << false;
        QTest::newRow("number without period") << "12 doce" << false;
        QTest::newRow("dash inside a line") << "antes - después" << false;
        QTest::newRow("image") << "![](nota-imagen:1)" << true;
        QTest::newRow("image with alt text") << "ver ![foto](x)" << true;
        QTest::newRow("header") << "# Título" << true;
        QTest::newRow("third-level header after a line") << "texto\n### Plan" << true;
        // Headings count up to the third level, the deepest the writer tests use.
        QTest::newRow("fourth-level header") << "#### Plan" << false;
        QTest::newRow("hash without space") << "#etiqueta" << false;
        QTest::newRow("block quote") << "> cita" << true;
        QTest::newRow("greater-than inside a line") << "a > b" << false;
        QTest::newRow("link") << "[sitio](https://e.com)" << true;
        // The parenthesis must follow the bracket directly to make a link.
        QTest::newRow("brackets alone") << "[sitio] (nota)" << false;
        QTest::newRow("strikethrough") << "ya ~~no~~ toma" << true;
        QTest::newRow("tildes across lines") << "~~a\nb~~" << false;
        QTest::newRow("inline code") << "usa `dosis` hoy" << true;
        QTest::newRow("lone backtick") << "a ` b" << false;
        QTest::newRow("fence line") << "```\nx\n```" << true;
        QTest::newRow("underscore italic") << "muy _importante_ hoy" << true;
        // The closing underscore may be followed by punctuation; the rows below show that letters
        // on its outer side or spaces on its inner side rule it out.
        QTest::newRow("underscore italic of a phrase") << "_dijo que no_." << true;
        QTest::newRow("underscores inside a word") << "archivo_de_notas" << false;
        QTest::newRow("underscore with inner spaces") << "a _ b _ c" << false;
        QTest::newRow("underscores across lines") << "_a\nb_" << false;
        QTest::newRow("plain") << "Sin formato (ver 3)" << false;
    }

    void formato()
    {
        QFETCH(QString, text);
        QFETCH(bool, formatted);
        // True is the answer that makes the rest of the conversion treat a section as markdown
        // with paragraphs; the rows fix which marks are enough for it.
        QCOMPARE(_formato(text), formatted);
    }

    void markdownToDelta_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<NoteDelta>("expected");
        QTest::newRow("empty") << QString() << NoteDelta();
        QTest::newRow("plain lines") << "Línea uno\nLínea dos"
                                     << doc({para({plain("Línea uno")}), para({plain("Línea dos")})});
        // None of these lines has a complete marker, since the blank after "#" is missing and the
        // underscore is never closed, so the marks stay in the text.
        QTest::newRow("unformatted text is taken literally")
            << "#no es título\n>ni cita\n_a" << doc({para({plain("#no es título")}),
                                                     para({plain(">ni cita")}), para({plain("_a")})});
        QTest::newRow("windows line ends") << "uno\r\ndos" << doc({para({plain("uno")}), para({plain("dos")})});
        // A single line break inside a markdown paragraph becomes a new line of the document
        // instead of a space.
        QTest::newRow("soft break keeps the block")
            << "**Motivo**\nAnsiedad" << doc({para({bold("Motivo")}), para({plain("Ansiedad")})});
        QTest::newRow("emphasis kinds")
            << "*a* _b_ **c** ~~d~~ `e` [f](https://x.y)"
            << [] {
                   // Strike, code and link are set on runs field by field; the lambda is called on
                   // the spot so that this can be done inside the row.
                   NoteRun strike{"d", {}};
                   strike.attrs.strike = true;
                   NoteRun code{"e", {}};
                   code.attrs.code = true;
                   NoteRun link{"f", {}};
                   link.attrs.link = QStringLiteral("https://x.y");
                   return doc({para({italic("a"), plain(" "), italic("b"), plain(" "), bold("c"),
                                     plain(" "), strike, plain(" "), code, plain(" "), link})});
               }();
        // Headings have three levels in a document, so the fourth loses its marks and becomes a
        // plain paragraph.
        QTest::newRow("headers")
            << "# Uno\n## Dos\n### Tres\n#### Cuatro\n\n**x**"
            << doc({line(NoteBlockFormat::header(1), {plain("Uno")}),
                    line(NoteBlockFormat::header(2), {plain("Dos")}),
                    line(NoteBlockFormat::header(3), {plain("Tres")}), para({plain("Cuatro")}),
                    para({bold("x")})});
        // Each level is indented by four spaces, and an item's number is not kept: the document
        // stores only its kind and its level.
        QTest::newRow("nested lists and tasks")
            << "- a\n    1. b\n    2. c\n        - [x] d\n- [ ] e"
            << doc({line(bullet(0), {plain("a")}), line(ordered(1), {plain("b")}),
                    line(ordered(1), {plain("c")}),
                    line(NoteBlockFormat::list(NoteBlockKind::checked, 2), {plain("d")}),
                    line(NoteBlockFormat::list(NoteBlockKind::unchecked, 0), {plain("e")})});
        // A document line is a single paragraph, so the second paragraph of an item becomes an
        // item of its own at the same level.
        QTest::newRow("loose list item with two paragraphs")
            << "- a\n\n  b\n- c"
            << doc({line(bullet(), {plain("a")}), line(bullet(), {plain("b")}), line(bullet(), {plain("c")})});
        QTest::newRow("block quote lines")
            << "> uno\n> dos\n\n**x**"
            << doc({line(NoteBlockFormat::quote(), {plain("uno")}),
                    line(NoteBlockFormat::quote(), {plain("dos")}), para({bold("x")})});
        // Each line of code, the blank one too, becomes a line of the document that carries the
        // language. That is what lets the writer gather them into one block again.
        QTest::newRow("code block with language")
            << "```py\nx = 1\n\ny\n```\n\n**x**"
            << doc({line(NoteBlockFormat::code("py"), {plain("x = 1")}),
                    line(NoteBlockFormat::code("py"), {}), line(NoteBlockFormat::code("py"), {plain("y")}),
                    para({bold("x")})});
        // The alternative text has no place in the document and is dropped, formatting and all.
        QTest::newRow("image and divider")
            << "![alt *en* texto](nota-imagen:7)\n\n---\n\nfin"
            << doc({para({NoteEmbed::image("nota-imagen:7")}), para({NoteEmbed::divider()}),
                    para({plain("fin")})});
        QTest::newRow("image without source") << "![]()" << doc({para({NoteEmbed::image("")})});
        // A reference to character 0 gives U+FFFD, as CommonMark asks, and a name that stands for
        // nothing is left as written.
        QTest::newRow("entities resolved, unknown kept")
            << "**a** Tom &amp; Jerry &copy; &#241; &#x1F600; &#0; &bogus;"
            << doc({para({bold("a"), plain(" Tom & Jerry © ñ 😀 \uFFFD &bogus;")})});
        QTest::newRow("raw HTML stays text")
            << "**a** <b>x</b>\n\n<div>y</div>"
            << doc({para({bold("a"), plain(" <b>x</b>")}), para({plain("<div>y</div>")})});
        // Cells are joined with " | " and the row of dashes goes, since documents have no tables.
        QTest::newRow("table rows become lines")
            << "| a | b |\n|---|---|\n| 1 | 2 |\n\n**x**"
            << doc({para({plain("a | b")}), para({plain("1 | 2")}), para({bold("x")})});
    }

    void markdownToDelta()
    {
        QFETCH(QString, markdown);
        QFETCH(NoteDelta, expected);
        // The ui:: is needed here: this slot has the same name and would be found first.
        QCOMPARE(ui::markdownToDelta(markdown), expected);
    }

    void deltaToMarkdown_data()
    {
        QTest::addColumn<NoteDelta>("delta");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty document") << NoteDelta() << QString();
        QTest::newRow("only an image") << doc({para({NoteEmbed::image("nota-imagen:7")})})
                                       << QStringLiteral("![](nota-imagen:7)");
        // With no formatting anywhere, one line break is enough between paragraphs, and the text
        // looks the same as plain text.
        QTest::newRow("unformatted paragraphs on single lines")
            << doc({para({plain("Uno")}), para({plain("Dos")})}) << QStringLiteral("Uno\nDos");
        // A single bold run makes the whole section markdown, where paragraphs need a blank line
        // between them to stay apart.
        QTest::newRow("formatted paragraphs separated by blank lines")
            << doc({para({bold("Motivo")}), para({plain("Ansiedad")})})
            << QStringLiteral("**Motivo**\n\nAnsiedad");
        // In the first half bold spans "uno dos" and italic just "uno", so bold opens first and
        // closes last. In the second half italic spans "tres cuatro" and bold only "cuatro", so
        // their order is reversed.
        QTest::newRow("longest stretch outermost")
            << doc({para({boldItalic("uno"), bold(" dos"), plain(" "), italic("tres "), boldItalic("cuatro")})})
            << QStringLiteral("**_uno_ dos** _tres **cuatro**_");
        // The reference is a run of its own but equally bold, so no markers are written at its
        // borders.
        QTest::newRow("markers at run borders only")
            << doc({para({bold("a"), cita("(ver 2)", "cita:2", NoteInline{true}), bold(" b")})})
            << QStringLiteral("**a(ver 2) b**");
        QTest::newRow("cita is not written")
            << doc({para({plain("Ver "), cita("(ver 4)", "cita:4")})}) << QStringLiteral("Ver (ver 4)");
        // "3." opens the line and would start a list, so its period is escaped. The hash in
        // mid-line, the underscore inside "a_b" and the dash between numbers cannot be read as
        // marks and stay bare.
        QTest::newRow("typed marks escaped only where they would be read")
            << doc({para({bold("x")}), para({plain("3. * _ # (ver 12) [a] a_b 5 - 2 ¡sí!")})})
            << QStringLiteral("**x**\n\n3\\. \\* \\_ # (ver 12) \\[a\\] a_b 5 - 2 ¡sí!");
        QTest::newRow("empty formatted runs write nothing")
            << doc({para({bold(""), plain("a"), italic("")}), para({bold("")})}) << QStringLiteral("a");
        // A marker next to a blank on its inner side would not be read as emphasis. The trailing
        // space of " hola " therefore moves behind the marker, the leading one falls at the line's
        // edge and is dropped, and the italic blank writes nothing.
        QTest::newRow("spaces move outside emphasis")
            << doc({para({bold(" hola "), plain("mundo"), italic(" ")})}) << QStringLiteral("**hola** mundo");
        // Numbers are counted per level. The nested items and the task item in between do not
        // restart the outer count, so "d" is number 3, while "y" starts at 1 on its own level.
        QTest::newRow("list numbering and nesting")
            << doc({para({plain("Plan")}), line(ordered(), {plain("a")}), line(bullet(1), {plain("x")}),
                    line(ordered(1), {plain("y")}), line(ordered(), {plain("b")}),
                    line(NoteBlockFormat::list(NoteBlockKind::checked), {plain("c")}),
                    line(ordered(), {plain("d")}), para({plain("Fin")})})
            << QStringLiteral("Plan\n\n1. a\n    - x\n    1. y\n2. b\n- [x] c\n3. d\n\nFin");
        QTest::newRow("numbering restarts after a paragraph")
            << doc({line(ordered(), {plain("a")}), para({plain("p")}), line(ordered(), {plain("b")})})
            << QStringLiteral("1. a\n\np\n\n1. b");
        // A heading ends with its line, so one break follows it. A quotation needs a blank line,
        // or the next paragraph would be read as more of it.
        QTest::newRow("header without blank line, quote with one")
            << doc({line(NoteBlockFormat::header(2), {plain("Motivo")}), para({bold("x")}),
                    line(NoteBlockFormat::quote(), {plain("dijo")}), para({plain("y")})})
            << QStringLiteral("## Motivo\n**x**\n\n> dijo\n\ny");
        // The image splits its line into three paragraphs, and a divider is written as "- - -".
        QTest::newRow("divider and image in text")
            << doc({para({plain("a"), NoteEmbed::image("nota-imagen:1"), plain("b")}),
                    para({NoteEmbed::divider()}), para({plain("c")})})
            << QStringLiteral("a\n\n![](nota-imagen:1)\n\nb\n\n- - -\n\nc");
        QTest::newRow("code, strike and link")
            << [] {
                   // The link's brackets go outside the bold markers, whatever other formats the
                   // run has.
                   NoteRun strike{"no", {}};
                   strike.attrs.strike = true;
                   NoteRun link{"sitio", {}};
                   link.attrs.link = QStringLiteral("https://e.com");
                   link.attrs.bold = true;
                   return doc({line(NoteBlockFormat::code("py"), {plain("x = 1")}), para({strike, plain(" "), link})});
               }()
            << QStringLiteral("```py\nx = 1\n```\n\n~~no~~ [**sitio**](https://e.com)");
        QTest::newRow("inline code stays innermost")
            << [] {
                   // The second run copies the code format before the first gets its new text, so
                   // both are code and only "uno" is bold. The bold markers go outside the
                   // backticks, where they are still read as markers; inside they would be text,
                   // which is why two code spans are written.
                   NoteRun code{"uno dos", {}};
                   code.attrs.code = true;
                   NoteRun boldCode = code;
                   boldCode.text = QStringLiteral("uno");
                   boldCode.attrs.bold = true;
                   code.text = QStringLiteral(" dos");
                   return doc({para({boldCode, code})});
               }()
            << QStringLiteral("**`uno`**` dos`");
    }

    void deltaToMarkdown()
    {
        QFETCH(NoteDelta, delta);
        QFETCH(QString, expected);
        QCOMPARE(ui::deltaToMarkdown(delta), expected);
    }

    // Stored markdown loaded into the editor and saved back without edits.
    void goldenRoundTrips_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("saved");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("plain lines unchanged") << "Línea uno\nLínea dos" << "Línea uno\nLínea dos";
        // Without formatting each line is a paragraph, so the blank line is not kept as a line of
        // its own.
        QTest::newRow("plain paragraphs") << "Uno\n\nDos" << "Uno\nDos";
        QTest::newRow("formatted lines become paragraphs")
            << "**Motivo**\nAnsiedad\nInsomnio" << "**Motivo**\n\nAnsiedad\n\nInsomnio";
        // The writer has one form for each mark: underscores for italics and dashes for bullets,
        // whichever form was read.
        QTest::newRow("asterisk italic and bullets")
            << "*leve* malestar\n\n* uno\n+ dos" << "_leve_ malestar\n\n- uno\n- dos";
        // The numbers 3 and 7 are not kept, so writing counts from 1 again.
        QTest::newRow("ordered items renumbered") << "Plan:\n\n3. tres\n7. siete\n\nFin"
                                                  << "Plan:\n\n1. tres\n2. siete\n\nFin";
        // A line right after an item continues it, and a new line in a
        // paragraph keeps the paragraph's format.
        QTest::newRow("list followed by text") << "- a\n- b\nMás" << "- a\n- b\n- Más";
        QTest::newRow("references stay literal")
            << "**S**\n\nDijo “no duermo” (ver 4-6) y (ver 12)." << "**S**\n\nDijo “no duermo” (ver 4-6) y (ver 12).";
        // Three things change in an otherwise equal text: the blank line after the heading goes,
        // the italics take underscores and the divider gets spaces.
        QTest::newRow("generated note")
            << "## Subjetivo\n\n**Motivo:** ansiedad *intensa* (ver 3).\n\n- Insomnio\n- Irritabilidad\n\n---\n\n"
               "> “no puedo más” (ver 7)\n\n![](nota-imagen:ab12)"
            << "## Subjetivo\n**Motivo:** ansiedad _intensa_ (ver 3).\n\n- Insomnio\n- Irritabilidad\n\n- - -\n\n"
               "> “no puedo más” (ver 7)\n\n![](nota-imagen:ab12)";
        // One pair of underscore italics is enough to make this section markdown, so its blank
        // line stays; in the row below the underscores are inside a word and it goes.
        QTest::newRow("only underscore italics keep their blank lines")
            << "Muy _importante_\n\nOtra línea" << "Muy _importante_\n\nOtra línea";
        QTest::newRow("underscores inside words are not italics")
            << "archivo_de_notas\n\nOtra" << "archivo_de_notas\nOtra";
    }

    void goldenRoundTrips()
    {
        QFETCH(QString, stored);
        QFETCH(QString, saved);
        const QString once = ui::deltaToMarkdown(ui::markdownToDelta(stored));
        QCOMPARE(once, saved);
        // What was saved loads and saves again unchanged.
        QCOMPARE(ui::deltaToMarkdown(ui::markdownToDelta(once)), once);
    }

    // A photo inserted in the middle of a line gets a paragraph of its own;
    // the text around it is written as it was typed, so the spaces at its
    // edges go only at the next save.
    void imageInsideALineGetsItsOwnParagraph()
    {
        const NoteDelta edited = doc({para({plain("Foto "), NoteEmbed::image("nota-imagen:1"), plain(" del dibujo")})});
        const QString saved = ui::deltaToMarkdown(edited);
        QCOMPARE(saved, QStringLiteral("Foto \n\n![](nota-imagen:1)\n\n del dibujo"));
        const NoteDelta reloaded = ui::markdownToDelta(saved);
        // Reading drops the blanks at the edges of a paragraph, so the reloaded document is
        // deliberately not compared with the edited one.
        QCOMPARE(reloaded, doc({para({plain("Foto")}), para({NoteEmbed::image("nota-imagen:1")}),
                                para({plain("del dibujo")})}));
        QCOMPARE(ui::deltaToMarkdown(reloaded), QStringLiteral("Foto\n\n![](nota-imagen:1)\n\ndel dibujo"));
    }

    // An unpaired surrogate (a broken paste) must not stop the formatting
    // rules from working; it is saved as U+FFFD.
    void unpairedSurrogatesDoNotDisableTheRules()
    {
        // A high surrogate with no low one behind it. Such text is not valid UTF-16, and a
        // QRegularExpression does not match against it by default.
        const QString lone = QString(QChar(0xD800));
        QVERIFY(_formato(QStringLiteral("**a** ") + lone));
        QCOMPARE(ui::deltaToMarkdown(doc({para({plain("Uno" + lone)}), para({plain("Dos")})})),
                 QStringLiteral("Uno\uFFFD\nDos"));
        QCOMPARE(ui::markdownToDelta(QStringLiteral("**a**\n") + lone),
                 doc({para({bold("a")}), para({plain("\uFFFD")})}));
        QCOMPARE(ui::markdownPlano(QStringLiteral("- **a** ") + lone), QStringLiteral("a \uFFFD"));
    }

    // Italic applied in an otherwise unformatted section is saved as "_x_";
    // reopening the section must show italics again, not underscores.
    void italicsInAnUnformattedSectionSurviveSaving()
    {
        const NoteDelta edited = doc({para({plain("Refiere "), italic("angustia"), plain(" al despertar")}),
                                      para({plain("Sin otros cambios")})});
        const QString saved = ui::deltaToMarkdown(edited);
        // The blank line between the paragraphs shows that the single italic word made the section
        // count as formatted.
        QCOMPARE(saved, QStringLiteral("Refiere _angustia_ al despertar\n\nSin otros cambios"));
        QCOMPARE(ui::markdownToDelta(saved), edited);
    }

    // A section whose only formatting is one of the writer's other markers
    // loads back formatted, not as literal marks.
    void sectionsWithOnlyOtherMarkersSurviveSaving_data()
    {
        // Each document holds one kind of marker and no bold or italic, so nothing else in the
        // text can make it count as formatted.
        QTest::addColumn<NoteDelta>("edited");
        NoteInline strike;
        strike.strike = true;
        NoteInline code;
        code.code = true;
        NoteInline link;
        link.link = QStringLiteral("https://halvora.app/guia");
        QTest::newRow("heading") << doc({line(NoteBlockFormat::header(1), {plain("Plan")}), para({plain("Dormir mejor")})});
        QTest::newRow("quote") << doc({line(NoteBlockFormat::quote(), {plain("No duermo nada")}), para({plain("Dijo")})});
        QTest::newRow("strikethrough") << doc({para({plain("Toma "), NoteRun{QStringLiteral("sertralina"), strike}})});
        QTest::newRow("inline code") << doc({para({plain("Dosis "), NoteRun{QStringLiteral("50 mg"), code}})});
        QTest::newRow("link") << doc({para({plain("Ver "), NoteRun{QStringLiteral("la guía"), link}})});
    }
    void sectionsWithOnlyOtherMarkersSurviveSaving()
    {
        QFETCH(NoteDelta, edited);
        const QString saved = ui::deltaToMarkdown(edited);
        // Tested before reading back, so a marker the formatting test does not know is told apart
        // from one that is read wrongly.
        QVERIFY2(_formato(saved), qPrintable(saved));
        QCOMPARE(ui::markdownToDelta(saved), edited);
    }

    void generatedDocumentsSurviveARoundTrip()
    {
        for (unsigned seed = 1; seed <= 1500; ++seed) {
            const NoteDelta original = NoteDocGenerator(seed).next();
            const QString markdown = ui::deltaToMarkdown(original);
            // Set SHOW_GENERATED in the environment to print the markdown of the first five
            // documents.
            if (qEnvironmentVariableIsSet("SHOW_GENERATED") && seed <= 5)
                qInfo().noquote() << "----\n" << markdown;
            const NoteDelta reloaded = ui::markdownToDelta(markdown);
            // Compared by hand first, because QCOMPARE leaves the method when it fails and the
            // seed and the markdown have to be printed before that.
            if (reloaded != original) {
                qWarning().noquote() << "seed" << seed << "markdown:\n" << markdown;
                QCOMPARE(reloaded, original);
            }
            // Saving what was reloaded must not alter the stored text, or a note would change each
            // time it is opened and saved.
            QCOMPARE(ui::deltaToMarkdown(reloaded), markdown);
        }
    }

    // Bold and italic may overlap in any way in the editor; what reloads
    // keeps the formatting of every visible character.
    void overlappingFormatsKeepEveryVisibleCharacter()
    {
        // The fixed seed gives the same samples on each run.
        std::mt19937 random(7);
        const QStringList words{"uno", "dos", "(ver 3)", "“sí”", "¿qué?", "ñ", "tres"};
        for (int sample = 0; sample < 1500; ++sample) {
            QList<NoteLeaf> leaves;
            const int count = 1 + int(random() % 7);
            for (int w = 0; w < count; ++w) {
                NoteInline attrs;
                attrs.bold = random() % 2;
                attrs.italic = random() % 2;
                leaves.append(NoteRun{words[int(random() % words.size())], attrs});
                if (w + 1 < count) {
                    // The space draws its own formats, independent of the words around it, so a
                    // format may start or end on a blank or cross another one.
                    NoteInline space;
                    space.bold = random() % 2;
                    space.italic = random() % 2;
                    leaves.append(NoteRun{QStringLiteral(" "), space});
                }
            }
            // The bold last line makes sure the section counts as formatted even when the draws
            // leave the first line plain.
            const NoteDelta original = doc({para(leaves), para({bold("fin")})});
            const QString markdown = ui::deltaToMarkdown(original);
            const NoteDelta reloaded = ui::markdownToDelta(markdown);
            // Whole documents may rightly differ, since blanks at the edge of a marker lose their
            // format when written.
            if (visibleFormatting(reloaded) != visibleFormatting(original)) {
                qWarning().noquote() << original.debugText() << "\nmarkdown:\n" << markdown;
                QFAIL("formatting changed");
            }
        }
    }

    // Every markdown mark typed by hand comes back as typed: in the editor
    // after saving and loading, and in any reader of standard markdown.
    void typedMarksComeBackAsTyped_data()
    {
        QTest::addColumn<QStringList>("typed");
        const auto row = [](const char *name, QStringList typed) { QTest::newRow(name) << typed; };
        row("link", {"[a](javascript:alert(1))"});
        row("image", {"![f](nota-imagen:abc)"});
        // The first line would define a link target and vanish from view, and the second would
        // then become a link to it.
        row("reference link and definition", {"[x]: /guia", "ver [x]"});
        row("strong", {"**x**"});
        row("strong underscores", {"__x__"});
        row("emphasis", {"*x* y _z_"});
        row("bold marks alone", {"**"});
        row("a row of asterisks", {"******"});
        row("strikethrough", {"~~no~~ ~sí~"});
        row("heading", {"# x"});
        row("deep heading with closing hashes", {"###### x ##"});
        row("hash tag", {"#etiqueta y C#"});
        row("bullets", {"- x", "+ y", "* z"});
        row("ordered items", {"1. uno", "2) dos", "10. diez"});
        // Inside a bullet item the second line matters most: "- [x] hecha" written bare would come
        // back as a ticked task.
        row("task item", {"- [ ] tarea", "[x] hecha"});
        row("quote", {"> dijo", ">> más"});
        row("thematic breaks", {"---", "- - -", "***", "___", "* * *"});
        // A line of "===" or "--" under a text turns that text into a heading, so the marks of one
        // line can change the line before.
        row("setext underlines", {"Hola", "===", "Chau", "--"});
        row("inline code", {"usa `dosis` y ``a`b``"});
        row("code fences", {"```", "~~~ py", "```"});
        // These lines start with blanks, so the sample is tried only where a paragraph holds it.
        row("indented code", {"    cuatro espacios", "\tun tab"});
        row("html", {"<b>hola</b> <br/> <!-- nota --> <?x?>", "<div>bloque</div>"});
        row("autolinks", {"<https:guia> y <mailto:ana>"});
        row("character references", {"&amp; &#233; &#x1F600; &copy;"});
        // A backslash at the end of a line is a hard break in markdown, and one before punctuation
        // hides itself; both must be doubled to be seen.
        row("backslashes", {"C:\\Users\\ana \\* \\\\ fin\\"});
        row("table", {"| a | b |", "|---|---|", "| 1 | 2 |"});
        row("table without outer pipes", {"a | b", "--- | ---"});
        row("ordinary prose", {"Dijo: «no duermo» (ver 3) — 5 * 3 = 15, 50% a_b; ¿por qué? a < b > c & d!"});
    }

    void typedMarksComeBackAsTyped()
    {
        QFETCH(QStringList, typed);
        // One line with a leading blank is enough to leave out the whole sample at the places that
        // drop such blanks.
        const bool leadingBlanks = std::any_of(typed.begin(), typed.end(), [](const QString &t) {
            return t.startsWith(u' ') || t.startsWith(u'\t');
        });
        for (const Place place : {Place::alone, Place::besideBold, Place::bulletItem, Place::orderedItem,
                                  Place::quoted, Place::header, Place::bold, Place::italic, Place::strike,
                                  Place::linked}) {
            // Markdown drops the blanks that start a header, an item or an
            // emphasis; a paragraph keeps them.
            if (leadingBlanks && place != Place::alone && place != Place::besideBold)
                continue;
            // A quirk of the reader this program uses: struck text that itself
            // holds tildes does not read back as struck.
            if (place == Place::strike && QTest::currentDataTag() == QByteArray("strikethrough"))
                continue;
            const NoteDelta typedDoc = typedIn(place, typed);
            const QString stored = ui::deltaToMarkdown(typedDoc);
            // The number shown is the position in the Place list, counted from 0 for alone.
            const QString where = QStringLiteral("place %1, stored:\n%2").arg(int(place)).arg(stored);
            // The message carries the stored text and what was read from it, which a bare
            // comparison of documents would not show.
            QVERIFY2(ui::markdownToDelta(stored) == typedDoc,
                     qPrintable(where + QStringLiteral("\nread back:\n") + ui::markdownToDelta(stored).debugText()));
            QCOMPARE(ui::deltaToMarkdown(ui::markdownToDelta(stored)), stored);
            // At these places the document holds the typed lines and nothing else, whereas
            // besideBold would add its own line to what the reader shows. Blank lines are already
            // made single there, so the typed lines can be joined with one break each.
            if (place == Place::alone || place == Place::bold || place == Place::italic) {
                QCOMPARE(shownByAStandardReader(stored), typed.join(u'\n').trimmed());
            }
            if (place == Place::alone) {
                // Previews drop bold and italic marks and blank lines do not count.
                static const QRegularExpression lineBreaks(QStringLiteral("\n+"));
                // The preview may take typed double asterisks and underscores for marks, so both
                // are removed from the two sides before comparing.
                QCOMPARE(ui::markdownPlano(stored).remove(QStringLiteral("**")).remove(u'_').replace(lineBreaks, "\n"),
                         typed.join(u'\n').trimmed().remove(QStringLiteral("**")).remove(u'_').replace(lineBreaks, "\n"));
            }
        }
    }

    // Inline code holds its text literally, backticks and edge spaces too.
    void inlineCodeKeepsItsText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("plain") << "x = 1";
        QTest::newRow("markup inside") << "**a** _b_ [c](d) \\*";
        QTest::newRow("one backtick") << "a`b";
        // A code span ends at a run of backticks as long as the one that opened it, so neither two
        // nor three can enclose this text.
        QTest::newRow("backtick runs") << "a``b```c";
        // Backticks at the edges would merge with the enclosing ones, so blanks have to part them,
        // and those blanks must not come back as text.
        QTest::newRow("backtick at the edges") << "`x`";
        // A reader takes one space off each end when both ends have one, so the text keeps its own
        // only if another pair is written around it.
        QTest::newRow("spaces at both edges") << " x ";
    }

    void inlineCodeKeepsItsText()
    {
        QFETCH(QString, code);
        NoteRun run{code, {}};
        run.attrs.code = true;
        const NoteDelta typed = doc({para({plain("Dosis "), run})});
        const QString stored = ui::deltaToMarkdown(typed);
        QCOMPARE(ui::markdownToDelta(stored), typed);
        QCOMPARE(shownByAStandardReader(stored), (QStringLiteral("Dosis ") + code).trimmed());
    }

    // A code block whose lines start with backticks keeps them.
    void codeBlockFenceOutlastsItsLines()
    {
        const NoteDelta typed =
            doc({line(NoteBlockFormat::code(""), {plain("```")}), line(NoteBlockFormat::code(""), {plain("x")}),
                 para({plain("fin")})});
        const QString stored = ui::deltaToMarkdown(typed);
        // A fence of three would be closed by the first line of the code, so four are written. The
        // two code lines share one block because their formats are equal.
        QCOMPARE(stored, QStringLiteral("````\n```\nx\n````\n\nfin"));
        QCOMPARE(ui::markdownToDelta(stored), typed);
    }

    // Text stored before marks were escaped, and text another program wrote,
    // reads as a standard reader reads it.
    void unformattedTextReadsEscapes_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("escaped heading") << "\\# x" << "# x";
        // Only punctuation can be escaped, so a backslash before a letter is ordinary text.
        QTest::newRow("backslash before a letter stays") << "C:\\Users" << "C:\\Users";
        QTest::newRow("escaped backslash") << "a \\\\ b" << "a \\ b";
        // The reference to character 32 is a space, which makes two at the end; unformatted text
        // keeps them both.
        QTest::newRow("character reference") << "AT&amp;T &#32;" << "AT&T  ";
        QTest::newRow("unknown reference stays") << "&nada;" << "&nada;";
    }

    void unformattedTextReadsEscapes()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(ui::markdownToDelta(stored), doc({para({plain(shown)})}));
    }

    void markdownPlano_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("expected");
        // The image leaves nothing at the end of the preview, not even the line break before it.
        QTest::newRow("list, bold and image") << "- **Riesgo** bajo\n![](nota-imagen:3)" << "Riesgo bajo";
        // Item markers go on each line, indented ones too, while an asterisk with no partner is
        // kept.
        QTest::newRow("asterisk italic and numbered items")
            << "1. *leve*\n  2. tres * cuatro" << "leve\ntres * cuatro";
        QTest::newRow("bold across lines stays") << "**a\nb**" << "**a\nb**";
        // The preview takes off list markers, asterisk marks and images, and leaves the other
        // markers standing.
        QTest::newRow("underscores, headers and quotes stay")
            << "# T\n> _c_" << "# T\n> _c_";
        // The image is replaced by one space, which with the spaces on both sides makes three.
        QTest::newRow("image with alt text") << "a ![x](y) b" << "a   b";
        QTest::newRow("prefix needs a following space") << "-x\n*y" << "-x\n*y";
        QTest::newRow("empty") << "" << "";
        // Escapes are undone after the marks are taken off. Done first, the typed asterisks around
        // "no" would be taken for italics and lost.
        QTest::newRow("escaped marks show as typed")
            << "**Plan:** \\*no\\* \\- \\[a\\] &amp; \\\\" << "Plan: *no* - [a] & \\";
    }

    void markdownPlano()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, expected);
        QCOMPARE(ui::markdownPlano(markdown), expected);
    }

    void imagenIdDe_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<std::optional<QString>>("expected");
        // A prefix with no id after it counts as no image, the same as a foreign address.
        QTest::newRow("prefix only") << "nota-imagen:" << std::optional<QString>();
        QTest::newRow("id") << "nota-imagen:ab" << std::optional<QString>(QStringLiteral("ab"));
        QTest::newRow("other source") << "https://x/y.png" << std::optional<QString>();
        QTest::newRow("empty") << "" << std::optional<QString>();
        // The prefix is compared with its exact case.
        QTest::newRow("prefix in another case") << "Nota-Imagen:1" << std::optional<QString>();
    }

    void imagenIdDe()
    {
        QFETCH(QString, source);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(ui::imagenIdDe(source), expected);
    }
};


QTEST_GUILESS_MAIN(TestNoteMarkdown)
#include "test_note_markdown.moc"
