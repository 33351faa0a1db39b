/*
 * Checks the note document: its lines of text runs and embeds, the positions that address them,
 * and the edits made through those positions. Documents are built by hand, edited by position and
 * length, and compared whole with the expected document. The comparisons lean on one rule tested
 * early on, that runs are kept in a normal form.
 */
#include "text/note_delta.h"

#include "support/note_doc_builders.h"

#include <QTest>

using namespace ui;
using namespace notedoc;

class TestNoteDelta : public QObject
{
    Q_OBJECT

private slots:
    void emptyDocumentHasOneEmptyLine()
    {
        const NoteDelta empty;
        QCOMPARE(empty.lines().size(), 1);
        QVERIFY(empty.isEmpty());
        QCOMPARE(empty.plainText(), QStringLiteral("\n"));
        // A list with no lines still gives the one empty line, so code may count on a first line
        // being there.
        QCOMPARE(NoteDelta(QList<NoteLine>{}), empty);
    }

    void normalisesRuns()
    {
        // The empty run disappears and neighbours of equal format merge, taking five runs down to
        // two.
        const NoteDelta merged = doc({para({plain("a"), plain(""), plain("b"), bold("c"), bold("d")})});
        QCOMPARE(merged.lines().first().leaves.size(), 2);
        QCOMPARE(merged, doc({para({plain("ab"), bold("cd")})}));
        QVERIFY(merged != doc({para({plain("ab"), italic("cd")})}));
    }

    void positionsCountEmbedsAndLineEnds()
    {
        const NoteDelta documento = doc({para({plain("ab"), NoteEmbed::image("nota-imagen:1"), plain("c")}),
                                         line(bullet(), {NoteEmbed::divider()})});
        // An embed fills one position, written as U+FFFC, and each line end fills one more, the
        // last included: 5 for the first line and 2 for the second make 7.
        QCOMPARE(documento.plainText(), QStringLiteral("ab\uFFFCc\n\uFFFC\n"));
        QCOMPARE(documento.length(), int(documento.plainText().size()));
    }

    void replace_data()
    {
        QTest::addColumn<NoteDelta>("before");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<NoteDelta>("after");
        QTest::newRow("typing takes the format before the cursor")
            << doc({para({bold("ab"), plain("c")})}) << 2 << 0 << "x" << doc({para({bold("abx"), plain("c")})});
        QTest::newRow("at a line start, the format after it")
            << doc({para({italic("ab")})}) << 0 << 0 << "x" << doc({para({italic("xab")})});
        QTest::newRow("new line keeps the block format")
            << doc({line(ordered(1), {plain("abcd")})}) << 2 << 0 << "\n"
            << doc({line(ordered(1), {plain("ab")}), line(ordered(1), {plain("cd")})});
        // The joined line takes the block format of the second line, here the bullet, and not that
        // of the paragraph it is joined to.
        QTest::newRow("removing a line end joins lines")
            << doc({para({plain("ab")}), line(bullet(), {plain("cd")})}) << 2 << 1 << ""
            << doc({line(bullet(), {plain("abcd")})});
        QTest::newRow("removing across an embed")
            << doc({para({plain("a"), NoteEmbed::image("x"), plain("b")})}) << 1 << 1 << ""
            << doc({para({plain("ab")})});
        // The document is 3 positions long, so a removal of 10 is cut short and one empty line
        // remains.
        QTest::newRow("the final line end stays")
            << doc({para({plain("ab")})}) << 0 << 10 << "" << NoteDelta();
    }

    void replace()
    {
        QFETCH(NoteDelta, before);
        QFETCH(int, position);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(NoteDelta, after);
        NoteDelta documento = before;
        documento.replace(position, removed, inserted);
        QCOMPARE(documento, after);
    }

    void formatCitaTouchesOnlyTextInTheRange()
    {
        NoteDelta documento = doc({para({plain("ab"), NoteEmbed::image("x"), bold("cd")}), para({plain("ef")})});
        // Positions 1 to 7 run from "b" to "f" across the embed at 2 and the line end at 5,
        // neither of which changes. The bold of "cd" stays beside the mark.
        documento.formatCita(1, 7, QStringLiteral("cita:1"));
        QCOMPARE(documento, doc({para({plain("a"), cita("b", "cita:1"), NoteEmbed::image("x"),
                                       cita("cd", "cita:1", NoteInline{true})}),
                                 para({cita("ef", "cita:1")})}));
        // A length past the end is accepted, and with the marks gone the split runs merge again.
        documento.formatCita(0, 100, std::nullopt);
        QCOMPARE(documento, doc({para({plain("ab"), NoteEmbed::image("x"), bold("cd")}), para({plain("ef")})}));
    }
};

QTEST_GUILESS_MAIN(TestNoteDelta)
#include "test_note_delta.moc"
