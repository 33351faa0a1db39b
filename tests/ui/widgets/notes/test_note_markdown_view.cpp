/*
 * Checks what a clinical-style note looks like once its Markdown reaches the screen, from the
 * parsed blocks through the text document to the widget. The pure functions are tested first, with
 * text in and blocks or text out. Later tests build a view from parameters and read back its shown
 * text, citation targets, document layout or child objects. Table-driven tests take their rows
 * from the slot of the same name ending in _data. Nothing is shared between tests, since each one
 * creates its own widgets and destroys them on return.
 */
#include "ui/widgets/notes/note_markdown_view.h"

#include "support/geometry_check.h"

#include "ui/widgets/notes/note_image_objects.h"
#include "ui/widgets/notes/note_rich_text.h"

#include "ui/theme/lucide_icons.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include <memory>

using Kind = NoteShownBlock::Kind;

// The expected lists are cells of a test table, and addColumn and QFETCH handle cells through Qt's
// metatype system.
Q_DECLARE_METATYPE(QList<NoteShownBlock>)

namespace {

// These four builders fill NoteShownBlock by position: kind, text, marker, image id. If the order
// of its fields changes, all four must change with it.
NoteShownBlock prose(const QString &text)
{
    return {Kind::prose, text, {}, {}};
}
NoteShownBlock subtitle(const QString &text)
{
    return {Kind::subtitle, text, {}, {}};
}
NoteShownBlock item(Kind kind, const QString &marker, const QString &text)
{
    return {kind, text, marker, {}};
}
NoteShownBlock image(const QString &id)
{
    return {Kind::image, {}, {}, id};
}

} // namespace

// Qt Test finds the tests through the meta-object, so a test must be a private slot to run. One
// with a _data companion runs once for each row and the others run once.
class TestNoteMarkdownView : public QObject
{
    Q_OBJECT

private slots:
    void showsBlocks_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QList<NoteShownBlock>>("blocks");
        QTest::newRow("subtitle alone") << QStringLiteral("**Plan**") << QList<NoteShownBlock>{subtitle("Plan")};
        // Bold makes a subtitle only when it is the whole paragraph, as in the row above. With
        // more text after it, the block is prose and the asterisks just disappear.
        QTest::newRow("bold in a sentence") << QStringLiteral("**Plan** semanal")
                                            << QList<NoteShownBlock>{prose("Plan semanal")};
        // A single newline stays inside one block as "\n", while the blank line in the next row
        // starts a second block.
        QTest::newRow("single break is a hard break") << QStringLiteral("Línea uno\nLínea dos")
                                                      << QList<NoteShownBlock>{prose("Línea uno\nLínea dos")};
        QTest::newRow("blank line splits") << QStringLiteral("Uno\n\nDos")
                                           << QList<NoteShownBlock>{prose("Uno"), prose("Dos")};
        // The numbers typed in the source are ignored: 3 and 7 come out as "1." and "2.", counted
        // by position in the list.
        QTest::newRow("numbered from one") << QStringLiteral("3. Primero\n7. Segundo")
                                           << QList<NoteShownBlock>{item(Kind::numbered, "1.", "Primero"),
                                                                    item(Kind::numbered, "2.", "Segundo")};
        QTest::newRow("bullets") << QStringLiteral("- uno\n- dos") << QList<NoteShownBlock>{item(Kind::bullet, "•", "uno"),
                                                                                            item(Kind::bullet, "•", "dos")};
        QTest::newRow("header as prose") << QStringLiteral("## Título") << QList<NoteShownBlock>{prose("Título")};
        QTest::newRow("quote as prose") << QStringLiteral("> dicho") << QList<NoteShownBlock>{prose("dicho")};
        QTest::newRow("image alone") << QStringLiteral("![](nota-imagen:5)") << QList<NoteShownBlock>{image("5")};
        // An image from any other source still produces an image block, but with no id, so it
        // remains distinct from a prose block.
        QTest::newRow("other image source") << QStringLiteral("![](https://x/y.png)") << QList<NoteShownBlock>{image("")};
        // An image inside a sentence is dropped without making a block of its own. The spaces on
        // both sides of it stay, hence the two in a row in the expected text.
        QTest::newRow("image in a sentence") << QStringLiteral("Ver ![](nota-imagen:5) acá")
                                             << QList<NoteShownBlock>{prose("Ver  acá")};
        // HTML tags are kept as visible characters rather than interpreted, whereas the entities
        // in the next row, named or numeric, are decoded.
        QTest::newRow("raw html literal") << QStringLiteral("<b>hola</b> & <i>")
                                          << QList<NoteShownBlock>{prose("<b>hola</b> & <i>")};
        QTest::newRow("entities") << QStringLiteral("caf&eacute; &amp; t&#233;") << QList<NoteShownBlock>{prose("café & té")};
        QTest::newRow("link keeps its text") << QStringLiteral("[guía](https://x)") << QList<NoteShownBlock>{prose("guía")};
        // A rule yields one prose block with empty text. That differs from the blank note in the
        // next row, which yields no blocks at all.
        QTest::newRow("rule shows nothing") << QStringLiteral("---") << QList<NoteShownBlock>{prose("")};
        QTest::newRow("blank") << QStringLiteral("   ") << QList<NoteShownBlock>{};
    }
    void showsBlocks()
    {
        QFETCH(QString, markdown);
        QFETCH(QList<NoteShownBlock>, blocks);
        const QList<NoteShownBlock> shown = NoteMarkdown::shownBlocks(markdown);
        // QCOMPARE returns from the slot on a mismatch, so checking the sizes first keeps
        // blocks[i] within range in the loop.
        QCOMPARE(shown.size(), blocks.size());
        for (qsizetype i = 0; i < shown.size(); ++i) {
            QCOMPARE(int(shown[i].kind), int(blocks[i].kind));
            QCOMPARE(shown[i].text, blocks[i].text);
            QCOMPARE(shown[i].marker, blocks[i].marker);
            QCOMPARE(shown[i].imagenId, blocks[i].imagenId);
        }
    }

    void hardBreakStep()
    {
        // Covers three rules in one string: "\r\n" becomes "\n", a single break gains the two
        // trailing spaces that Markdown reads as a hard break, and the blank line between
        // paragraphs is left untouched.
        QCOMPARE(NoteMarkdown::hardBreaks(QStringLiteral("a\r\nb\n\nc")), QStringLiteral("a  \nb\n\nc"));
    }

    void blankTextShowsAsIs()
    {
        // Blank text gives no blocks in shownBlocks, yet the widget still shows the original
        // spaces.
        NoteMarkdown view({QStringLiteral("  ")});
        QCOMPARE(view.shownText(), QStringLiteral("  "));
    }

    // Citations are tappable only with onCita, and hand over their orders.
    void tapsGiveTheCitedOrders()
    {
        QList<QList<qint64>> taps;
        NoteMarkdown::Params params;
        // Places a citation in plain prose, after a quotation and in a list item. Targets are
        // numbered in reading order across the whole document, so these are 0, 1 and 2.
        params.texto = QStringLiteral("**Plan**\n\nRefiere (ver 3) y dijo \"no duermo\" (ver 5-6)\n\n- ítem (ver 9)");
        params.onCita = [&](const QList<qint64> &o) { taps.append(o); };
        NoteMarkdown view(params);
        QCOMPARE(view.citaTargets(), (NoteCitaTargets{{3}, {5, 6}, {9}}));
        QVERIFY(view.shownText().contains(QStringLiteral("[ ver 3 ]")));
        // Index 1 is "(ver 5-6)". The range is expanded, so the callback receives both 5 and 6,
        // and it must fire exactly once.
        QVERIFY(view.tapCita(1));
        QCOMPARE(taps, (QList<QList<qint64>>{{5, 6}}));
        // Without onCita the label is styled but nothing is tappable.
        params.onCita = {};
        // Replacing the parameters on a live view must also discard the old targets, otherwise
        // tapCita(0) would still find one.
        view.setParams(params);
        QVERIFY(view.citaTargets().isEmpty());
        QVERIFY(view.shownText().contains(QStringLiteral("[ ver 3 ]")));
        QVERIFY(!view.tapCita(0));

        NoteRichText rich({QStringLiteral("Refiere (ver 3)"), {}, [&](const QList<qint64> &o) { taps.append(o); }, {}});
        QCOMPARE(rich.citaTargets(), (NoteCitaTargets{{3}}));
        // A quote without orders is styled but not tappable.
        NoteRichText quote({QStringLiteral("Dijo \"algo\""), {}, [&](const QList<qint64> &) {}, {}});
        QVERIFY(quote.citaTargets().isEmpty());
    }

    // The speech bubble after a citation is drawn at a readable size on the
    // line, not raised and shrunk to a few pixels (it read as a degree sign).
    void theCitationMarkIsReadable()
    {
        NoteMarkdown::Params params;
        params.texto = QStringLiteral("Refiere (ver 3) y dijo \"no duermo\" (ver 5-6)");
        params.onCita = [](const QList<qint64> &) {};
        NoteMarkdown view(params);
        int marks = 0;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                // Fragments are runs of text with a single character format, so the format read
                // below is the one the glyph is drawn with.
                if (!fragment.text().contains(QChar(LucideIcons::messageCircle)))
                    continue;
                ++marks;
                const QTextCharFormat format = fragment.charFormat();
                QVERIFY(format.verticalAlignment() != QTextCharFormat::AlignSuperScript);
                // pixelSize() is -1 for a font sized in points, so this also requires the size to
                // be set in pixels.
                QVERIFY2(format.font().pixelSize() >= 12, qPrintable(QString::number(format.font().pixelSize())));
            }
        }
        // One mark per citation in the text. Without this count the test would pass when no glyph
        // was found at all.
        QCOMPARE(marks, 2);
    }

    // A citation is one unit on the page: at whatever width the note is read,
    // the line never breaks inside "[ ver 14 15 ]" nor between it and its
    // speech bubble, tappable or not, in a section or a summary line. The
    // text around it still wraps.
    void citationsAreNeverBrokenAcrossLines_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("tappable");
        QTest::addColumn<bool>("rich");
        const QString before = QStringLiteral("Refiere que durante la semana tuvo dificultades para dormir y ");
        const QString after = QStringLiteral(" lo vincula con la discusión del martes con su hermana.");
        // The label is rewritten from the source: parentheses become spaced brackets and the comma
        // goes, so "(ver 14, 15)" is shown as "[ ver 14 15 ]".
        QTest::newRow("two turns") << before + "(ver 14, 15)" + after << "[ ver 14 15 ]" << true << false;
        QTest::newRow("one turn") << before + "(ver 23)" + after << "[ ver 23 ]" << true << false;
        QTest::newRow("a range") << before + "(ver 3, 5-7)" + after << "[ ver 3 5-7 ]" << true << false;
        QTest::newRow("a range with a dash") << before + "(ver 3, 5–7)" + after << "[ ver 3 5–7 ]" << true << false;
        QTest::newRow("not tappable") << before + "(ver 14, 15)" + after << "[ ver 14 15 ]" << false << false;
        QTest::newRow("summary line") << before + "(ver 23, 24)" + after << "[ ver 23 24 ]" << true << true;
    }
    void citationsAreNeverBrokenAcrossLines()
    {
        QFETCH(QString, texto);
        QFETCH(QString, label);
        QFETCH(bool, tappable);
        QFETCH(bool, rich);
        const NoteTextView::OnCita onCita = tappable ? NoteTextView::OnCita([](const QList<qint64> &) {})
                                                     : NoteTextView::OnCita();
        // Held through the base class so that the same measurements run on both the section widget
        // and the summary-line widget.
        std::unique_ptr<NoteTextView> view;
        if (rich) {
            view = std::make_unique<NoteRichText>(NoteRichText::Params{texto, {}, onCita, {}});
        } else {
            NoteMarkdown::Params params;
            params.texto = texto;
            params.onCita = onCita;
            view = std::make_unique<NoteMarkdown>(params);
        }
        QVERIFY2(view->shownText().contains(label), qPrintable(view->shownText()));
        // Where the label stands in the document, whatever keeps it whole.
        QString pattern;
        // Builds a pattern that accepts a plain or a no-break space wherever the label has a
        // space, and an optional word joiner (U+2060) after an en dash. It is matched against
        // toRawText() because toPlainText() would turn no-break spaces into plain ones.
        for (const QChar c : label) {
            if (c == QLatin1Char(' '))
                pattern += QStringLiteral("[ \\x{00A0}]");
            else
                pattern += QRegularExpression::escape(QString(c)) + (c == QChar(0x2013) ? QStringLiteral("\\x{2060}?") : QString());
        }
        const QRegularExpressionMatch match = QRegularExpression(pattern).match(view->document()->toRawText());
        QVERIFY(match.hasMatch());
        // The unit ends with the speech bubble when the citation is tappable.
        const int at = int(match.capturedStart());
        // capturedEnd() is one past the closing bracket, hence the -1. A tappable citation has two
        // more characters, the second being the bubble. For "[ ver 14 15 ]", 13 characters long,
        // the bracket is at + 12 and the bubble at + 14.
        const int last = int(match.capturedEnd()) - 1 + (tappable ? 2 : 0);
        int wrapped = 0;
        // From the narrowest a note column gets (a citation fits on a line).
        for (int width = 150; width <= 460; width += 3) {
            view->resize(width, view->heightForWidth(width));
            QTextDocument *document = view->document();
            // The width is set on the document itself because a widget that is never shown does
            // not get its resize event straight away.
            document->setTextWidth(width);
            const QTextBlock block = document->findBlock(at);
            QTextLayout *layout = block.layout();
            QVERIFY(layout && layout->lineCount() > 0);
            if (layout->lineCount() > 1)
                ++wrapped;
            // Line lookup takes positions relative to the block, while at and last count from the
            // start of the document.
            const QTextLine firstLine = layout->lineForTextPosition(at - block.position());
            const QTextLine lastLine = layout->lineForTextPosition(last - block.position());
            QVERIFY(firstLine.isValid() && lastLine.isValid());
            QVERIFY2(firstLine.lineNumber() == lastLine.lineNumber(),
                     qPrintable(QStringLiteral("%1 px: \"%2\" split between lines %3 and %4")
                                    .arg(width)
                                    .arg(label)
                                    .arg(firstLine.lineNumber())
                                    .arg(lastLine.lineNumber())));
        }
        // The sentence around it did wrap at these widths.
        QVERIFY(wrapped > 0);
    }

    // A bulleted list is one list: every item carries the same bullet, at the
    // same indent, whatever surrounds it.
    void bulletsAreAllTheSame_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("items");
        QTest::newRow("tight") << QStringLiteral("- uno\n- dos\n- tres\n- cuatro") << 4;
        // Blank lines between items make the list loose in Markdown, but it must still end up as a
        // single list.
        QTest::newRow("loose") << QStringLiteral("- uno\n\n- dos\n\n- tres") << 3;
        QTest::newRow("after prose") << QStringLiteral("Tareas:\n\n- uno (ver 2)\n- dos\n- tres (ver 4)") << 3;
        QTest::newRow("bold items") << QStringLiteral("- **uno**\n- dos *bis*\n- tres\n- cuatro\n- cinco") << 5;
    }

    void bulletsAreAllTheSame()
    {
        QFETCH(QString, markdown);
        QFETCH(int, items);
        NoteMarkdown::Params params;
        params.texto = markdown;
        params.onCita = [](const QList<qint64> &) {};
        NoteMarkdown view(params);
        view.resize(400, 300);
        view.heightForWidth(400);
        QList<QTextList *> lists;
        // Each property goes into a set, so one element left at the end means that all the items
        // agree.
        QSet<int> styles;
        QSet<int> indents;
        QSet<QString> bulletFonts;
        int listed = 0;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            QTextList *list = block.textList();
            if (!list)
                continue;
            ++listed;
            if (!lists.contains(list))
                lists.append(list);
            styles.insert(int(list->format().style()));
            indents.insert(list->format().indent());
            // The bullet is drawn in the block's character format.
            const QFont font = block.charFormat().font();
            // Both size units are recorded, so an item sized in points differs from one sized in
            // pixels even in the same family.
            bulletFonts.insert(QStringLiteral("%1/%2/%3").arg(font.pixelSize()).arg(font.pointSizeF()).arg(font.family()));
            // The indent must come from the list format alone. A block indent would add to it and
            // push that item further right.
            QCOMPARE(block.blockFormat().indent(), 0);
        }
        QCOMPARE(listed, items);
        QCOMPARE(lists.size(), 1);
        QCOMPARE(styles, QSet<int>{int(QTextListFormat::ListDisc)});
        QCOMPARE(indents, QSet<int>{1});
        QCOMPARE(bulletFonts.size(), 1);
        testing_support::showScreen(&view, QSize(400, 220));
        // The row name becomes part of the image name, with spaces turned into hyphens: "after
        // prose" gives "note-markdown-bullets-after-prose". An empty result from saveScreen fails
        // the row.
        QVERIFY(!testing_support::saveScreen(&view, QStringLiteral("note-markdown-bullets-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'))
                     .isEmpty());
    }

    // Each photo is kept under its own key, so another id never reuses it.
    void photosAreKeyedById()
    {
        NoteMarkdown::Params params;
        params.texto = QStringLiteral("![](nota-imagen:5)\n\n![](nota-imagen:6)");
        // Only photo 5 has an entry. Photo 6 is left out on purpose, so it must get its own state
        // object and report failure instead of borrowing from 5.
        params.imagenUrls = {{QStringLiteral("5"), QString()}};
        NoteMarkdown view(params);
        view.resize(400, 600);
        view.heightForWidth(400);
        QVERIFY(view.findChild<NoteImageState *>(QStringLiteral("nota-foto-5")));
        QVERIFY(view.findChild<NoteImageState *>(QStringLiteral("nota-foto-6")));
        QVERIFY(view.findChild<NoteImageState *>(QStringLiteral("nota-foto-6"))->failed());
        // Both photos must take up room, one below the other, even though neither has a picture to
        // show.
        QVERIFY(view.heightForWidth(400) >= 2 * NoteImageState::kPlaceholderMinHeight);
    }
};

// Supplies main() with the application object that widgets need. The .moc include follows because
// a Q_OBJECT class defined in a .cpp file needs its generated code compiled into the same file.
QTEST_MAIN(TestNoteMarkdownView)
#include "test_note_markdown_view.moc"
