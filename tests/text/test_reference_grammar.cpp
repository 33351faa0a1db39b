/*
 * Pins down the grammar by which notes cite transcript turns: quotes, "(ver 3)" references, bare
 * number lists and parenthesised quote lists. A text is scanned into tokens, which the parser
 * turns into plain, quote and reference spans, dropping to plain text what it cannot accept.
 * Further slots cover the pieces around it: reading turn numbers, building labels, finding
 * references in the editor, deciding when typing triggers the picker, and choosing the turns to
 * show around a citation. Table rows fix the edge cases, and a seeded random comparison holds the
 * scanner to a regular expression of the same grammar.
 */
#include "text/reference_grammar.h"

#include <QRegularExpression>
#include <QTest>

#include <random>

using namespace ui;

namespace {

// Flattens spans into one string so that two lists can be compared as text and a failure shows
// both in readable form. A quote without a reference comes out with empty brackets, as in
// Q<“x”>[], which keeps it apart from one that has orders.
QString render(const QList<NoteSpan> &spans)
{
    auto orders = [](const QList<qint64> &ordenes) {
        QStringList parts;
        for (qint64 orden : ordenes)
            parts << QString::number(orden);
        return u'[' + parts.join(u',') + u']';
    };
    QStringList out;
    for (const NoteSpan &span : spans) {
        // The last branch uses std::get without a test, so it relies on NoteSpan holding nothing
        // but these three alternatives. A fourth kind would make it throw std::bad_variant_access.
        if (const auto *plain = std::get_if<NotePlain>(&span))
            out << QStringLiteral("P<%1>").arg(plain->texto);
        else if (const auto *quote = std::get_if<NoteQuote>(&span))
            out << QStringLiteral("Q<%1>%2").arg(quote->texto, orders(quote->ordenes));
        else {
            const auto &ref = std::get<NoteRef>(span);
            out << QStringLiteral("R<%1>%2").arg(ref.etiqueta, orders(ref.ordenes));
        }
    }
    return out.join(u' ');
}

// Short builders for the expected spans. Leaving out the orders in Q states that the quote found
// no reference to take.
NoteSpan P(const QString &texto) { return NotePlain{texto}; }
NoteSpan Q(const QString &texto, QList<qint64> ordenes = {}) { return NoteQuote{texto, ordenes}; }
NoteSpan R(const QString &etiqueta, QList<qint64> ordenes) { return NoteRef{etiqueta, ordenes}; }

// Both ends are included, so rangeOf(1, 3) gives 1, 2, 3. It only counts upwards: a start above
// the end gives an empty list.
QList<qint64> rangeOf(qint64 from, qint64 to)
{
    QList<qint64> list;
    for (qint64 i = from; i <= to; ++i)
        list << i;
    return list;
}

// A turn whose order is a plain data member. The equality operator lets whole lists be compared,
// text included.
struct Turno {
    qint64 orden;
    QString texto;
    bool operator==(const Turno &) const = default;
};

// The same idea with the order behind an accessor and of type int, so that excerptTurnos is also
// compiled and run against a type that has no public member to read.
class TurnoConAcceso
{
public:
    explicit TurnoConAcceso(int orden) : _orden(orden) {}
    int orden() const { return _orden; }

private:
    int _orden;
};

} // namespace

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestReferenceGrammar : public QObject
{
    Q_OBJECT

private slots:
    void parseNoteText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("maxOrden");
        QTest::addColumn<QList<NoteSpan>>("expected");
        // The limit is the order of the last turn, and an empty optional stands for having no
        // transcript. Both are named here because a bare 20 would reach the row as an int and not
        // match the column type.
        const std::optional<qint64> twenty = 20;
        const std::optional<qint64> none;

        QTest::newRow("empty") << QString() << twenty << QList<NoteSpan>{};
        QTest::newRow("plain only") << QStringLiteral("Sin citas.") << twenty
                                    << QList<NoteSpan>{P("Sin citas.")};
        QTest::newRow("ver reference")
            << QStringLiteral("Refiere insomnio (ver 12).") << twenty
            << QList<NoteSpan>{P("Refiere insomnio "), R("[ ver 12 ]", {12}), P(".")};
        QTest::newRow("quote takes the following range")
            << QStringLiteral("Dijo “no puedo dormir” (ver 4-6)") << twenty
            << QList<NoteSpan>{P("Dijo "), Q("“no puedo dormir”", {4, 5, 6})};
        // Punctuation and spaces between a quote and its reference vanish together with the
        // reference, whose orders move into the quote. The text after the reference keeps its
        // leading space.
        QTest::newRow("comma between quote and reference is dropped")
            << QStringLiteral("«sí», (ver 3) y más") << twenty
            << QList<NoteSpan>{Q("«sí»", {3}), P(" y más")};
        QTest::newRow("parenthesised quotes")
            << QStringLiteral("(“sí”, 3; “no”, 9)") << twenty
            << QList<NoteSpan>{Q("“sí”", {3}), Q("“no”", {9})};
        // 9 lies beyond the last turn, 5, and that one number turns the whole token into plain
        // text. Neither the valid 3 nor the quotes inside are rescued.
        QTest::newRow("parenthesised quotes beyond the transcript")
            << QStringLiteral("(“sí”, 3; “no”, 9)") << std::optional<qint64>(5)
            << QList<NoteSpan>{P("(“sí”, 3; “no”, 9)")};
        QTest::newRow("parenthesised quotes without transcript")
            << QStringLiteral("(“sí”, 3; “no”, 9)") << none
            << QList<NoteSpan>{P("(“sí”, 3; “no”, 9)")};
        QTest::newRow("parenthesised quotes with spaces and ranges")
            << QStringLiteral("( “a” , 1 ; \"b\",2 - 3 )") << twenty
            << QList<NoteSpan>{Q("“a”", {1}), Q("\"b\"", {2, 3})};
        // A semicolon must be followed directly by the closing parenthesis or by another quote,
        // with or without space before that quote. Here the outer token fails, so scanning goes on
        // inside it and finds the quote alone. The rest, ", 3; )", is no reference, and the quote
        // stays without orders.
        QTest::newRow("space after the last semicolon breaks the token")
            << QStringLiteral("(“a”, 3; )") << twenty
            << QList<NoteSpan>{P("("), Q("“a”"), P(", 3; )")};
        QTest::newRow("bare numbers") << QStringLiteral("(2, 7)") << twenty
                                      << QList<NoteSpan>{R("[ ver 2 7 ]", {2, 7})};
        QTest::newRow("bare numbers with inner spaces")
            << QStringLiteral("( 7, 9-10 )") << twenty
            << QList<NoteSpan>{R("[ ver 7 9-10 ]", {7, 9, 10})};
        // Bare numbers could be anything in a clinical note, so without a last turn to check them
        // against they stay text. The "ver" form further down needs no such check.
        QTest::newRow("bare numbers without transcript") << QStringLiteral("(2, 7)") << none
                                                         << QList<NoteSpan>{P("(2, 7)")};
        // The ends are 90 apart, so only 10 and 100 are kept. It also shows that "ver" references
        // are not held to the limit of 20.
        QTest::newRow("wide range keeps its ends")
            << QStringLiteral("(ver 10-100)") << twenty
            << QList<NoteSpan>{R("[ ver 10-100 ]", {10, 100})};
        // The distance is exactly 40, so the range is filled in. The orders come out ascending
        // although it was written downwards, while the label keeps the written direction.
        QTest::newRow("reversed range with en dash")
            << QStringLiteral("(ver 100–60)") << twenty
            << QList<NoteSpan>{R("[ ver 100–60 ]", rangeOf(60, 100))};
        // The "ver" form takes no space before the closing parenthesis, nor before the word
        // itself. The bare form allows space on both sides, as in "( 7, 9-10 )" above.
        QTest::newRow("space before parenthesis") << QStringLiteral("(ver 3 )") << twenty
                                                  << QList<NoteSpan>{P("(ver 3 )")};
        QTest::newRow("no space after ver") << QStringLiteral("(ver3)") << twenty
                                            << QList<NoteSpan>{P("(ver3)")};
        QTest::newRow("space before ver") << QStringLiteral("( ver 3)") << twenty
                                          << QList<NoteSpan>{P("( ver 3)")};
        QTest::newRow("upper case ver") << QStringLiteral("(VER 3) (Ver 4)") << twenty
                                        << QList<NoteSpan>{R("[ ver 3 ]", {3}), P(" "),
                                                           R("[ ver 4 ]", {4})};
        QTest::newRow("double parentheses")
            << QStringLiteral("((ver 3))") << twenty
            << QList<NoteSpan>{P("("), R("[ ver 3 ]", {3}), P(")")};
        // The outer parenthesis fails at the second "(", and the scan then accepts "(3)" as a bare
        // number list. Its label gains a "ver" of its own, which is why the word seems to appear
        // twice.
        QTest::newRow("parenthesis inside ver")
            << QStringLiteral("(ver (3))") << twenty
            << QList<NoteSpan>{P("(ver "), R("[ ver 3 ]", {3}), P(")")};
        QTest::newRow("trailing comma") << QStringLiteral("(ver 3,)") << twenty
                                        << QList<NoteSpan>{P("(ver 3,)")};
        QTest::newRow("word between numbers") << QStringLiteral("(ver 3 y 4)") << twenty
                                              << QList<NoteSpan>{P("(ver 3 y 4)")};
        QTest::newRow("semicolon between numbers") << QStringLiteral("(ver 3; 4)") << twenty
                                                   << QList<NoteSpan>{P("(ver 3; 4)")};
        QTest::newRow("spaced list")
            << QStringLiteral("(ver  3 - 5 , 7)") << twenty
            << QList<NoteSpan>{R("[ ver 3 - 5 7 ]", {3, 4, 5, 7})};
        QTest::newRow("list with en dash")
            << QStringLiteral("(ver 3, 5–7)") << twenty
            << QList<NoteSpan>{R("[ ver 3 5–7 ]", {3, 5, 6, 7})};
        QTest::newRow("reversed short range") << QStringLiteral("(ver 9-7)") << twenty
                                              << QList<NoteSpan>{R("[ ver 9-7 ]", {7, 8, 9})};
        // Expansion depends on the distance between the ends: 41 - 0 = 41 keeps two orders, while
        // 40 - 0 = 40 in the next row gives all 41 of them.
        QTest::newRow("range of 41 keeps its ends") << QStringLiteral("(ver 0-41)") << twenty
                                                    << QList<NoteSpan>{R("[ ver 0-41 ]", {0, 41})};
        QTest::newRow("range of 40 is expanded")
            << QStringLiteral("(ver 0-40)") << twenty
            << QList<NoteSpan>{R("[ ver 0-40 ]", rangeOf(0, 40))};
        // The limit itself is allowed, and a last turn of 0 is a real limit, not the same as
        // having no transcript. Code that tested the number for truth would fail here.
        QTest::newRow("bare zero with last turn zero") << QStringLiteral("(0)")
                                                       << std::optional<qint64>(0)
                                                       << QList<NoteSpan>{R("[ ver 0 ]", {0})};
        QTest::newRow("bare number beyond the transcript") << QStringLiteral("(21)") << twenty
                                                           << QList<NoteSpan>{P("(21)")};
        QTest::newRow("ver beyond the transcript") << QStringLiteral("(ver 21)") << twenty
                                                   << QList<NoteSpan>{R("[ ver 21 ]", {21})};
        QTest::newRow("ver without transcript") << QStringLiteral("(ver 21)") << none
                                                << QList<NoteSpan>{R("[ ver 21 ]", {21})};
        // The token matches the pattern, but its number does not fit in 64 bits and no order is
        // left. A reference that leads nowhere is shown as the text it was.
        QTest::newRow("ver with only an oversized number")
            << QStringLiteral("(ver 99999999999999999999)") << twenty
            << QList<NoteSpan>{P("(ver 99999999999999999999)")};
        // One readable order is enough to keep the reference. The label is built from the written
        // text, so it still shows the number that the orders leave out.
        QTest::newRow("oversized number skipped")
            << QStringLiteral("(ver 3, 99999999999999999999)") << twenty
            << QList<NoteSpan>{R("[ ver 3 99999999999999999999 ]", {3})};
        QTest::newRow("quote then period then reference")
            << QStringLiteral("“x”. (ver 3)") << twenty << QList<NoteSpan>{Q("“x”", {3})};
        QTest::newRow("quote then semicolon then reference")
            << QStringLiteral("“x” ; (ver 3) fin") << twenty
            << QList<NoteSpan>{Q("“x”", {3}), P(" fin")};
        // At most one punctuation mark may stand between a quote and its reference. With two, both
        // survive as separate spans and the text between them is kept.
        QTest::newRow("quote then two periods")
            << QStringLiteral("“x”.. (ver 3)") << twenty
            << QList<NoteSpan>{Q("“x”"), P(".. "), R("[ ver 3 ]", {3})};
        QTest::newRow("quote then a word")
            << QStringLiteral("“x” y (ver 3)") << twenty
            << QList<NoteSpan>{Q("“x”"), P(" y "), R("[ ver 3 ]", {3})};
        QTest::newRow("quote then bare numbers in range")
            << QStringLiteral("“x” (4, 6)") << twenty << QList<NoteSpan>{Q("“x”", {4, 6})};
        // 26 is above 20, so the list is not a reference and the quote cannot take it, not even
        // the valid 4. The space before it returns to the plain text too.
        QTest::newRow("quote then bare numbers beyond the transcript")
            << QStringLiteral("“x” (4, 26)") << twenty
            << QList<NoteSpan>{Q("“x”"), P(" (4, 26)")};
        QTest::newRow("quote then bare numbers without transcript")
            << QStringLiteral("“x” (4)") << none << QList<NoteSpan>{Q("“x”"), P(" (4)")};
        QTest::newRow("quote then ver without transcript")
            << QStringLiteral("“x” (ver 4)") << none << QList<NoteSpan>{Q("“x”", {4})};
        QTest::newRow("quote then a reference that is not a token")
            << QStringLiteral("“x” (ver 3 )") << twenty
            << QList<NoteSpan>{Q("“x”"), P(" (ver 3 )")};
        // A parenthesised quote list gives its orders to its own quotes, so the quote before it
        // gets none.
        QTest::newRow("quote then parenthesised quotes")
            << QStringLiteral("“a” (“b”, 3)") << twenty
            << QList<NoteSpan>{Q("“a”"), P(" "), Q("“b”", {3})};
        QTest::newRow("straight quotes pair on one line")
            << QStringLiteral("a \"b c\" d") << twenty
            << QList<NoteSpan>{P("a "), Q("\"b c\""), P(" d")};
        QTest::newRow("straight quotes across lines")
            << QStringLiteral("a \"b\nc\" d") << twenty << QList<NoteSpan>{P("a \"b\nc\" d")};
        // A quote needs at least one character between its marks. The three empty pairs stay text
        // and merge into a single plain span.
        QTest::newRow("empty quotes") << QStringLiteral("“” \"\" «»") << twenty
                                      << QList<NoteSpan>{P("“” \"\" «»")};
        // The first closing mark ends the quote, because a second opening mark is ordinary
        // content. There is no nesting, and the last closing mark is left over as text.
        QTest::newRow("opening mark inside a curly quote")
            << QStringLiteral("“dijo “hola” ayer”") << twenty
            << QList<NoteSpan>{Q("“dijo “hola”"), P(" ayer”")};
        // The rejected "(21)" joins the text on both sides. Without merging there would be three
        // plain spans, which render differently from the one expected.
        QTest::newRow("plain pieces around a token that stays plain merge")
            << QStringLiteral("antes (21) después") << twenty
            << QList<NoteSpan>{P("antes (21) después")};
    }

    void parseNoteText()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, maxOrden);
        QFETCH(QList<NoteSpan>, expected);
        QCOMPARE(render(ui::parseNoteText(text, maxOrden)), render(expected));
    }

    void quoteLengthLimit_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("isQuote");
        QTest::newRow("200 characters") << QString(200, u'a') << true;
        QTest::newRow("201 characters") << QString(201, u'a') << false;
        // The limit counts UTF-16 code units, as the editor does.
        QTest::newRow("198 plus one emoji") << QString(198, u'a') + QStringLiteral("😀") << true;
        // The emoji takes two code units, so 199 + 2 = 201 is just over the limit, while 198 + 2 =
        // 200 in the row before still fits.
        QTest::newRow("199 plus one emoji") << QString(199, u'a') + QStringLiteral("😀") << false;
        QTest::newRow("newline inside") << QStringLiteral("uno\ndos") << false;
        QTest::newRow("one character") << QStringLiteral("a") << true;
    }

    void quoteLengthLimit()
    {
        QFETCH(QString, content);
        QFETCH(bool, isQuote);
        // The limit and the ban on newlines are the same for all three kinds of marks, so every
        // row runs once with each pair.
        for (const auto &[open, close] : {std::pair{u'\u201C', u'\u201D'}, std::pair{u'"', u'"'},
                                          std::pair{u'\u00AB', u'\u00BB'}}) {
            const QString quote = QChar(open) + content + QChar(close);
            const QString text = QStringLiteral("Dijo ") + quote + QStringLiteral(" (ver 2).");
            // When the content breaks a rule, the marks are plain text and "(ver 2)" stands as a
            // reference of its own. When it is a quote, the reference disappears into it.
            const QList<NoteSpan> expected =
                isQuote ? QList<NoteSpan>{P("Dijo "), Q(quote, {2}), P(".")}
                        : QList<NoteSpan>{P("Dijo " + quote + " "), R("[ ver 2 ]", {2}), P(".")};
            QCOMPARE(render(ui::parseNoteText(text, 20)), render(expected));
        }
    }

    void ordenesOf_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QList<qint64>>("expected");
        QTest::newRow("ver token") << QStringLiteral("(ver 3)") << QList<qint64>{3};
        QTest::newRow("numbers part") << QStringLiteral("3") << QList<qint64>{3};
        QTest::newRow("padded, any case") << QStringLiteral(" ( Ver  2, 4 ) ") << QList<qint64>{2, 4};
        // Only exactly two pieces around a dash make a range. With three, the first number alone
        // counts; the double dash below is the same case, with an empty piece in the middle.
        QTest::newRow("three pieces take the first") << QStringLiteral("3-4-5") << QList<qint64>{3};
        QTest::newRow("double dash") << QStringLiteral("3--5") << QList<qint64>{3};
        QTest::newRow("spaced reversed range") << QStringLiteral("5 – 3") << QList<qint64>{3, 4, 5};
        // The distance of 41 is too wide to fill in, and the two ends then stay in written order.
        // The filled range in the row above is sorted instead, so callers cannot count on
        // ascending orders.
        QTest::newRow("wide range in written order") << QStringLiteral("41-0") << QList<qint64>{41, 0};
        QTest::newRow("duplicates kept") << QStringLiteral("7,7, 6-7") << QList<qint64>{7, 7, 6, 7};
        // "x" and the empty part give nothing, "-3" lacks its start and "4-" its end. A bad part
        // is skipped without spoiling the others, which leaves 1, 2 and 5.
        QTest::newRow("unparsable parts skipped") << QStringLiteral("1-2,x,5,,-3,4-") << QList<qint64>{1, 2, 5};
        QTest::newRow("largest 64-bit number")
            << QStringLiteral("9223372036854775807") << QList<qint64>{9223372036854775807LL};
        // One more than the largest qint64. It is left out, neither wrapped round nor cut down to
        // the maximum.
        QTest::newRow("too large") << QStringLiteral("9223372036854775808") << QList<qint64>{};
        // "ver" is removed only when whitespace follows it. Here the word stays, and it does not
        // read as a number.
        QTest::newRow("ver without space stays") << QStringLiteral("(ver)") << QList<qint64>{};
        QTest::newRow("empty") << QString() << QList<qint64>{};
        // Only the digits 0 to 9 count, so a digit of another script gives no order.
        QTest::newRow("non-ASCII digits") << QStringLiteral("٣") << QList<qint64>{};
    }

    void ordenesOf()
    {
        QFETCH(QString, token);
        QFETCH(QList<qint64>, expected);
        QCOMPARE(ui::ordenesOf(token), expected);
    }

    void etiqueta_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one turn") << QStringLiteral("(ver 12)") << QStringLiteral("[ ver 12 ]");
        QTest::newRow("bare list") << QStringLiteral("(2, 7)") << QStringLiteral("[ ver 2 7 ]");
        // Commas and runs of spaces each shrink to one space, but a spaced dash keeps its spaces:
        // "3 - 5 , 7" becomes "3 - 5 7".
        QTest::newRow("spacing collapsed") << QStringLiteral("(ver  3 - 5 , 7)")
                                           << QStringLiteral("[ ver 3 - 5 7 ]");
        QTest::newRow("en dash kept") << QStringLiteral("(ver 3, 5–7)") << QStringLiteral("[ ver 3 5–7 ]");
        QTest::newRow("upper case ver") << QStringLiteral("(VER 3)") << QStringLiteral("[ ver 3 ]");
        QTest::newRow("padded bare") << QStringLiteral("( 7, 9-10 )") << QStringLiteral("[ ver 7 9-10 ]");
        QTest::newRow("numbers part") << QStringLiteral("3,4") << QStringLiteral("[ ver 3 4 ]");
    }

    void etiqueta()
    {
        QFETCH(QString, token);
        QFETCH(QString, expected);
        QCOMPARE(ui::etiqueta(token), expected);
    }

    void citaDeOrden()
    {
        QCOMPARE(ui::citaDeOrden(12), QStringLiteral("(ver 12)"));
        QCOMPARE(ui::citaDeOrden(0), QStringLiteral("(ver 0)"));
        // What the picker inserts is itself a reference of the grammar.
        const QString inserted = ui::citaDeOrden(37);
        QCOMPARE(ui::citasEn(inserted).size(), 1);
        QCOMPARE(ui::citasEn(inserted).first().ordenes, QList<qint64>{37});
    }

    void citasEn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<CitaEnTexto>>("expected");
        QTest::newRow("empty") << QString() << QList<CitaEnTexto>{};
        // The fields are start, end, orders and link value. The leading "ver " takes four units
        // and the token ten, so it spans 4 to 14, with the end just past the closing parenthesis.
        QTest::newRow("one reference")
            << QStringLiteral("ver (ver 2, 4)")
            << QList<CitaEnTexto>{{4, 14, {2, 4}, QStringLiteral("cita:2,4")}};
        QTest::newRow("two references, any case")
            << QStringLiteral("(ver 1) y (VER 2-3)")
            << QList<CitaEnTexto>{{0, 7, {1}, QStringLiteral("cita:1")},
                                  {10, 19, {2, 3}, QStringLiteral("cita:2,3")}};
        // The editor search accepts the "ver" form alone, unlike parseNoteText, which also reads
        // quotes and bare lists.
        QTest::newRow("quotes and bare numbers are not editor references")
            << QStringLiteral("“x”, 3 (3) (“a”, 2)") << QList<CitaEnTexto>{};
        QTest::newRow("malformed") << QStringLiteral("(ver 3 ) (ver3) (ver 3,)") << QList<CitaEnTexto>{};
        QTest::newRow("no orders") << QStringLiteral("(ver 99999999999999999999)") << QList<CitaEnTexto>{};
        // The emoji counts as two units and the space as one, so the reference starts at 3.
        // Counting characters would give 2 and mark the wrong stretch of text.
        QTest::newRow("offsets in UTF-16 units")
            << QStringLiteral("😀 (ver 1)") << QList<CitaEnTexto>{{3, 10, {1}, QStringLiteral("cita:1")}};
        // The value is built from the resolved orders, not from the written range: 5 and 60 are 55
        // apart, so only the ends appear in it.
        QTest::newRow("wide range")
            << QStringLiteral("(ver 5-60)") << QList<CitaEnTexto>{{0, 10, {5, 60}, QStringLiteral("cita:5,60")}};
    }

    void citasEn()
    {
        QFETCH(QString, text);
        QFETCH(QList<CitaEnTexto>, expected);
        QCOMPARE(ui::citasEn(text), expected);
    }

    void disparadorCita_data()
    {
        QTest::addColumn<QString>("insertado");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<DisparadorCita>("expected");
        // "#" triggers whatever comes before it, even with empty preceding text.
        QTest::newRow("hash in empty text") << "#" << "" << DisparadorCita::numeral;
        QTest::newRow("hash after text") << "#" << "nota #" << DisparadorCita::numeral;
        // In this form the preceding text already includes the letter just typed. It has to end in
        // "(ver", in any case, and the insertion must be a single character.
        QTest::newRow("last letter of (VER") << "R" << "texto (VER" << DisparadorCita::ver;
        QTest::newRow("last letter of (ver") << "r" << "(ver" << DisparadorCita::ver;
        // The text ends in "(ver" just as after typing it, but it arrived in one piece, so nothing
        // opens. The deletion row below guards the same ending reached by removing text.
        QTest::newRow("pasted (ver") << "(ver" << "(ver" << DisparadorCita::ninguno;
        QTest::newRow("two characters") << "er" << "(ver" << DisparadorCita::ninguno;
        QTest::newRow("deletion") << "" << "(ver" << DisparadorCita::ninguno;
        QTest::newRow("ordinary letter") << "a" << "hola" << DisparadorCita::ninguno;
        QTest::newRow("(ver without parenthesis") << "r" << "ver" << DisparadorCita::ninguno;
    }

    void disparadorCita()
    {
        QFETCH(QString, insertado);
        QFETCH(QString, antes);
        QFETCH(DisparadorCita, expected);
        QCOMPARE(ui::disparadorCita(insertado, antes), expected);
    }

    void excerptTurnos_data()
    {
        QTest::addColumn<QList<qint64>>("ordenes");
        QTest::addColumn<QList<qint64>>("citados");
        QTest::addColumn<QList<qint64>>("expected");
        // Each cited turn brings up to ten neighbours on either side. 5 and 6 reach from the first
        // turn, 1, to 16, and 30 reaches from 20 to 40, which leaves out 17 to 19.
        QTest::newRow("two runs widened by ten")
            << rangeOf(1, 40) << QList<qint64>{5, 6, 30} << rangeOf(1, 16) + rangeOf(20, 40);
        QTest::newRow("no turns") << QList<qint64>{} << QList<qint64>{3} << QList<qint64>{};
        QTest::newRow("nothing cited") << rangeOf(1, 5) << QList<qint64>{} << QList<qint64>{};
        QTest::newRow("cited turns missing") << rangeOf(1, 5) << QList<qint64>{50, -1} << QList<qint64>{};
        QTest::newRow("clamped at both ends") << rangeOf(0, 5) << QList<qint64>{3} << rangeOf(0, 5);
        // 20 covers 10 to 30 and 35 covers 25 to 45. The turns shared by both appear once, in a
        // single run from 10 to 45.
        QTest::newRow("runs that meet after widening")
            << rangeOf(0, 60) << QList<qint64>{20, 35} << rangeOf(10, 45);
        // 130 covers 120 to 140 and 150 covers 140 to 160. The result follows the transcript, not
        // the order of citing, and turn 140 is not doubled.
        QTest::newRow("cited order, duplicates and unknown ignored")
            << rangeOf(100, 160) << QList<qint64>{150, 150, 7, 130} << rangeOf(120, 160);
    }

    void excerptTurnos()
    {
        QFETCH(QList<qint64>, ordenes);
        QFETCH(QList<qint64>, citados);
        QFETCH(QList<qint64>, expected);
        std::vector<Turno> turnos;
        for (qint64 orden : ordenes)
            turnos.push_back({orden, QStringLiteral("turno %1").arg(orden)});
        const std::vector<Turno> shown = ui::excerptTurnos(turnos, citados);
        QList<qint64> shownOrders;
        for (const Turno &turno : shown) {
            // Checks that every turn comes back with its own text and not just with the right
            // number.
            QCOMPARE(turno.texto, QStringLiteral("turno %1").arg(turno.orden));
            shownOrders << turno.orden;
        }
        QCOMPARE(shownOrders, expected);
    }

    // Two turns with order 2 collapse into the later one, "c". "b" is missing even though it lies
    // well within the ten neighbours. The list type passed in is also the one returned, here QList
    // instead of std::vector.
    void excerptTurnosSharedOrderTakesTheLaterTurn()
    {
        const QList<Turno> turnos{{1, "a"}, {2, "b"}, {2, "c"}, {3, "d"}};
        const QList<Turno> shown = ui::excerptTurnos(turnos, QList<qint64>{2});
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE(shown, (QList<Turno>{{1, "a"}, {2, "c"}, {3, "d"}}));
    }

    void excerptTurnosReadsAnAccessor()
    {
        std::vector<TurnoConAcceso> turnos;
        for (int i = 0; i < 30; ++i)
            turnos.emplace_back(i);
        // 29 is the last of the 30 turns, so only the ten before it are added: 19 to 29, eleven
        // turns.
        const auto shown = ui::excerptTurnos(turnos, QList<qint64>{29});
        QCOMPARE(shown.size(), std::size_t(11));
        QCOMPARE(shown.front().orden(), 19);
        QCOMPARE(shown.back().orden(), 29);
    }

    // The hand-written scanner must find exactly the tokens of the citation
    // pattern written as a regular expression, on texts made of the
    // characters that matter to it.
    void scannerAgreesWithThePattern()
    {
        // Written without raw strings: moc does not read them.
        const QString quote = QStringLiteral(
            "(?:\u201C[^\u201D\\n]{1,200}\u201D|\"[^\"\\n]{1,200}\"|\u00AB[^\u00BB\\n]{1,200}\u00BB)");
        // Digits are spelled out as [0-9] because, with Unicode properties switched on below, \d
        // would also match digits of other scripts. \s is meant to widen in that way and take in
        // the no-break space.
        const QString range = QStringLiteral("[0-9]+(?:\\s*[-\u2013]\\s*[0-9]+)?");
        const QString nums = range + QStringLiteral("(?:\\s*,\\s*") + range + QStringLiteral(")*");
        // The position in this list must match the values of CitaTokenKind, since the number of
        // the matching group is converted straight into a kind. Inner groups have to stay
        // non-capturing, or the numbering shifts.
        const QStringList alternatives{
            QStringLiteral("\\((?:\\s*") + quote + QStringLiteral("\\s*,\\s*") + nums
                + QStringLiteral("\\s*;?)+\\)"),
            QStringLiteral("\\(ver\\s+") + nums + QStringLiteral("\\)"),
            QStringLiteral("\\(\\s*") + nums + QStringLiteral("\\s*\\)"),
            quote,
        };
        QStringList groups;
        for (const QString &alternative : alternatives)
            groups << u'(' + alternative + u')';
        const QRegularExpression pattern(groups.join(u'|'),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
        QVERIFY2(pattern.isValid(), qPrintable(pattern.errorString()));

        // Parentheses are listed twice so that they are drawn twice as often. Unfinished pieces
        // such as "(VER" without a space, and the number too big for 64 bits, produce many near
        // misses as well as tokens.
        const QStringList pieces{
            "(", ")", "(", ")", "(ver ", "(VER", "“", "”", "\"", "«", "»", "3", "12", "0",
            "99999999999999999999", " ", "  ", "\n", "\t", "\u00A0", ",", ";", "-", "–", ".",
            "ver", "sí", "no", "a"};
        // A fixed seed gives the same texts on every run, so a failure can be repeated. The raw
        // output is reduced with % because the standard fixes what this engine yields but not what
        // its distributions do. Changing the pieces or the order of draws changes every sample.
        std::mt19937 random(20240611);
        for (int sample = 0; sample < 4000; ++sample) {
            QString text;
            const int length = int(random() % 40);
            for (int i = 0; i < length; ++i) {
                // About one piece in sixty is a run of 195 to 204 letters, on both sides of the
                // 200 limit for quotes. Single pieces would hardly ever build up that length, as a
                // text has at most 39 of them.
                if (random() % 60 == 0)
                    text += QString(int(195 + random() % 10), u'x');
                else
                    text += pieces[int(random() % pieces.size())];
            }
            QList<detail::CitaToken> expected;
            auto matches = pattern.globalMatch(text);
            while (matches.hasNext()) {
                const auto match = matches.next();
                // Groups that took no part in the match report a start of -1. One of the four
                // always did, so the search ends, and group 1 maps to kind 0.
                int group = 1;
                while (match.capturedStart(group) < 0)
                    ++group;
                expected.append({detail::CitaTokenKind(group - 1), match.capturedStart(),
                                 match.capturedEnd()});
            }
            const QList<detail::CitaToken> actual = detail::citaTokens(text);
            // Stops at the first difference and prints the text that caused it, which a plain
            // comparison of the token lists would not show.
            if (actual != expected) {
                QFAIL(qPrintable(QStringLiteral("tokens differ for: ") + text));
            }
        }
    }
};

namespace QTest {
// Lets a failed comparison print a reference by its contents. QTest releases the returned string
// with delete[], hence the copy made by qstrdup.
template<>
char *toString(const CitaEnTexto &cita)
{
    QStringList orders;
    for (qint64 orden : cita.ordenes)
        orders << QString::number(orden);
    return qstrdup(qPrintable(QStringLiteral("{%1, %2, [%3], %4}")
                                  .arg(cita.inicio)
                                  .arg(cita.fin)
                                  .arg(orders.join(u','), cita.valor)));
}
} // namespace QTest

QTEST_GUILESS_MAIN(TestReferenceGrammar)
#include "test_reference_grammar.moc"
