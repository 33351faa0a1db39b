/*
 * Holds two ways of marking zone-less timestamps in JSON to the same result: one edits the raw
 * bytes before parsing, the other changes a parsed tree. Fixed and random bodies go through both
 * paths, end as compact dumps, and are compared there, so layout plays no part. Other tests pin
 * exact bytes, invalid input and the densest possible body. The last test compares the JSON reader
 * with the instant and date parsers. The instant parser is shared state: it is set up before the
 * first test, swapped inside the last one, and put back at its end.
 */
#include "core/json.h"
#include "time/clinic_time.h"
#include "time/json_timestamps.h"

#include <QRandomGenerator>
#include <QTest>

using core::Json;

namespace {

// The tree normaliser's result for a body, as compact text.
QByteArray treeNormalised(const QByteArray &text)
{
    std::optional<Json> value = core::parseJson(text);
    // Bodies fed to this helper must be valid JSON. A failure here is a mistake in the test data,
    // so it aborts the whole run instead of failing one row.
    if (!value)
        qFatal("test JSON does not parse: %s", text.constData());
    JsonTimestamps::normalizeInPlace(*value);
    return core::dumpJson(*value);
}

// The text normaliser's result, parsed and printed the same way.
QByteArray textNormalised(const QByteArray &text)
{
    // The bytes are normalised before any parsing, so an insertion that breaks the syntax shows up
    // as a failed parse.
    const std::optional<Json> value = core::parseJson(JsonTimestamps::normalizeText(text));
    // The marker is itself not JSON, so it can never equal a dump from treeNormalised: a body
    // broken by the text path fails the comparison instead of ending the run.
    if (!value)
        return QByteArray("<does not parse>");
    return core::dumpJson(*value);
}

// A random body of the server's kind: objects under keys that include the
// left-alone ones, lists, timestamps in and out of shape, escapes, blanks.
Json randomValue(QRandomGenerator &random, int depth)
{
    // Beside the real left-alone keys stand near misses: a shorter one, one in other case, and two
    // whose quote or backslash is escaped in the dump. The key a"date is written "a\"date", so its
    // last bytes look like the whole key "date".
    static const char *const keys[] = {"date", "localDate", "startUtc", "x", "dat", "localdate", "a\"date", "date\\"};
    static const char *const texts[] = {"2025-03-10T13:00:00", "2025-03-10T13:00:00.1234567", "2025-03-10T13:00:00Z",
                                        "2025-03-10T13:00:00-03:00", "2025-03-10", "2025-03-10T13:00",
                                        "\"2025-03-10T13:00:00\"", "nota 2025-03-10T13:00:00", "Tarea: T",
                                        "2025-03-10T13:00:00.", "2025-03-10T13:00:00\\"};
    // Past depth 3 only cases 0 to 2 can be drawn, which are all scalars. This ends the recursion:
    // the deepest containers sit at depth 3 and their items at depth 4.
    const int pick = depth > 3 ? int(random.bounded(3)) : int(random.bounded(5));
    switch (pick) {
    case 0:
        return Json(texts[random.bounded(int(std::size(texts)))]);
    case 1:
        return Json(int(random.bounded(100)));
    case 2:
        return Json(nullptr);
    case 3: {
        Json object = Json::object();
        // Draws zero to four members. A key drawn twice overwrites its earlier value, so the
        // object can end up smaller than the count, or empty.
        for (int k = int(random.bounded(5)); k > 0; --k)
            object[keys[random.bounded(int(std::size(keys)))]] = randomValue(random, depth + 1);
        return object;
    }
    default: {
        Json array = Json::array();
        for (int k = int(random.bounded(5)); k > 0; --k)
            array.push_back(randomValue(random, depth + 1));
        return array;
    }
    }
}

// Pretty-printed, to put blanks around every colon and comma.
QByteArray pretty(const Json &value)
{
    return QByteArray::fromStdString(value.dump(2));
}

} // namespace

class TestJsonTimestamps : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test and cleanupTestCase once after the last. A slot
    // named with the suffix _data fills the table for the slot without it, which then runs once
    // for each row.
    void initTestCase() { ClinicTime::ensureInitialized(); }
    void cleanupTestCase() { ClinicTime::resetForTests(); }

    // Exactly YYYY-MM-DDTHH:MM:SS with an optional "." fraction: any other
    // byte anywhere in the first nineteen is not a zone-less timestamp.
    void zonelessIsExactlyTheServersForm()
    {
        const QByteArray valid = "2025-03-10T13:00:00";
        QVERIFY(JsonTimestamps::isZoneless(valid.toStdString()));
        QVERIFY(JsonTimestamps::isZoneless((valid + ".1234567").toStdString()));
        QVERIFY(JsonTimestamps::isZoneless((valid + ".5").toStdString()));
        // Near misses around the tail: a dot with no digit, a zone with and without a fraction, a
        // trailing blank, and a text one byte short of the nineteen.
        for (const QByteArray &bad : {valid + ".", valid + "Z", valid + ".5Z", valid + " ", valid.left(18),
                                      QByteArray("2025-03-10"), QByteArray()}) {
            QVERIFY2(!JsonTimestamps::isZoneless(bad.toStdString()), bad.constData());
        }
        for (int at = 0; at < valid.size(); ++at) {
            // '/' and ':' are the ASCII neighbours of '0' and '9', so a digit range that is off by
            // one fails here. Bytes from \x80 up are negative where char is signed, and '\0' must
            // count as a wrong byte, not as the end of the text.
            for (const char replacement : {'x', '/', ' ', ':', ';', '-', 'T', '0', '9', '?', '\x7F', '\x80', '\x8A', '\xC3',
                                           '\xFF', '\0'}) {
                if (valid[at] == replacement)
                    continue;
                // Only the shape is under test, not the calendar. Putting '9' at index 5 turns
                // month 03 into 93, and such texts are skipped here.
                const bool isDigitSlot = valid[at] >= '0' && valid[at] <= '9';
                if (isDigitSlot && replacement >= '0' && replacement <= '9')
                    continue; // another digit: still a timestamp
                QByteArray text = valid;
                text[at] = replacement;
                QVERIFY2(!JsonTimestamps::isZoneless(text.toStdString()), text.constData());
            }
        }
    }

    void textAndTreeNormalisersAgree_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("value") << QByteArray(R"({"startUtc":"2025-03-10T13:00:00"})");
        QTest::newRow("fraction") << QByteArray(R"({"a":"2025-03-10T13:00:00.1234567"})");
        QTest::newRow("left-alone keys") << QByteArray(R"({"localDate":"2025-03-10T10:00:00","date":"2025-03-10T10:00:00"})");
        // Finding where a key starts needs the escapes read properly. The second key is my"date,
        // whose inner quote does not open it; the third is a\, whose closing quote is real because
        // the backslash before it is itself escaped.
        QTest::newRow("keys that only end like them")
            << QByteArray("{\"xdate\":\"2025-03-10T10:00:00\",\"my\\\"date\":\"2025-03-10T10:00:00\","
                          "\"a\\\\\":\"2025-03-10T10:00:00\"}");
        // To find the key of a value, the text path has to get past a space, a newline and a tab
        // on either side of the colon.
        QTest::newRow("blanks around the colon") << QByteArray("{\"date\" \n:\t \"2025-03-10T10:00:00\", \"b\" : \"2025-03-10T10:00:00\"}");
        // No expected output is given: the row only asks that both paths treat list items under
        // such a key alike.
        QTest::newRow("list under a left-alone key") << QByteArray(R"({"date":["2025-03-10T10:00:00"]})");
        QTest::newRow("timestamp as a key") << QByteArray(R"({"2025-03-10T10:00:00":"2025-03-10T10:00:00"})");
        QTest::newRow("quoted inside a note")
            << QByteArray("{\"nota\":\"dijo \\\"2025-03-10T10:00:00\\\" y se fue\",\"b\":\"x\\\\\"}");
        QTest::newRow("with zone or offset") << QByteArray(R"(["2025-03-10T10:00:00Z","2025-03-10T10:00:00+01:00"])");
        QTest::newRow("top-level text") << QByteArray(R"("2025-03-10T13:00:00")");
        QTest::newRow("nothing to change") << QByteArray(R"({"a":"Tarea","T":1})");
    }
    void textAndTreeNormalisersAgree()
    {
        QFETCH(QByteArray, body);
        QCOMPARE(textNormalised(body), treeNormalised(body));
    }

    void textNormaliserOnlyInsertsZ()
    {
        // Compared as bytes, not as a parsed value, so the blanks after colons and commas must
        // survive too. It also fixes what agreement between the two paths cannot: which timestamp
        // gets the Z and which key keeps its value as it is.
        const QByteArray body = R"({"localDate": "2025-03-10T10:00:00", "items": ["2025-03-10T13:00:00"]})";
        const QByteArray out = JsonTimestamps::normalizeText(body);
        QCOMPARE(out, QByteArray(R"({"localDate": "2025-03-10T10:00:00", "items": ["2025-03-10T13:00:00Z"]})"));
        // Room for the parser past the end, so it reads the text where it is.
        QVERIFY(out.capacity() - out.size() >= 64);
        // Unchanged text is handed back as it was.
        const QByteArray plain = R"({"a":1})";
        QCOMPARE(JsonTimestamps::normalizeText(plain).constData(), plain.constData());
    }

    void textNormaliserAgreesOnRandomBodies()
    {
        // The fixed seed gives the same bodies on every run, so a failure can be repeated.
        QRandomGenerator random(20261214);
        for (int round = 0; round < 2000; ++round) {
            const Json value = randomValue(random, 0);
            for (const QByteArray &body : {core::dumpJson(value), pretty(value)}) {
                const QByteArray fromText = textNormalised(body);
                const QByteArray fromTree = treeNormalised(body);
                if (fromText != fromTree)
                    QFAIL(qPrintable("normalisers differ on " + QString::fromUtf8(body)));
            }
        }
    }

    void invalidTextStaysInvalid_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The quote that closes "x" is followed by nineteen timestamp bytes and another quote,
        // just like a string's start. Whether or not a Z goes in, the result must still be
        // refused.
        QTest::newRow("digits after a string") << QByteArray("{\"a\":\"x\"2025-03-10T10:00:00\"}");
        QTest::newRow("unterminated") << QByteArray("{\"a\":\"2025-03-10T10:00:00");
        QTest::newRow("cut before the quote") << QByteArray("{\"a\":\"2025-03-10T10:00");
    }
    void invalidTextStaysInvalid()
    {
        QFETCH(QByteArray, body);
        // Shows first that the row is invalid on its own; without this the next check could pass
        // for a body that normalising had broken.
        QVERIFY(!core::parseJsonDocument(body));
        QVERIFY(!core::parseJsonDocument(JsonTimestamps::normalizeText(body)));
    }

    // The most timestamps a body can hold: each closing quote also opens the
    // next. The copy is sized before the scan knows how many there are.
    void theDensestBodyGetsEveryZ()
    {
        // A body of n timestamps has 20n + 1 bytes and its result 21n + 1. For n = 1000 that is
        // 20001 bytes growing to 21001, so the room set aside must cover one extra byte for every
        // twenty read.
        for (const int count : {1, 2, 19, 20, 21, 1000}) {
            // From two timestamps on this is not valid JSON, which is why the result is compared
            // as bytes and never parsed.
            QByteArray body("\"");
            QByteArray expected("\"");
            for (int k = 0; k < count; ++k) {
                body += "2025-03-10T13:00:00\"";
                expected += "2025-03-10T13:00:00Z\"";
            }
            const QByteArray out = JsonTimestamps::normalizeText(body);
            QCOMPARE(out.size(), expected.size());
            QVERIFY(out == expected);
        }
    }

    // The JSON reader reads the common form itself; the clinic's parser and
    // the plain ISO parser must read it to the same instant.
    void commonFormReadsLikeTheInstalledParser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("zone-less") << "2025-03-10T13:00:00";
        QTest::newRow("Z") << "2025-03-10T13:00:00Z";
        QTest::newRow("one fraction digit") << "2025-03-10T13:00:00.5";
        QTest::newRow("three") << "2025-03-10T13:00:00.123Z";
        QTest::newRow("seven") << "2025-03-10T13:00:00.1234567";
        QTest::newRow("nine") << "2025-03-10T13:00:00.999999999Z";
        // The offset moves the instant to another day: 23:30 at -03:00 is 02:30 UTC on 11 March.
        // The next row goes the other way, from 03:00 on the 11th back to 13:00 UTC on the 10th.
        QTest::newRow("negative offset") << "2025-03-10T23:30:00-03:00";
        QTest::newRow("positive offset") << "2025-03-11T03:00:00+14:00";
        QTest::newRow("leap day") << "2024-02-29T00:00:00";
        QTest::newRow("epoch") << "1970-01-01T00:00:00";
        QTest::newRow("far future") << "9999-12-31T23:59:59.999";
        QTest::newRow("year end by offset") << "2025-12-31T22:00:00-03:00";
        // Outside the common form: the parser decides.
        QTest::newRow("month 13") << "2025-13-10T10:00:00";
        // The digits have the right shape but name no real day, so a reader that checks shape
        // alone would accept what the parser may refuse.
        QTest::newRow("31 April") << "2025-04-31T10:00:00";
        QTest::newRow("second 60") << "2025-03-10T13:00:60";
        QTest::newRow("offset hour 24") << "2025-03-10T13:00:00+24:00";
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.5";
        QTest::newRow("space") << "2025-03-10 13:00:00";
        QTest::newRow("date only") << "2025-03-10";
    }
    void commonFormReadsLikeTheInstalledParser()
    {
        QFETCH(QString, text);
        const Json body = {{"t", text.toStdString()}};
        const core::JsonDocument document(body);
        const core::JsonReader reader(document);
        // The clinic's parser goes first, then an empty one, which leaves the plain ISO parser.
        // Expected values are computed inside the loop because they depend on which one is
        // installed.
        for (const bool clinicParser : {true, false}) {
            if (clinicParser)
                ClinicTime::ensureInitialized();
            else
                core::setInstantParser({});
            const std::optional<QDateTime> expected = core::parseInstant(text);
            std::optional<QDateTime> read;
            try {
                read = reader.reqInstant("t");
            } catch (const core::JsonFormatError &) {
            }
            // A refusal has two forms on the parser's side, no value or an invalid QDateTime. Both
            // must match a reader that threw and so left read empty.
            QCOMPARE(read.has_value(), expected.has_value() && expected->isValid());
            if (read) {
                QCOMPARE(read->toMSecsSinceEpoch(), expected->toMSecsSinceEpoch());
                // Equal milliseconds do not prove this: the same instant can be held in local time
                // or with an offset.
                QCOMPARE(read->timeSpec(), Qt::UTC);
            }
            const std::optional<QDate> expectedDate = core::parseIsoDate(text);
            std::optional<QDate> date;
            try {
                date = reader.opt<QDate>("t");
            } catch (const core::JsonFormatError &) {
            }
            QCOMPARE(date, expectedDate);
        }
        // The second pass left the parser slot empty. Resetting and then initialising puts the
        // clinic's parser back for whatever runs next.
        ClinicTime::resetForTests();
        ClinicTime::ensureInitialized();
    }
};

QTEST_GUILESS_MAIN(TestJsonTimestamps)
#include "test_json_timestamps.moc"
