/*
 * Checks how references such as "(ver 4)" in a note get their cita marks and lose them again. Text
 * is typed or replaced in a document, the references are marked, and the result is compared with a
 * document built by hand. A recording editor stands in where the calls themselves matter, and the
 * plan of removals and marks is also tested alone, on bare text and runs.
 */
#include "text/cita_marking.h"

#include "support/note_doc_builders.h"

#include <QTest>

using namespace ui;
using namespace notedoc;

namespace {

// An editor over a plain document that records what it was asked to format,
// the way the note editor's controller reports changes.
class RecordingEditor : public CitaEditable
{
public:
    // The parameter hides the member of the same name, so the move takes from the argument.
    explicit RecordingEditor(NoteDelta documento) : documento(std::move(documento)) {}

    QString plainText() const override { return documento.plainText(); }
    QList<CitaRun> citaRuns() const override { return citaRunsOf(documento); }
    void formatCita(int inicio, int largo, const CitaAttribute &attribute) override
    {
        // Logged as start+length=value, with "none" for a removal: clearing five characters at 0
        // gives "0+5=none".
        calls << QStringLiteral("%1+%2=%3").arg(inicio).arg(largo).arg(attribute.valor.value_or("none"));
        // The change is applied too, so a test can compare both the calls and the document they
        // lead to.
        documento.formatCita(inicio, largo, attribute.valor);
    }

    NoteDelta documento;
    QStringList calls;
};

// Marks the references again after each single character, so half-written states such as "(ver 4"
// go through the marking as well. Pasting the text whole would skip them.
void type(NoteDelta &documento, int position, const QString &text)
{
    for (QChar c : text) {
        documento.replace(position++, 0, QString(c));
        marcarCitas(documento);
    }
}

} // namespace

// Columns of a test table need a type known to Qt's meta-type system; the macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(CitaPlan)

class TestCitaMarking : public QObject
{
    Q_OBJECT

private slots:
    void attributeKey() { QCOMPARE(CitaAttribute::key(), QStringLiteral("cita")); }

    void typingAReferenceMarksIt()
    {
        NoteDelta documento = doc({para({plain("Refiere ")})});
        type(documento, 8, QStringLiteral("(ver 4"));
        // Not a reference until its parenthesis closes.
        QVERIFY(citaRunsOf(documento).isEmpty());
        // "Refiere " is 8 long and "(ver 4" is 6, so the closing parenthesis goes in at 14.
        type(documento, 14, QStringLiteral(")"));
        QCOMPARE(documento, doc({para({plain("Refiere "), cita("(ver 4)", "cita:4")})}));
    }

    void changingTheDigitRemarksIt()
    {
        NoteDelta documento = doc({para({plain("Refiere "), cita("(ver 4)", "cita:4")})});
        // The reference starts at 8 and its digit comes after the five characters "(ver ", at 13.
        documento.replace(13, 1, QStringLiteral("5"));
        // The new digit inherits the old mark until the references are marked again.
        QCOMPARE(citaRunsOf(documento), (QList<CitaRun>{{8, 7, QStringLiteral("cita:4")}}));
        marcarCitas(documento);
        QCOMPARE(documento, doc({para({plain("Refiere "), cita("(ver 5)", "cita:5")})}));
    }

    void deletingTheParenthesisRemovesTheMark()
    {
        NoteDelta documento = doc({para({plain("Refiere "), cita("(ver 4)", "cita:4")})});
        documento.replace(14, 1, QString());
        marcarCitas(documento);
        QCOMPARE(documento, doc({para({plain("Refiere (ver 4")})}));
    }

    void textTypedRightAfterAReferenceIsNotMarked()
    {
        NoteDelta documento = doc({para({cita("(ver 4)", "cita:4")})});
        // Position 7 is the end of the mark, where typed text takes the format before the cursor;
        // marking has to cut the mark back to the reference.
        type(documento, 7, QStringLiteral(" y"));
        QCOMPARE(documento, doc({para({cita("(ver 4)", "cita:4"), plain(" y")})}));
    }

    void aDocumentAlreadyMarkedIsLeftAlone()
    {
        RecordingEditor editor(doc({para({plain("a "), cita("(ver 1)", "cita:1"), plain(" b")}),
                                    para({bold("c "),
                                          cita("(ver 2, 3)", "cita:2,3", NoteInline{true})})}));
        // Comparing documents alone would miss a mark taken off and put back, hence the check that
        // no call was made.
        const NoteDelta before = editor.documento;
        marcarCitas(editor);
        QVERIFY2(editor.calls.isEmpty(), qPrintable(editor.calls.join(u' ')));
        QCOMPARE(editor.documento, before);
    }

    void staleMarksAreRemovedBeforeReferencesAreMarked()
    {
        RecordingEditor editor(doc({para({cita("viejo", "cita:9"), plain(" (ver 2) "), cita("x", "otro")}),
                                    para({NoteEmbed::image("nota-imagen:1"), plain(" (VER 3-4)")})}));
        marcarCitas(editor);
        // Positions run on across lines: the first line fills 0 to 14 and its end is 15, the image
        // is 16 and the space 17, so "(VER 3-4)" starts at 18.
        QCOMPARE(editor.calls, (QStringList{"0+5=none", "6+7=cita:2", "18+9=cita:3,4"}));
        // Values that are not references are none of this function's business.
        QCOMPARE(editor.documento,
                 doc({para({plain("viejo "), cita("(ver 2)", "cita:2"), plain(" "), cita("x", "otro")}),
                      para({NoteEmbed::image("nota-imagen:1"), plain(" "), cita("(VER 3-4)", "cita:3,4")})}));
    }

    void planCitas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<CitaRun>>("runs");
        QTest::addColumn<CitaPlan>("expected");
        QTest::newRow("nothing to do") << "sin citas" << QList<CitaRun>{} << CitaPlan{};
        QTest::newRow("new reference")
            << "a (ver 1)" << QList<CitaRun>{} << CitaPlan{{}, {{2, 7, "cita:1"}}};
        // A mark with the right value that is too short is simply widened, from 4 to all 8
        // characters, with nothing removed first.
        QTest::newRow("partly marked reference")
            << "(ver 12)" << QList<CitaRun>{{0, 4, "cita:12"}} << CitaPlan{{}, {{0, 8, "cita:12"}}};
        // A mark reaching past its reference is removed over its whole length of 8, then put back
        // over 7.
        QTest::newRow("mark wider than its reference")
            << "(ver 1)x" << QList<CitaRun>{{0, 8, "cita:1"}} << CitaPlan{{{0, 8}}, {{0, 7, "cita:1"}}};
        QTest::newRow("mark with another value")
            << "(ver 1)" << QList<CitaRun>{{0, 7, "cita:2"}} << CitaPlan{{{0, 7}}, {{0, 7, "cita:1"}}};
        QTest::newRow("other values ignored")
            << "texto" << QList<CitaRun>{{0, 5, "nota"}} << CitaPlan{};
        // Runs of 3 and 4 with the same value cover the 7 characters between them, which counts as
        // marked.
        QTest::newRow("split but complete marks")
            << "(ver 1)" << QList<CitaRun>{{0, 3, "cita:1"}, {3, 4, "cita:1"}} << CitaPlan{};
    }

    void planCitas()
    {
        QFETCH(QString, text);
        QFETCH(QList<CitaRun>, runs);
        QFETCH(CitaPlan, expected);
        // Without the ui:: the name would find this test method instead of the function under
        // test.
        const CitaPlan plan = ui::planCitas(text, runs);
        QCOMPARE(plan.quitar, expected.quitar);
        QCOMPARE(plan.marcar, expected.marcar);
    }
};

QTEST_GUILESS_MAIN(TestCitaMarking)
#include "test_cita_marking.moc"
