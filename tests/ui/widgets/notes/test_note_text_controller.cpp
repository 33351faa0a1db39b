/*
 * Checks the controller that sits between a note's delta and the QTextDocument an editor shows. A
 * test builds a delta with the small helpers, hands it to a controller, changes it through the
 * controller, the toolbar, the clipboard or mouse clicks, and reads the outcome back as delta,
 * plain text, markdown or character attributes. Positions are offsets into the whole note, and a
 * line end counts as one. Editors and toolbars point at a controller they do not own, so lifetimes
 * matter: one test deletes the controller first on purpose.
 */
#include "ui/widgets/notes/note_text_controller.h"

#include "text/cita_marking.h"
#include "text/note_markdown.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/notes/note_editor.h"
#include "ui/widgets/notes/note_toolbar.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

using namespace ui;

// Must stand at global scope, outside namespace ui. It makes the delta known to Qt's meta-type
// system, which addColumn and QFETCH use to store a row's value and hand it back.
Q_DECLARE_METATYPE(ui::NoteDelta)

namespace {

// A leaf is a text run or an embed, so one list can mix both, as the "embeds" row does. Without a
// block argument the line is a plain paragraph.
NoteLine line(QList<NoteLeaf> leaves, NoteBlockFormat block = NoteBlockFormat::paragraph())
{
    return NoteLine{std::move(leaves), block};
}

NoteRun run(const QString &text, NoteInline attrs = {})
{
    return NoteRun{text, attrs};
}

// Returns a fresh value that a caller can add to: the round trip's mixed starts from bold() and
// then sets italic.
NoteInline bold()
{
    NoteInline a;
    a.bold = true;
    return a;
}

} // namespace

class TestNoteTextController : public QObject
{
    Q_OBJECT

private slots:
    // Every block, inline and embed kind survives delta -> document -> delta.
    void roundTripsEveryKind_data()
    {
        QTest::addColumn<NoteDelta>("delta");
        NoteInline italic;
        italic.italic = true;
        NoteInline strike;
        strike.strike = true;
        NoteInline code;
        code.code = true;
        NoteInline link;
        link.link = QStringLiteral("https://halvora.app");
        NoteInline cita;
        // Set by hand, without marcarCitas, so the row shows that the controller itself keeps the
        // mark in both directions.
        cita.cita = QStringLiteral("cita:3,5");
        NoteInline mixed = bold();
        mixed.italic = true;
        QTest::newRow("paragraphs") << NoteDelta({line({run("Uno")}), line({run("Dos")})});
        QTest::newRow("inline kinds") << NoteDelta({line({run("a", bold()), run(" b", italic), run(" c", strike),
                                                         run(" d", code), run(" e", link), run(" (ver 3, 5)", cita),
                                                         run(" f", mixed)})});
        QTest::newRow("headers") << NoteDelta({line({run("Plan")}, NoteBlockFormat::header(1)),
                                              line({run("Sub")}, NoteBlockFormat::header(3)), line({run("texto")})});
        // The second argument of list() is the nesting level. The items go one level in and back
        // out, and the closing paragraph must not be drawn into the list.
        QTest::newRow("bullets nested") << NoteDelta(
            {line({run("a")}, NoteBlockFormat::list(NoteBlockKind::bullet)),
             line({run("a1")}, NoteBlockFormat::list(NoteBlockKind::bullet, 1)),
             line({run("b")}, NoteBlockFormat::list(NoteBlockKind::bullet)), line({run("fin")})});
        QTest::newRow("ordered") << NoteDelta({line({run("uno")}, NoteBlockFormat::list(NoteBlockKind::ordered)),
                                              line({run("dos")}, NoteBlockFormat::list(NoteBlockKind::ordered))});
        QTest::newRow("checklist") << NoteDelta({line({run("hecho")}, NoteBlockFormat::list(NoteBlockKind::checked)),
                                                line({run("falta")}, NoteBlockFormat::list(NoteBlockKind::unchecked))});
        QTest::newRow("quote and code") << NoteDelta({line({run("dicho")}, NoteBlockFormat::quote()),
                                                     line({run("x = 1")}, NoteBlockFormat::code(QStringLiteral("py")))});
        // An image between two runs, a divider alone on its line and an image with a web address:
        // an embed must keep its place in the text and its source as given.
        QTest::newRow("embeds") << NoteDelta({line({run("antes "), NoteEmbed::image(QStringLiteral("nota-imagen:7")),
                                                    run(" después")}),
                                              line({NoteEmbed::divider()}),
                                              line({NoteEmbed::image(QStringLiteral("https://otra"))})});
        // A QTextDocument holds at least one block even when empty, so the reading of that block
        // has to agree with what a default-built delta reports.
        QTest::newRow("empty") << NoteDelta();
    }
    // debugText() is compared first, so a failed row prints both structures. plainText() and
    // length() must agree too, which covers how embeds and line ends are counted.
    void roundTripsEveryKind()
    {
        QFETCH(NoteDelta, delta);
        NoteTextController controller(delta);
        QCOMPARE(controller.delta().debugText(), delta.debugText());
        QCOMPARE(controller.plainText(), delta.plainText());
        QCOMPARE(controller.length(), delta.length());
    }

    // A citation reads at 4.5:1 or better on the note's surfaces in the theme
    // it is laid out in, whatever editor was opened before (the dark compact
    // editor drew them at about 3:1).
    void citationsAreReadableInEitherTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // The row's theme is the one measured; the other is current while a first editor is built. A
    // colour kept from that editor would show up here as the wrong ink.
    void citationsAreReadableInEitherTheme()
    {
        QFETCH(bool, dark);
        const AppPalette &theme = dark ? AppPalette::dark() : AppPalette::light();
        const AppPalette &other = dark ? AppPalette::light() : AppPalette::dark();
        // An editor opened under the other theme first.
        AppPalette::setCurrent(other);
        {
            // The inner scope destroys this editor and its controller before the theme changes, so
            // only state that outlives them can carry over.
            NoteTextController earlier(NoteDelta({line({run("Antes")})}));
            NoteEditor::Params params;
            params.controller = &earlier;
            NoteEditor before(params);
        }
        AppPalette::setCurrent(theme);
        NoteInline cita;
        cita.cita = QStringLiteral("cita:3");
        NoteTextController controller(NoteDelta({line({run("Dijo "), run("(ver 3)", cita)})}));
        QTextCursor cursor(controller.document());
        // "Dijo " takes 0 to 4 and the reference 5 to 11. charFormat() describes the character
        // before the cursor, so 7 reads the "v" at 6, inside the reference.
        cursor.setPosition(7);
        const QColor ink = cursor.charFormat().foreground().color();
        for (const QColor &under : {theme.surface, theme.background, theme.surfaceMuted})
            QVERIFY2(AppPalette::contrastRatio(ink, under) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), under.name()).arg(AppPalette::contrastRatio(ink, under))));
        // The current palette is shared by the whole test program, so the light one is set for the
        // tests that follow.
        AppPalette::setCurrent(AppPalette::light());
    }

    void markdownLoadsAndSavesUnchanged()
    {
        const QString markdown = QStringLiteral("**Motivo**\n\nDuerme mal.\n\n- uno\n- dos\n\n1. a\n2. b\n\n![](nota-imagen:9)\n\n");
        NoteTextController controller(markdownToDelta(markdown));
        // The expected side uses the same two converters without the controller, so spacing they
        // normalise themselves does not count; a difference comes from the document in between.
        QCOMPARE(deltaToMarkdown(controller.delta()), deltaToMarkdown(markdownToDelta(markdown)));
        QCOMPARE(controller.imageSources(), QStringList{QStringLiteral("nota-imagen:9")});
    }

    // Each change reports its position and the text it put there.
    void changesCarryTheirInsertedText()
    {
        NoteTextController controller(NoteDelta({line({run("Paciente refiere")})}));
        QList<NoteChange> changes;
        connect(&controller, &NoteTextController::changed, this, [&](const NoteChange &c) { changes.append(c); });
        // The text has 16 characters, so this appends. It must give exactly one report, and the 9
        // characters of " angustia" carry the caret from 16 to 25.
        controller.replaceText(16, 0, QStringLiteral(" angustia"));
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].position, 16);
        QCOMPARE(changes[0].inserted, QStringLiteral(" angustia"));
        QCOMPARE(controller.selection().start(), 25);
        changes.clear();
        controller.setCaret(0);
        controller.typeText(QStringLiteral("¡"));
        QCOMPARE(changes.last().inserted, QStringLiteral("¡"));
        // The last line is closed by a line break as well, so even a one-line note reads with one
        // at its end.
        QCOMPARE(controller.plainText(), QStringLiteral("¡Paciente refiere angustia\n"));
        // A line break splits the line and counts one position.
        controller.replaceText(1, 0, QStringLiteral("\n"));
        QCOMPARE(controller.delta().lines().size(), 2);
    }

    // New text takes the attributes of the character before it, as typing does.
    void insertedTextInheritsTheCharacterBefore()
    {
        NoteTextController controller(NoteDelta({line({run("Plan", bold()), run(" libre")})}));
        // Position 4 follows the bold "n" at 3, so "!" is bold although a plain space comes after
        // it. The text is then "Plan! libre", where position 10 follows the plain "r" at 9.
        controller.replaceText(4, 0, QStringLiteral("!"));
        QVERIFY(controller.inlineAt(4).bold);
        controller.replaceText(10, 0, QStringLiteral("?"));
        QVERIFY(!controller.inlineAt(10).bold);
    }

    void readOnlySwitchReachesTheEditor()
    {
        NoteTextController controller;
        // Built while the controller is still writable, so the read-only state checked below can
        // only have come from the later switch.
        NoteEditor editor({&controller});
        QSignalSpy spy(&controller, &NoteTextController::readOnlyChanged);
        controller.setReadOnly(true);
        QVERIFY(editor.textEdit()->isReadOnly());
        // Setting the value it already has emits nothing, so the spy still counts 1.
        controller.setReadOnly(true);
        QCOMPARE(spy.count(), 1);
        controller.setReadOnly(false);
        QVERIFY(!editor.textEdit()->isReadOnly());
    }

    // The marks of live references follow the text through marcarCitas.
    void marcarCitasMarksAndUnmarksReferences()
    {
        // "Refiere " takes 0 to 7, so the reference starts at 8, and "(ver 3, 5)" is 10 characters
        // long. Marking splits the single run into three leaves: before, reference, after.
        NoteTextController controller(NoteDelta({line({run("Refiere (ver 3, 5) y más")})}));
        marcarCitas(controller);
        QCOMPARE(controller.citaRuns().size(), 1);
        QCOMPARE(controller.citaRuns().first().inicio, 8);
        QCOMPARE(controller.citaRuns().first().largo, 10);
        QVERIFY(controller.inlineAt(8).cita.has_value());
        QCOMPARE(controller.delta().lines().first().leaves.size(), 3);
        // Breaking the reference removes the mark.
        controller.replaceText(9, 3, QString());
        // Without "ver" the text reads "( 3, 5)". Marking runs again over the changed text and has
        // to clear a mark that no longer matches.
        marcarCitas(controller);
        QVERIFY(controller.citaRuns().isEmpty());
        QVERIFY(!controller.inlineAt(8).cita.has_value());
        // The mark never reaches markdown.
        QVERIFY(!deltaToMarkdown(controller.delta()).contains(QStringLiteral("cita:")));
    }

    // A live reference is one unit in an editor of any width: the line never
    // breaks inside "(ver 14)", the caret stays where the therapist left
    // it, and what the note keeps reads ordinary spaces.
    void aReferenceNeverBreaksInsideTheEditor()
    {
        const QString text = QStringLiteral("Dice que se siente evaluada por su jefa en cada reunión (ver 14). Sigue");
        NoteTextController controller(NoteDelta({line({run(text)})}));
        // Puts the caret inside the reference, between the space and "14", where a rewrite of the
        // characters around it could push it away.
        controller.setCaret(text.indexOf(QStringLiteral(" 14")) + 1);
        const int caret = controller.selection().start();
        marcarCitas(controller);
        QCOMPARE(controller.selection().start(), caret);
        QCOMPARE(controller.plainText(), text + QLatin1Char('\n'));
        QCOMPARE(deltaToMarkdown(controller.delta()).trimmed(), text);
        // from is 56 and to is 64. Offsets found in the source string also hold in the document,
        // because marking keeps the length of the text.
        const int from = int(text.indexOf(QStringLiteral("(ver")));
        const int to = from + int(QStringLiteral("(ver 14)").size());
        // Laying the same document out at 58 widths, 120 to 519 px, moves the break through the
        // text. A line may end at 56 or earlier, or at 64 or later; an end from 57 to 63 would
        // split the reference. Line offsets count from the start of the block, which for the first
        // block is the start of the document.
        for (int width = 120; width <= 520; width += 7) {
            QTextDocument *document = controller.document();
            document->setTextWidth(width);
            const QTextLayout *layout = document->firstBlock().layout();
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine textLine = layout->lineAt(i);
                const int end = textLine.textStart() + textLine.textLength();
                QVERIFY2(end <= from || end >= to,
                         qPrintable(QStringLiteral("a line ends inside the reference at %1 px").arg(width)));
            }
        }
        // Broken, the reference gives its spaces back.
        controller.replaceText(from, 1, QString());
        marcarCitas(controller);
        QVERIFY(controller.citaRuns().isEmpty());
        // toRawText() is needed because toPlainText() turns no-break spaces into ordinary ones and
        // would hide any that stayed.
        QVERIFY(!controller.document()->toRawText().contains(QChar::Nbsp));
    }

    // The toolbar only ever adds formats.
    void toolbarNeverRemovesAFormat()
    {
        NoteTextController controller(NoteDelta({line({run("Plan", bold()), run(" semanal")}),
                                                 line({run("uno")}, NoteBlockFormat::list(NoteBlockKind::bullet))}));
        NoteToolbar toolbar({&controller});
        // "Plan" is already bold, the case in which a toggling button would take the format off.
        controller.setSelection(0, 4);
        toolbar.findChild<QToolButton *>(QStringLiteral("note-bold"))->click();
        QVERIFY(controller.inlineAt(0).bold);
        // The whole line: "Plan" stays bold, " semanal" becomes bold.
        controller.setSelection(0, 12);
        toolbar.findChild<QToolButton *>(QStringLiteral("note-bold"))->click();
        for (int i = 0; i < 12; ++i)
            QVERIFY(controller.inlineAt(i).bold);
        // Clicked twice on purpose: a toggle would end where it began, while here the text must be
        // italic after both clicks and still bold.
        toolbar.findChild<QToolButton *>(QStringLiteral("note-italic"))->click();
        toolbar.findChild<QToolButton *>(QStringLiteral("note-italic"))->click();
        QVERIFY(controller.inlineAt(3).italic && controller.inlineAt(3).bold);
        // A bullet line pressed again stays a bullet line.
        controller.setCaret(14);
        // The first line takes 0 to 11 and its end 12, so 14 lies inside "uno". The numbered
        // button may then change the kind of list, from bullet to ordered.
        toolbar.findChild<QToolButton *>(QStringLiteral("note-bullets"))->click();
        QCOMPARE(controller.delta().lines()[1].block.kind, NoteBlockKind::bullet);
        toolbar.findChild<QToolButton *>(QStringLiteral("note-numbered"))->click();
        QCOMPARE(controller.delta().lines()[1].block.kind, NoteBlockKind::ordered);
        // "Subtítulo" makes a selected line bold, saved between "**".
        NoteTextController plain(NoteDelta({line({run("Objetivos")})}));
        NoteToolbar second({&plain});
        plain.setSelection(0, 9);
        QToolButton *subtitle = nullptr;
        for (QToolButton *b : second.findChildren<QToolButton *>())
            if (b->accessibleName() == QStringLiteral("Subtítulo"))
                subtitle = b;
        QVERIFY(subtitle);
        subtitle->click();
        QCOMPARE(deltaToMarkdown(plain.delta()).trimmed(), QStringLiteral("**Objetivos**"));
        // With a bare caret, bold applies to what is typed next.
        plain.setCaret(9);
        // Position 9 is the end of the text and nothing is selected, so the format has to wait for
        // typeText(). " hoy" then takes 9 to 12, and 10 is its "h".
        second.findChild<QToolButton *>(QStringLiteral("note-italic"))->click();
        plain.typeText(QStringLiteral(" hoy"));
        QVERIFY(plain.inlineAt(10).italic);
    }

    // A controller deleted while its editor is still around (a cancelled
    // section's text replaced by a new one): the editor lets go of the text
    // that went with it, shows an empty field, and paints, takes a new
    // controller and is deleted without reading freed memory.
    void anEditorOutlivesItsController()
    {
        // On the heap, so that the test can delete it while the editor, a local, lives on.
        auto *controller = new NoteTextController(NoteDelta({line({run("Motivo de consulta")})}));
        NoteEditor editor({controller});
        editor.resize(400, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QCOMPARE(editor.textEdit()->toPlainText(), QStringLiteral("Motivo de consulta"));
        // Kept only to compare addresses; after the delete it must not be dereferenced.
        const QTextDocument *gone = controller->document();
        delete controller;
        QVERIFY(editor.textEdit()->document() != gone);
        QCOMPARE(editor.textEdit()->toPlainText(), QString());
        // grab() paints the widget at once, which would touch the old document if the editor still
        // held it.
        QVERIFY(!editor.grab().isNull());
        // Declared after the editor and so destroyed before it: at the end of the test the editor
        // loses a controller once more and is then deleted without one.
        NoteTextController next(NoteDelta({line({run("Plan")})}));
        editor.setParams({&next});
        QCOMPARE(editor.textEdit()->toPlainText(), QStringLiteral("Plan"));
        QVERIFY(!editor.grab().isNull());
    }

    // Pasting brings plain text only.
    void pasteStaysPlain()
    {
        NoteTextController controller;
        NoteEditor editor({&controller});
        editor.resize(400, 300);
        editor.show();
        // The clipboard takes ownership of this object, so it is not deleted here. "segunda" is
        // only in the plain text, so the comparison shows which of the two formats was used.
        auto *mime = new QMimeData;
        mime->setHtml(QStringLiteral("<b>Negrita</b> <img src='https://x/y.png'>"));
        mime->setText(QStringLiteral("Negrita\nsegunda"));
        QApplication::clipboard()->setMimeData(mime);
        editor.textEdit()->setFocus();
        editor.textEdit()->paste();
        QCOMPARE(controller.plainText(), QStringLiteral("Negrita\nsegunda\n"));
        // The 7 characters of "Negrita", bold in the HTML, must carry no format.
        for (int i = 0; i < 7; ++i)
            QVERIFY(controller.inlineAt(i).isPlain());
        QVERIFY(controller.imageSources().isEmpty());
    }

    // A tap inside a reference opens it and leaves the caret; a tap just
    // after it places the caret.
    void tapInsideReferenceCallsOnCita()
    {
        NoteTextController controller(NoteDelta({line({run("Refiere (ver 3, 5). Sigue")})}));
        QList<QList<qint64>> taps;
        NoteEditor::Params params;
        params.controller = &controller;
        // The callback refers to taps, so the list is declared before the editor that is given it
        // and outlives that editor.
        params.onCita = [&](const QList<qint64> &ordenes) { taps.append(ordenes); };
        NoteEditor editor(params);
        editor.resize(500, 200);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTextEdit *surface = editor.textEdit();
        controller.setCaret(0);
        QCoreApplication::processEvents();

        // cursorRect() gives viewport coordinates, which is what mouseClick() on the viewport
        // expects. A dx of 1 moves the point into the character that starts at the position, off
        // the border with the one before.
        auto pointAt = [&](int position, int dx) {
            QTextCursor c(controller.document());
            c.setPosition(position);
            const QRect r = surface->cursorRect(c);
            return QPoint(r.left() + dx, r.center().y());
        };
        // Inside "(ver 3, 5)": between "v" and "e".
        QTest::mouseClick(surface->viewport(), Qt::LeftButton, {}, pointAt(10, 1));
        // The reference covers 8 to 17, so 10 is inside it and 18 is the full stop. The extra
        // parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(taps, (QList<QList<qint64>>{{3, 5}}));
        QCOMPARE(controller.selection().start(), 0);
        QCOMPARE(editor.characterAt(pointAt(10, 1)), 10);
        // Just after the closing parenthesis (on the "." that follows).
        QTest::mouseClick(surface->viewport(), Qt::LeftButton, {}, pointAt(18, 1));
        QCOMPARE(taps.size(), 1);
        QVERIFY(controller.selection().start() >= 18);
        // Without onCita every tap places the caret.
        params.onCita = {};
        editor.setParams(params);
        // The same point as the first tap, which left the caret at 0. With no callback it moves
        // the caret to 10, and taps still holds one entry.
        QTest::mouseClick(surface->viewport(), Qt::LeftButton, {}, pointAt(10, 1));
        QCOMPARE(taps.size(), 1);
        QCOMPARE(controller.selection().start(), 10);
    }
};

QTEST_MAIN(TestNoteTextController)
#include "test_note_text_controller.moc"
