/*
 * Checks how JSON text is parsed, read into typed values and written back. Text goes through a
 * parser that reports failure as an empty optional, into either an owned value or a document that
 * keeps its own bytes; a reader then takes fields by key and throws an error that names the full
 * path, and a writer builds objects in key order. Most tests are tables of inputs with the
 * expected value or refusal. The later tests compare fast paths, shared caches and reused buffers
 * with a plain reading of the same text. The instant parser is a process-wide setting, so the test
 * that replaces it has to restore it.
 */
#include "core/instant.h"
#include "core/json.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>
#include <thread>

using core::Json;
using core::JsonFormatError;
using core::JsonTypeError;
using core::OnBadItem;
using core::Rd;
using core::Wr;

namespace {

// For texts a test takes to be well-formed. A parse failure ends the whole run through qFatal with
// the text in the message, so callers can use the result without a check.
Json parsed(const QByteArray &text)
{
    const std::optional<Json> value = core::parseJson(text);
    if (!value)
        qFatal("test JSON does not parse: %s", text.constData());
    return *value;
}

// Runs one reader accessor on key "v" so one table can cover them all.
void readWith(const QString &accessor, const Rd &rd)
{
    // Only the exception matters to the caller, so the values read are dropped. The accessors that
    // take a default get one here because a default covers an absent value and must not hide one
    // of the wrong kind. A new name in the table needs a branch here, or the run ends at the last
    // else.
    if (accessor == "req<QString>")
        rd.req<QString>("v");
    else if (accessor == "str")
        rd.str("v", "x");
    else if (accessor == "reqInt")
        rd.reqInt("v");
    else if (accessor == "optInt")
        rd.optInt("v", 1);
    else if (accessor == "req<int>")
        rd.req<int>("v");
    else if (accessor == "reqReal")
        rd.reqReal("v");
    else if (accessor == "optReal")
        rd.optReal("v", 0.0);
    else if (accessor == "reqBool")
        rd.reqBool("v");
    else if (accessor == "optBool")
        rd.optBool("v", true);
    else if (accessor == "reqInstant")
        rd.reqInstant("v");
    else if (accessor == "optDate")
        rd.optDate("v");
    else if (accessor == "optTime")
        rd.optTime("v");
    else if (accessor == "obj")
        rd.obj("v");
    else if (accessor == "optObj")
        rd.optObj("v");
    else if (accessor == "list")
        rd.list("v", [](const Rd &item) { return item.reqInt("n"); });
    else if (accessor == "stringList")
        rd.stringList("v");
    else if (accessor == "intList")
        rd.intList("v");
    else
        qFatal("unknown accessor %s", qPrintable(accessor));
}

// A small record with a required text, a required instant and an optional integer, enough to show
// nested paths and list reading.
struct Slot {
    QString id;
    QDateTime start;
    qint64 status;
    // Compares member by member, which lets QCOMPARE work on whole lists of slots. QDateTime
    // equality compares moments and not time zones, so this does not show whether a start was read
    // as UTC.
    bool operator==(const Slot &) const = default;
};

// Members in a braced list are read from left to right, so a missing id is reported before a bad
// startDate. An absent status becomes 0, while one of the wrong kind still throws.
Slot readSlot(const Rd &rd)
{
    return Slot{rd.req<QString>("id"), rd.reqInstant("startDate"), rd.optInt("status", 0)};
}

// Builds the expected moments in UTC, so that the tables do not depend on the time zone of the
// machine.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void parseJsonNeverThrows_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("object") << QByteArray(R"({"a":1})") << true;
        // The root does not have to be an object; a single string is a whole JSON text.
        QTest::newRow("top-level text") << QByteArray(R"("hola")") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("blanks") << QByteArray(" \n ") << false;
        QTest::newRow("truncated") << QByteArray(R"({"a":)") << false;
        // The object itself is complete, but anything other than blanks after the root value
        // refuses the text.
        QTest::newRow("trailing garbage") << QByteArray(R"({"a":1} x)") << false;
        QTest::newRow("comment") << QByteArray("{/* c */\"a\":1}") << false;
        // 0xC3 opens a two-byte UTF-8 sequence and needs a following byte from 0x80 to 0xBF; 0x28
        // is not one.
        QTest::newRow("invalid utf-8 in string") << QByteArray("{\"a\":\"\xC3\x28\"}") << false;
        QTest::newRow("NaN literal") << QByteArray(R"({"a":NaN})") << false;
    }
    void parseJsonNeverThrows()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        // Nothing is caught here, so an exception from the parser would fail the row instead of
        // counting as a refusal.
        QCOMPARE(core::parseJson(text).has_value(), valid);
    }

    void parseJsonRefusesDeepNesting_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        // Gives exactly the asked number of open arrays around nothing: nested(2) is [[]].
        const auto nested = [](int depth) {
            return QByteArray(depth, '[') + QByteArray(depth, ']');
        };
        // The limit itself is still allowed; the first refusal is at one level more.
        QTest::newRow("at the limit") << nested(core::kMaxJsonDepth) << true;
        QTest::newRow("one past") << nested(core::kMaxJsonDepth + 1) << false;
        // A text this deep must be refused in the ordinary way, without using up the stack.
        QTest::newRow("far past") << nested(200000) << false;
        // Objects count towards the same limit as arrays. The innermost value is a plain 1, so the
        // depth comes from the objects alone.
        QTest::newRow("objects") << QByteArray("{\"a\":").repeated(core::kMaxJsonDepth + 1) + "1"
                                        + QByteArray(core::kMaxJsonDepth + 1, '}')
                                 << false;
        // Brackets inside a string are text and open no level: this body is one array deep. The
        // escaped quote near the end checks that the string does not end there, which would expose
        // what follows as structure.
        QTest::newRow("brackets inside strings") << "[\"" + QByteArray(2000, '[') + "\\\"\"]" << true;
    }
    void parseJsonRefusesDeepNesting()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(core::parseJson(text).has_value(), valid);
    }

    void wrongKindFailsWithPathAndExpectedKind_data()
    {
        QTest::addColumn<QString>("accessor");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // Names each row after its accessor and value, so a failure shows both. The paths start
        // with items[3] because the test gives that prefix to the reader.
        const auto row = [](const char *accessor, const char *value, const char *path, const char *expected) {
            QTest::addRow("%s %s", accessor, value) << QString(accessor) << QByteArray(value) << QString(path)
                                                    << QString(expected);
        };
        row("req<QString>", "5", "items[3].v", "a string");
        row("req<QString>", "true", "items[3].v", "a string");
        row("str", "[]", "items[3].v", "a string");
        row("str", "{}", "items[3].v", "a string");
        row("reqInt", R"("3")", "items[3].v", "an integer number");
        row("reqInt", "true", "items[3].v", "an integer number");
        row("optInt", "false", "items[3].v", "an integer number");
        row("optInt", "[1]", "items[3].v", "an integer number");
        // 3000000000 is a whole number but lies above 2147483647. A value that does not fit the
        // requested type is reported like one of the wrong kind and is not cut down to 32 bits.
        row("req<int>", "3000000000", "items[3].v", "an integer number");
        row("reqReal", R"("1.5")", "items[3].v", "a number");
        row("optReal", "false", "items[3].v", "a number");
        // Numbers do not stand in for booleans, nor do the texts "true" and "false".
        row("reqBool", "1", "items[3].v", "a boolean");
        row("optBool", R"("true")", "items[3].v", "a boolean");
        row("reqInstant", "1741611600", "items[3].v", "an ISO-8601 instant");
        // Text that is a string but not a date-time gives the same path and the same expected
        // words as a value of the wrong kind.
        row("reqInstant", R"("ayer")", "items[3].v", "an ISO-8601 instant");
        row("optDate", "20250310", "items[3].v", "an ISO-8601 date");
        row("optDate", R"("10/03/2025")", "items[3].v", "an ISO-8601 date");
        row("optTime", "905", "items[3].v", "a time of day");
        row("optTime", R"("9:05")", "items[3].v", "a time of day");
        row("obj", "[]", "items[3].v", "an object");
        row("optObj", R"("x")", "items[3].v", "an object");
        row("list", "{}", "items[3].v", "an array of objects");
        // The element is an object, so the list accepts it; the failure comes from the item
        // reader, and its key n is added to the path after the index.
        row("list", "[{}]", "items[3].v[0].n", "an integer number");
        row("list", "[3]", "items[3].v[0]", "an object");
        row("stringList", R"("a")", "items[3].v", "an array of strings");
        // A null inside a list is an error at its own index, whereas a null in place of the whole
        // list reads as an empty list.
        row("stringList", R"(["a",null])", "items[3].v[1]", "a string");
        row("intList", "[1,true]", "items[3].v[1]", "an integer number");
    }
    void wrongKindFailsWithPathAndExpectedKind()
    {
        QFETCH(QString, accessor);
        QFETCH(QByteArray, value);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const Json object = parsed("{\"v\":" + value + "}");
        // The reader takes the prefix as given: the object under test is the root here, with no
        // items array around it, yet errors must continue the path from that prefix.
        const Rd rd(object, "items[3]");
        try {
            readWith(accessor, rd);
            QFAIL("the read should have failed");
        } catch (const JsonTypeError &error) {
            // The row with unreadable text gets here too, so the JsonFormatError it causes must be
            // catchable as a JsonTypeError.
            QCOMPARE(error.path(), path);
            // Only the beginning is fixed, so an accessor may add detail after the name of the
            // kind.
            QVERIFY2(error.expected().startsWith(expected), qPrintable(error.expected()));
            const QString message = QString::fromUtf8(error.what());
            QVERIFY2(message.contains('"' + path + '"'), error.what());
            QVERIFY2(message.contains(expected), error.what());
        }
    }

    void unparsableTextIsAFormatErrorThatDoesNotQuoteTheValue()
    {
        // The value stands for private text. An error message may end up in a log, so it may name
        // the key but must not repeat what was stored under it.
        const Json object = parsed(R"({"cuando":"nota privada del paciente"})");
        try {
            Rd(object).reqInstant("cuando");
            QFAIL("the read should have failed");
        } catch (const JsonFormatError &error) {
            QCOMPARE(error.path(), QString("cuando"));
            QVERIFY(!QString::fromUtf8(error.what()).contains("privada"));
        }
        // A number where a text is required is a kind error, not a format error.
        const Json number = parsed(R"({"cuando":5})");
        // The more specific error has to be caught first; with the two handlers the other way
        // round the flag could not be set, and the check would pass whatever was thrown.
        bool formatError = false;
        try {
            Rd(number).reqInstant("cuando");
        } catch (const JsonFormatError &) {
            formatError = true;
        } catch (const JsonTypeError &) {
        }
        QVERIFY(!formatError);
    }

    void nullAndMissingAreBothAbsent_data()
    {
        QTest::addColumn<QByteArray>("object");
        // The one difference between the two rows: containsKey() tells a null from a missing key,
        // while has() and the reading calls treat them alike.
        QTest::addColumn<bool>("keyPresent");
        QTest::newRow("missing") << QByteArray("{}") << false;
        QTest::newRow("null") << QByteArray(R"({"v":null})") << true;
    }
    void nullAndMissingAreBothAbsent()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, keyPresent);
        const Json json = parsed(object);
        const Rd rd(json);
        QCOMPARE(rd.containsKey("v"), keyPresent);
        QVERIFY(!rd.has("v"));
        QVERIFY(rd.value("v").is_null());
        QCOMPARE(rd.opt<QString>("v"), std::nullopt);
        QCOMPARE(rd.opt<qint64>("v"), std::nullopt);
        QCOMPARE(rd.opt<double>("v"), std::nullopt);
        QCOMPARE(rd.optInstant("v"), std::nullopt);
        QCOMPARE(rd.optDate("v"), std::nullopt);
        QVERIFY(!rd.optObj("v").has_value());
        QCOMPARE(rd.str("v", "def"), QString("def"));
        QCOMPARE(rd.optInt("v", 30), qint64(30));
        QCOMPARE(rd.optReal("v", 2.5), 2.5);
        QCOMPARE(rd.optBool("v", true), true);
        // Without an explicit default an absent boolean is false.
        QCOMPARE(rd.optBool("v"), false);
        // An optional list that is absent is an empty list, and the item function is not needed
        // for it; reqList() below refuses the same input.
        QVERIFY(rd.list("v", [](const Rd &) { return 0; }).isEmpty());
        QVERIFY(rd.stringList("v").isEmpty());
        QVERIFY(rd.intList("v").isEmpty());
        // True only when the read throws a JsonTypeError with the path v and the words "missing or
        // null". A read that returns gives false, and so does an error with another message, so a
        // wrong-kind message for an absent value would be noticed.
        const auto requiredFails = [&](auto read) {
            try {
                read();
            } catch (const JsonTypeError &error) {
                return error.path() == "v" && QString::fromUtf8(error.what()).contains("missing or null");
            }
            return false;
        };
        QVERIFY(requiredFails([&] { rd.req<QString>("v"); }));
        QVERIFY(requiredFails([&] { rd.reqInt("v"); }));
        QVERIFY(requiredFails([&] { rd.reqReal("v"); }));
        QVERIFY(requiredFails([&] { rd.reqBool("v"); }));
        QVERIFY(requiredFails([&] { rd.reqInstant("v"); }));
        QVERIFY(requiredFails([&] { rd.reqDate("v"); }));
        QVERIFY(requiredFails([&] { rd.obj("v"); }));
        QVERIFY(requiredFails([&] { rd.reqList("v", [](const Rd &) { return 0; }); }));
    }

    void presentValuesBeatDefaults()
    {
        // Zero, false and an empty text are values that were sent. A reader that tested for truth
        // instead of presence would replace them with 30, true and x.
        const Json json = parsed(R"({"bookingWindowDays":0,"isActive":false,"slug":"","precio":4500})");
        const Rd rd(json);
        QCOMPARE(rd.optInt("bookingWindowDays", 30), qint64(0));
        QCOMPARE(rd.optBool("isActive", true), false);
        QCOMPARE(rd.str("slug", "x"), QString(""));
        // A whole number is accepted where a real is asked for: 4500 reads as 4500.0.
        QCOMPARE(rd.optReal("precio", 0.0), 4500.0);
    }

    void integersTruncateTowardZero_data()
    {
        QTest::addColumn<QByteArray>("number");
        QTest::addColumn<bool>("readable");
        // Holds a plain 0 in the rows that are not readable, where the test does not look at it.
        QTest::addColumn<qint64>("value");
        QTest::newRow("3.7") << QByteArray("3.7") << true << qint64(3);
        // Truncation drops the fraction: -3.7 gives -3, where rounding down would give -4. In the
        // same way -0.5 gives 0.
        QTest::newRow("-3.7") << QByteArray("-3.7") << true << qint64(-3);
        QTest::newRow("2.9") << QByteArray("2.9") << true << qint64(2);
        QTest::newRow("-0.5") << QByteArray("-0.5") << true << qint64(0);
        QTest::newRow("7.0") << QByteArray("7.0") << true << qint64(7);
        QTest::newRow("1e3") << QByteArray("1e3") << true << qint64(1000);
        // Both ends of the 64-bit range must come through exactly, so integers cannot take a
        // detour through a double.
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << true
                                   << std::numeric_limits<qint64>::max();
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << true
                                   << std::numeric_limits<qint64>::min();
        // A double has 53 bits of precision and cannot hold this number; read through one it would
        // come back as 9007199254740992.
        QTest::newRow("2^53+1 exact") << QByteArray("9007199254740993") << true << qint64(9007199254740993LL);
        // One above the largest signed value still fits an unsigned 64-bit integer, but the
        // accessor returns a signed one and must refuse it rather than wrap to a negative number.
        QTest::newRow("int64 max + 1") << QByteArray("9223372036854775808") << false << qint64(0);
        QTest::newRow("1e19") << QByteArray("1e19") << false << qint64(0);
        QTest::newRow("-1e19") << QByteArray("-1e19") << false << qint64(0);
        QTest::newRow("1e300") << QByteArray("1e300") << false << qint64(0);
        QTest::newRow("true") << QByteArray("true") << false << qint64(0);
        QTest::newRow("false") << QByteArray("false") << false << qint64(0);
        QTest::newRow("text") << QByteArray(R"("3")") << false << qint64(0);
    }
    void integersTruncateTowardZero()
    {
        QFETCH(QByteArray, number);
        QFETCH(bool, readable);
        QFETCH(qint64, value);
        const Json json = parsed("{\"n\":" + number + "}");
        const Rd rd(json);
        if (readable) {
            QCOMPARE(rd.reqInt("n"), value);
            // The default -1 is not the expected value of any readable row, so getting the default
            // by mistake cannot pass.
            QCOMPARE(rd.optInt("n", -1), value);
        } else {
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, rd.reqInt("n"));
            // A default does not rescue a number that is present but unreadable.
            QVERIFY_THROWS_EXCEPTION(JsonTypeError, rd.optInt("n", -1));
        }
    }

    void nonFiniteAndNarrowIntegersFail()
    {
        // Built in memory because JSON text has no spelling for infinity or NaN, yet an owned
        // value can hold them. Converting either to an integer is undefined in C++, so the reader
        // has to check before it converts.
        Json json = Json::object();
        json["inf"] = std::numeric_limits<double>::infinity();
        json["nan"] = std::numeric_limits<double>::quiet_NaN();
        json["big"] = 3000000000LL;
        json["ok"] = -2147483648LL;
        const Rd rd(json);
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, rd.reqInt("inf"));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, rd.reqInt("nan"));
        QCOMPARE(rd.reqInt("big"), qint64(3000000000LL));
        // The same stored number is fine as a 64-bit integer and refused as an int, so the check
        // depends on the requested type. The value under ok is the lowest int and is still
        // accepted.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, rd.req<int>("big"));
        QCOMPARE(rd.req<int>("ok"), std::numeric_limits<int>::min());
    }

    void realsAcceptAnyNumberButNotBooleans()
    {
        const Json json = parsed(R"({"entero":4500,"real":12.5,"booleano":true})");
        const Rd rd(json);
        QCOMPARE(rd.reqReal("entero"), 4500.0);
        QCOMPARE(rd.reqReal("real"), 12.5);
        // C++ would turn true into 1.0 without complaint; the reader must look at the JSON kind
        // first.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, rd.reqReal("booleano"));
    }

    void nestedErrorsCarryTheFullPath_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("path");
        // The first item reads well and the second is the number 7, so the index in the path has
        // to be that of the failing item.
        QTest::newRow("item kind") << QByteArray(R"({"items":[{"id":"a","startDate":"2025-03-10T13:00:00Z"},7]})")
                                   << "page.items[1]";
        // The two raw strings join into one body. Here the second item is an object and one of its
        // fields is wrong, so the path goes one step deeper than in the row above.
        QTest::newRow("item key") << QByteArray(R"({"items":[{"id":"a","startDate":"2025-03-10T13:00:00Z"},)"
                                                R"({"id":"b","startDate":5}]})")
                                  << "page.items[1].startDate";
        QTest::newRow("item missing id") << QByteArray(R"({"items":[{"startDate":"2025-03-10T13:00:00Z"}]})")
                                         << "page.items[0].id";
        QTest::newRow("items not a list") << QByteArray(R"({"items":"none"})") << "page.items";
        // A missing required list is reported under the name of the list, with no index.
        QTest::newRow("items missing") << QByteArray(R"({})") << "page.items";
    }
    void nestedErrorsCarryTheFullPath()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, path);
        const Json root = parsed("{\"page\":" + body + "}");
        try {
            // Each step adds to the path: obj() gives page, reqList() adds .items and then [1] for
            // the element, and readSlot() adds .startDate.
            Rd(root).obj("page").reqList("items", readSlot);
            QFAIL("the page should not read");
        } catch (const JsonTypeError &error) {
            QCOMPARE(error.path(), path);
        }
    }

    void listsKeepOrderAndSkipOnlyNonObjects()
    {
        // The list holds four elements: two slots, a text and a null. With Skip only the two slots
        // are read, in the order they were written and not sorted by id.
        const Json root = parsed(R"({"items":[{"id":"b","startDate":"2025-03-10T13:00:00","status":2.9},"x",)"
                                 R"(null,{"id":"a","startDate":"2025-03-10T10:00:00-03:00"}]})");
        const Rd rd(root);
        const QList<Slot> read = rd.list("items", readSlot, OnBadItem::Skip);
        // Both starts are the same moment, since 10:00 at -03:00 is 13:00 UTC and a text without a
        // zone counts as UTC. Status 2.9 truncates to 2, and the missing one becomes 0.
        const QList<Slot> expected{{"b", utc(2025, 3, 10, 13, 0), 2}, {"a", utc(2025, 3, 10, 13, 0), 0}};
        QCOMPARE(read, expected);
        // Without the Skip argument the same list fails at its first element that is not an
        // object.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, rd.list("items", readSlot));

        // Skipping is about the kind of the element: an object that fails still fails.
        const Json bad = parsed(R"({"items":["x",{"startDate":"2025-03-10T13:00:00Z"}]})");
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Rd(bad).list("items", readSlot, OnBadItem::Skip));
    }

    void topLevelArraysAndObjects()
    {
        const Json array = parsed(R"([{"id":"a","startDate":"2025-03-10T13:00:00Z"},{"id":"b"}])");
        try {
            core::readJsonObjectList(array, readSlot);
            QFAIL("the second slot has no start");
        } catch (const JsonTypeError &error) {
            // A path that begins at a root array starts with the index, with no name or dot before
            // it.
            QCOMPARE(error.path(), QString("[1].startDate"));
        }
        // An object is refused where a list is wanted and a list where an object is wanted;
        // neither is wrapped or unwrapped to fit.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, core::readJsonObjectList(parsed("{}"), readSlot));
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, core::readJsonObject(parsed("[]"), readSlot));
        const Json text = parsed(R"("texto")");
        // Building a reader on something other than an object throws at once, before any key is
        // asked for. The braces matter: with parentheses the statement would declare a new
        // variable called text instead of reading the existing one.
        QVERIFY_THROWS_EXCEPTION(JsonTypeError, Rd{text});
        QCOMPARE(core::readJsonStringList(parsed(R"(["a","b"])")), (QStringList{"a", "b"}));
        const Slot slot = core::readJsonObject(parsed(R"({"id":"z","startDate":"2025-03-10T13:00:00.250Z"})"),
                                               readSlot);
        QCOMPARE(slot.start, utc(2025, 3, 10, 13, 0, 0, 250));
    }

    void writerKeepsKeyOrderAndWritesAbsentAsNull()
    {
        // A finished writer can be put into another one, where it becomes a nested object; see the
        // practice key below.
        Wr nested;
        nested.put("name", QString("Consultorio"));
        Wr w;
        // The calls differ in how they treat absence: put() with an empty optional writes null and
        // keeps the key, while putIfPresent() leaves the key out. An optional that holds a null
        // QString does hold a value and is written as an empty text, as localId shows.
        w.put("id", QString("r-1"))
            .put("localId", std::optional<QString>(QString()))
            .put("patientName", std::optional<QString>())
            .putIfPresent("patientNote", std::optional<QString>())
            .putIfPresent("statusMessage", std::optional<QString>("ok"))
            .put("status", 2)
            .put("number", qint64(12345678901LL))
            .put("price", 0.0)
            .put("depositAmount", 12.5)
            .put("isManual", false)
            .putInstant("startDate", utc(2025, 3, 10, 13, 0, 5, 7))
            .putInstant("endDate", std::optional<QDateTime>())
            .putRecordDate("localDate", QDate(2025, 3, 10))
            .putDate("desde", QDate(2025, 3, 1))
            .putTime("localStart", QTime(9, 5))
            .put("hitos", QStringList{"uno", "dos"})
            .put("practice", nested)
            .putNull("professional")
            .putList("ids", QList<int>{1, 2}, [](int n) { return Json(n * 10); })
            .put("seriesId", "s-1");
        // Putting a key again replaces the value at its first position.
        w.put("status", 4);
        // The whole text is compared byte for byte, so key order and number format count too.
        // status shows 4 but stays between statusMessage and number, where it was first put.
        // putRecordDate() writes a date with midnight behind it, putDate() the date alone, and
        // putList() applies its function, turning 1 and 2 into 10 and 20.
        QCOMPARE(w.dump(),
                 QByteArray(R"({"id":"r-1","localId":"","patientName":null,"statusMessage":"ok","status":4,)"
                            R"("number":12345678901,"price":0.0,"depositAmount":12.5,"isManual":false,)"
                            R"("startDate":"2025-03-10T13:00:05.007Z","endDate":null,)"
                            R"("localDate":"2025-03-10T00:00:00.000","desde":"2025-03-01","localStart":"09:05",)"
                            R"("hitos":["uno","dos"],"practice":{"name":"Consultorio"},"professional":null,)"
                            R"("ids":[10,20],"seriesId":"s-1"})"));
        // A key that was left out is not contained, while one written as null is.
        QVERIFY(!w.contains("patientNote"));
        QVERIFY(w.contains("patientName"));

        // Instants and times of day have one written form each, so plain put() takes them.
        Wr body;
        // An absent instant given to put() becomes null under fin, while hasta and alta go through
        // the calls that omit an absent value and so leave no trace in the text.
        body.put("newStartUtc", utc(2025, 3, 10, 13, 0))
            .put("fin", std::optional<QDateTime>())
            .putIfPresent("desde", std::optional<QTime>(QTime(8, 30)))
            .putIfPresent("hasta", std::optional<QTime>())
            .putDateIfPresent("enTerapiaDesde", QDate(2024, 5, 1))
            .putDateIfPresent("alta", std::nullopt);
        QCOMPARE(body.dump(), QByteArray(R"({"newStartUtc":"2025-03-10T13:00:00.000Z","fin":null,)"
                                         R"("desde":"08:30","enTerapiaDesde":"2024-05-01"})"));
        QVERIFY(w.contains("patientName"));
    }

    void realsAndIntegersPrintDistinctly_data()
    {
        QTest::addColumn<double>("real");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero") << 0.0 << QByteArray("0.0");
        // A real keeps a decimal part even when it is whole, so that 4500.0 is still a real when
        // it is read again and does not turn into an integer.
        QTest::newRow("whole") << 4500.0 << QByteArray("4500.0");
        QTest::newRow("fraction") << 12.5 << QByteArray("12.5");
        QTest::newRow("negative") << -0.75 << QByteArray("-0.75");
        // JSON has no NaN, so it is written as null, which a reader then treats as absent.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QByteArray("null");
    }
    void realsAndIntegersPrintDistinctly()
    {
        QFETCH(double, real);
        QFETCH(QByteArray, text);
        QCOMPARE(Wr().put("v", real).dump(), "{\"v\":" + text + "}");
        // An int prints without a decimal point and a float like a double. 1.5 is exact in binary,
        // so widening it to a double adds no stray digits.
        QCOMPARE(Wr().put("v", 3).put("w", float(1.5)).dump(), QByteArray(R"({"v":3,"w":1.5})"));
    }

    void utf8RoundTrip()
    {
        // Mixes characters of two, three and four UTF-8 bytes with the quote, the backslash and
        // the line break, which JSON must escape inside a string.
        const QString text = QString::fromUtf8("ñ á ü “ ” … «» — − 😀 \" \\ \n");
        const QByteArray dumped = Wr().put("nota", text).dump();
        // Non-ASCII crosses as raw UTF-8, not as \u escapes.
        QVERIFY(dumped.contains("\xC3\xB1 \xC3\xA1 \xC3\xBC \xE2\x80\x9C \xE2\x80\x9D \xE2\x80\xA6"));
        const Json back = parsed(dumped);
        QCOMPARE(Rd(back).req<QString>("nota"), text);
        QCOMPARE(core::jsonScalarText(back["nota"]), text);
    }

    void instantsParseAsUtc_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant"); // invalid = refused
        QTest::newRow("zone-less is UTC") << "2025-03-10T13:00:00" << utc(2025, 3, 10, 13, 0);
        QTest::newRow("Z") << "2025-03-10T13:00:00Z" << utc(2025, 3, 10, 13, 0);
        // An offset is subtracted to get UTC: 10:00 at -03:00 is 10:00 + 3 h = 13:00.
        QTest::newRow("offset") << "2025-03-10T10:00:00-03:00" << utc(2025, 3, 10, 13, 0);
        QTest::newRow("offset no colon") << "2025-03-10T14:00:00+0100" << utc(2025, 3, 10, 13, 0);
        QTest::newRow("offset after space") << "2025-03-10 14:00:00 +01:00" << utc(2025, 3, 10, 13, 0);
        QTest::newRow("no seconds") << "2025-03-10T13:00" << utc(2025, 3, 10, 13, 0);
        QTest::newRow("hours only") << "2025-03-10T13Z" << utc(2025, 3, 10, 13, 0);
        // A QDateTime ends at milliseconds, so the digits after .123 are dropped and not rounded.
        QTest::newRow("seven fraction digits") << "2025-03-10T13:00:00.1234567Z" << utc(2025, 3, 10, 13, 0, 0, 123);
        // The fraction is a part of a second, not a count of milliseconds: ,5 is 500 ms.
        QTest::newRow("comma fraction") << "2025-03-10T13:00:00,5Z" << utc(2025, 3, 10, 13, 0, 0, 500);
        QTest::newRow("basic form") << "20250310T130000Z" << utc(2025, 3, 10, 13, 0);
        // Applying the offset can change the day: 23:30 + 3 h is 02:30 on the next one.
        QTest::newRow("day change by offset") << "2025-03-10T23:30:00-03:00" << utc(2025, 3, 11, 2, 30);
        // A date alone names no moment and is refused here, though parseIsoDate() takes the same
        // text.
        QTest::newRow("date alone") << "2025-03-10" << QDateTime();
        QTest::newRow("lower-case z") << "2025-03-10T13:00:00z" << QDateTime();
        QTest::newRow("offset hours only") << "2025-03-10T13:00:00+03" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("trailing text") << "2025-03-10T10:00:00 llamar" << QDateTime();
        QTest::newRow("month 13") << "2025-13-10T10:00:00Z" << QDateTime();
        QTest::newRow("31 April") << "2025-04-31T10:00:00Z" << QDateTime();
        QTest::newRow("24:00") << "2025-03-10T24:00:00Z" << QDateTime();
        // Unicode knows these characters as digits, and a check by character class would let them
        // through; only 0 to 9 count.
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("٢٠٢٥-03-10T10:00:00Z") << QDateTime();
        // The whole text has to match. A line break at the end is easy to miss with a regular
        // expression whose end mark also matches before it.
        QTest::newRow("trailing newline") << "2025-03-10T13:00:00Z\n" << QDateTime();
        // 03:00 on the 11th minus 14 h is 13:00 on the 10th.
        QTest::newRow("offset +14:00") << "2025-03-11T03:00:00+14:00" << utc(2025, 3, 10, 13, 0);
        QTest::newRow("offset hour 24") << "2025-03-10T13:00:00+24:00" << QDateTime();
        QTest::newRow("offset minute 60") << "2025-03-10T13:00:00-03:60" << QDateTime();
        QTest::newRow("point without fraction") << "2025-03-10T13:00:00.Z" << QDateTime();
        // Leap seconds have no place in a QTime, so second 60 is refused and not moved to the next
        // minute.
        QTest::newRow("second 60") << "2025-03-10T13:00:60Z" << QDateTime();
        QTest::newRow("29 February 2025") << "2025-02-29T13:00:00Z" << QDateTime();
    }
    void instantsParseAsUtc()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        const std::optional<QDateTime> parsedInstant = core::parseIsoInstant(text);
        // An invalid QDateTime in the table means that the parser must return nothing, so validity
        // is compared with presence before the value is looked at.
        QCOMPARE(parsedInstant.has_value(), instant.isValid());
        if (instant.isValid()) {
            QCOMPARE(*parsedInstant, instant);
            // Checked apart from the value, because two QDateTimes with different zones are equal
            // when they name the same moment.
            QCOMPARE(parsedInstant->timeSpec(), Qt::UTC);
        }
    }

    // The reader reads the server's usual timestamps straight from the
    // document's bytes. Every one-byte change of such a text, at every
    // position, must read as the full grammar reads it: the same instant or
    // date, or a refusal.
    void readerTimestampsAgreeWithTheGrammarWhateverByteChanges()
    {
        // The shapes cover a text without a zone, a long fraction, Z, a negative and a positive
        // offset, and a date alone. The leap day and the last second of a day are included because
        // a single changed digit there easily gives a date or time that does not exist.
        const QList<QByteArray> usual{"2025-03-10T13:05:09", "2025-03-10T13:05:09.1234567", "2024-02-29T23:59:59Z",
                                      "2025-03-10T10:00:00-03:00", "1970-01-01T00:00:00.5+00:30", "2025-03-10"};
        // Slash and colon are the neighbours of 0 and 9 in ASCII, where a digit check that is off
        // by one would fail. The empty entry deletes the byte, which shifts the rest of the text
        // by one position.
        const QList<QByteArray> replacements{"x", "/", ":", "-", "T", "0", "9", " ", "?", ";", ".", "Z", "+",
                                             "\u007f", "\u00e9", "\u0660", "\u0000", ""};
        int checked = 0;
        for (const QByteArray &text : usual) {
            // Goes one past the last byte: at that position the replacement is appended, so texts
            // with something extra at the end are covered too.
            for (int at = 0; at <= text.size(); ++at) {
                for (const QByteArray &replacement : replacements) {
                    QByteArray changed = text;
                    if (at < text.size())
                        changed.replace(at, 1, replacement);
                    else
                        changed += replacement;
                    const QByteArray body = "{\"v\":\"" + changed + "\"}";
                    const std::optional<core::JsonDocument> document = core::parseJsonDocument(body);
                    QVERIFY2(document, body.constData());
                    // The reference way: take the value as a string and give it to the full
                    // parsers. The reads below go straight from the document to a date or an
                    // instant and have to agree with this.
                    const QString asText = Rd(*document).req<QString>("v");
                    const std::optional<QDateTime> instant = core::parseIsoInstant(asText);
                    const std::optional<QDate> date = core::parseIsoDate(asText);
                    std::optional<QDateTime> readInstant;
                    std::optional<QDate> readDate;
                    // A refusal arrives as a JsonFormatError and leaves the optional empty, which
                    // then compares equal to an empty result of the grammar. Another kind of
                    // exception is not caught and fails the test.
                    try {
                        readInstant = Rd(*document).optInstant("v");
                    } catch (const JsonFormatError &) {
                    }
                    try {
                        readDate = Rd(*document).optDate("v");
                    } catch (const JsonFormatError &) {
                    }
                    // Holds when both are empty or when both name the same moment, so a value
                    // wrongly accepted is caught as well as one wrongly refused.
                    QVERIFY2(readInstant == instant, body.constData());
                    if (readInstant)
                        QCOMPARE(readInstant->timeSpec(), Qt::UTC);
                    // Tested separately because a changed text can still be a good date and no
                    // instant, as the date alone is before any change.
                    QVERIFY2(readDate == date, body.constData());
                    // The reading that gives an instant without a QDateTime agrees too.
                    core::Instant quick;
                    // Reports a refusal by its return value and not by an exception, so quick is
                    // compared only when the call succeeded.
                    const bool quickRead = core::tryReadJsonValue(document->root().member("v"), quick);
                    QVERIFY2(quickRead == instant.has_value(), body.constData());
                    if (quickRead)
                        QVERIFY2(quick == core::Instant::fromQDateTime(*instant), body.constData());
                    ++checked;
                }
            }
        }
        // Makes sure that the loops really ran. The six texts have 128 bytes, plus one append
        // position each, so 134 positions times 18 replacements give 2412 checks.
        QVERIFY(checked > 1000);
    }

    void isoFieldsKeepMicrosecondsAndTheWrittenZone()
    {
        // Reads the fields as they are written, without moving them to UTC: the hour stays 13
        // although an offset follows.
        const auto parts = core::parseIsoDateTime("2025-03-10T13:05:09.1234567 -03:30");
        QVERIFY(parts.has_value());
        QCOMPARE(parts->date, QDate(2025, 3, 10));
        QVERIFY(parts->hasTime);
        QCOMPARE(parts->hour, 13);
        QCOMPARE(parts->minute, 5);
        QCOMPARE(parts->second, 9);
        // Six of the seven fraction digits are kept and the last is cut off.
        QCOMPARE(parts->microsecond, 123456);
        // The sign applies to hours and minutes together: -03:30 is -(10800 + 1800) = -12600
        // seconds.
        QCOMPARE(parts->offsetSeconds, std::optional<int>(-(3 * 3600 + 30 * 60)));

        // The signed six-digit year is the expanded form of ISO 8601 and gives the plain year
        // 2025.
        const auto dateOnly = core::parseIsoDateTime("+002025-03-10");
        QVERIFY(dateOnly.has_value());
        QCOMPARE(dateOnly->date, QDate(2025, 3, 10));
        QVERIFY(!dateOnly->hasTime);
        // No zone written is an empty optional and not 0, so the caller can tell a text without a
        // zone from one in UTC.
        QCOMPARE(dateOnly->offsetSeconds, std::nullopt);
        QVERIFY(!core::parseIsoDateTime("2025-03-10T13:00:60").has_value());
    }

    void theUsualShapesReadLikeTheFullGrammar_data()
    {
        // Each pair: a text in the shape the server almost always sends, and
        // the same moment in a spelling only the full grammar reads.
        QTest::addColumn<QString>("usual");
        QTest::addColumn<QString>("other");
        // The second spelling differs in the decimal comma and in the blank before the offset, yet
        // the fields must be the same.
        QTest::newRow("offset and fraction") << "2025-03-10T13:05:09.1234567-03:30" << "2025-03-10T13:05:09,1234567 -03:30";
        QTest::newRow("Z") << "2025-03-10T13:05:09Z" << "2025-03-10T13:05:09 Z";
        QTest::newRow("short fraction") << "2025-03-10T13:05:09.5" << "2025-03-10T13:05:09,5";
        QTest::newRow("no zone") << "2025-03-10T13:05:09" << "20250310T130509";
        QTest::newRow("date") << "2025-03-10" << "20250310";
        QTest::newRow("positive offset") << "2025-03-10T13:05:09+05:45" << "2025-03-10T13:05:09+0545";
    }
    void theUsualShapesReadLikeTheFullGrammar()
    {
        QFETCH(QString, usual);
        QFETCH(QString, other);
        const auto a = core::parseIsoDateTime(usual);
        const auto b = core::parseIsoDateTime(other);
        // Both must be present before the fields are compared: two refusals would otherwise look
        // like agreement, and the lines below read through both.
        QVERIFY(a.has_value() && b.has_value());
        QCOMPARE(a->date, b->date);
        QCOMPARE(a->hasTime, b->hasTime);
        QCOMPARE(a->hour, b->hour);
        QCOMPARE(a->minute, b->minute);
        QCOMPARE(a->second, b->second);
        QCOMPARE(a->microsecond, b->microsecond);
        QCOMPARE(a->offsetSeconds, b->offsetSeconds);
    }

    void datesParseFromDatesAndDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date"); // invalid = refused
        QTest::newRow("date") << "2025-03-10" << QDate(2025, 3, 10);
        QTest::newRow("zone-less date-time") << "2025-03-10T13:00:00" << QDate(2025, 3, 10);
        // The day is taken as written. Moving 23:30 UTC to a zone east of it would give the 11th.
        QTest::newRow("late UTC date-time keeps its day") << "2025-03-10T23:30:00Z" << QDate(2025, 3, 10);
        // The form written for records carries a midnight time, so this also checks that the
        // writer's output is accepted by the date parser.
        QTest::newRow("record form") << core::formatRecordDate(QDate(2024, 2, 29)) << QDate(2024, 2, 29);
        QTest::newRow("basic form") << "20250310" << QDate(2025, 3, 10);
        QTest::newRow("day-first") << "10/03/2025" << QDate();
        QTest::newRow("29 February 2025") << "2025-02-29" << QDate();
        // A zone only has meaning next to a time, so the same date that is accepted above is
        // refused with a Z behind it.
        QTest::newRow("zone without time") << "2025-03-10Z" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void datesParseFromDatesAndDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const std::optional<QDate> result = core::parseIsoDate(text);
        QCOMPARE(result.has_value(), date.isValid());
        if (date.isValid())
            QCOMPARE(*result, date);
    }

    void timesOfDayAreTwoDigitHoursAndMinutes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QTime>("time"); // invalid = refused
        QTest::newRow("09:05") << "09:05" << QTime(9, 5);
        QTest::newRow("23:59") << "23:59" << QTime(23, 59);
        QTest::newRow("00:00") << "00:00" << QTime(0, 0);
        // Blanks around the time are allowed, and only there; the other refused rows show that the
        // five characters themselves have to be exact.
        QTest::newRow("blanks around") << " 18:30 " << QTime(18, 30);
        QTest::newRow("one-digit hour") << "9:05" << QTime();
        QTest::newRow("seconds") << "09:05:00" << QTime();
        // The day ends at 23:59; midnight at its end has no spelling of its own here.
        QTest::newRow("24:00") << "24:00" << QTime();
        QTest::newRow("minute 60") << "10:60" << QTime();
        QTest::newRow("no colon") << "0905" << QTime();
    }
    void timesOfDayAreTwoDigitHoursAndMinutes()
    {
        QFETCH(QString, text);
        QFETCH(QTime, time);
        const std::optional<QTime> result = core::parseTimeOfDay(text);
        QCOMPARE(result.has_value(), time.isValid());
        if (time.isValid()) {
            QCOMPARE(*result, time);
            // Formatting must give back the same five characters, so the text is trimmed first to
            // remove the blanks that the parser passes over.
            QCOMPARE(core::formatTimeOfDay(*result), text.trimmed());
        }
    }

    void writtenValuesReadBack()
    {
        // Montevideo is three hours behind UTC, so 10:00 there is written as 13:00Z. The
        // milliseconds are kept with a leading zero, as .042. The zone is looked up by name and so
        // needs the time zone data of the system.
        const QDateTime local(QDate(2025, 3, 10), QTime(10, 0, 0, 42), QTimeZone("America/Montevideo"));
        QCOMPARE(core::formatInstant(local), QString("2025-03-10T13:00:00.042Z"));
        // An invalid date-time gives an empty text and not a made-up moment.
        QCOMPARE(core::formatInstant(QDateTime()), QString());
        // Years are filled up to four digits, since the parsers expect four.
        QCOMPARE(core::formatDate(QDate(987, 1, 2)), QString("0987-01-02"));

        const Json json = Wr()
                              .putInstant("cuando", local)
                              .putRecordDate("localDate", QDate(2025, 12, 31))
                              .putDate("desde", QDate(2025, 1, 1))
                              .putTime("inicio", QTime(7, 0))
                              .json();
        const Rd rd(json);
        // The written form holds only UTC, so what comes back equals the local time as a moment
        // but no longer carries its zone.
        QCOMPARE(rd.reqInstant("cuando"), local.toUTC());
        QCOMPARE(rd.reqDate("localDate"), QDate(2025, 12, 31));
        QCOMPARE(rd.reqDate("desde"), QDate(2025, 1, 1));
        QCOMPARE(rd.reqTime("inicio"), QTime(7, 0));
    }

    void instantParserCanBeReplaced()
    {
        const Json json = parsed(R"({"t":"2025-03-10 13:00"})");
        // Shows what the default parser makes of the text, so that the refusal below can only come
        // from the replacement.
        QCOMPARE(Rd(json).reqInstant("t"), utc(2025, 3, 10, 13, 0));
        // Refuses whatever it gets. Since this text is readable by default, an exception proves
        // that the reader asks the replaced parser and not a way of its own.
        core::setInstantParser([](const QString &) { return std::optional<QDateTime>(); });
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, Rd(json).reqInstant("t"));
        // An empty function brings back the default parser. The setting is not tied to one reader,
        // so leaving the replacement in place would make the later tests refuse good instants.
        core::setInstantParser({});
        QCOMPARE(Rd(json).reqInstant("t"), utc(2025, 3, 10, 13, 0));
    }

    void scalarTextOfIds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << QByteArray(R"("p-1")") << "p-1";
        QTest::newRow("integer") << QByteArray("42") << "42";
        // An id sent as 42.0 has to match the same id sent as 42, so a whole real loses its
        // decimal part; 12.5 keeps it.
        QTest::newRow("integral real") << QByteArray("42.0") << "42";
        QTest::newRow("negative") << QByteArray("-7") << "-7";
        QTest::newRow("fraction") << QByteArray("12.5") << "12.5";
        // The largest unsigned 64-bit number: going through a signed integer or a double would
        // change its digits.
        QTest::newRow("huge unsigned") << QByteArray("18446744073709551615") << "18446744073709551615";
        QTest::newRow("boolean") << QByteArray("true") << "true";
        QTest::newRow("null") << QByteArray("null") << "";
        // An object has no scalar text and gives an empty one, like null, and not an error.
        QTest::newRow("object") << QByteArray("{}") << "";
    }
    void scalarTextOfIds()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QCOMPARE(core::jsonScalarText(parsed(value)), text);
    }

    // ---- hostile bodies ----

    // Each body either does not parse (and nothing is thrown) or parses and
    // then reads cleanly or fails with JsonTypeError; nothing else escapes.
    void hostileBodiesFailCleanly_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parses");
        QTest::addColumn<QString>("read"); // "ok", the path of the type error, or "" when it does not parse
        // The outer object is already one level, so only depth - 1 arrays go inside it. The id and
        // startDate come first so that the body also reads well when it parses.
        const auto nested = [](int depth) {
            return "{\"id\":\"a\",\"startDate\":\"2025-03-10T13:00:00\",\"deep\":" + QByteArray(depth - 1, '[')
                   + QByteArray(depth - 1, ']') + "}";
        };
        QTest::newRow("nesting at the limit") << nested(core::kMaxJsonDepth) << true << "ok";
        QTest::newRow("nesting one past the limit") << nested(core::kMaxJsonDepth + 1) << false << "";
        QTest::newRow("invalid UTF-8 in a string")
            << QByteArray("{\"id\":\"a\xC3\x28\",\"startDate\":\"2025-03-10T13:00:00\"}") << false << "";
        // 0xC0 0xAF spells a slash in two bytes although one is enough. UTF-8 forbids such longer
        // spellings, because a check for the short one would miss them.
        QTest::newRow("overlong UTF-8") << QByteArray("{\"id\":\"\xC0\xAF\"}") << false << "";
        // These three bytes would decode to U+D800, half of a surrogate pair, which is no
        // character of its own in UTF-8.
        QTest::newRow("UTF-8 surrogate bytes") << QByteArray("{\"id\":\"\xED\xA0\x80\"}") << false << "";
        // An escape for the first half of a pair needs the second half right behind it. The
        // startDate here is unreadable too, but the body is refused before anyone reads it.
        QTest::newRow("lone high surrogate escape") << QByteArray(R"({"id":"a\ud800","startDate":"x"})") << false << "";
        QTest::newRow("lone low surrogate escape") << QByteArray(R"({"id":"a\udc00"})") << false << "";
        QTest::newRow("surrogate pair") << QByteArray(R"({"id":"\ud83d\ude00","startDate":"2025-03-10T13:00:00"})")
                                        << true << "ok";
        // The number is sound JSON, so the body parses; it is the read as an int that fails, with
        // the path status.
        QTest::newRow("status beyond 32 bits")
            << QByteArray(R"({"id":"a","startDate":"2025-03-10T13:00:00","status":3000000000})") << true << "status";
        QTest::newRow("status beyond 64 bits")
            << QByteArray(R"({"id":"a","startDate":"2025-03-10T13:00:00","status":9223372036854775808})") << true
            << "status";
        // 2 to the power of 64 fits no integer kind, and it is not turned into an inexact real;
        // the whole body is refused.
        QTest::newRow("integer beyond 64 bits unsigned")
            << QByteArray(R"({"id":"a","status":18446744073709551616})") << false << "";
        QTest::newRow("real beyond the double range") << QByteArray(R"({"id":"a","status":1e400})") << false << "";
        // In contrast to 1e400 this fits a double, so it parses and fails only when an integer is
        // asked for.
        QTest::newRow("status a huge real")
            << QByteArray(R"({"id":"a","startDate":"2025-03-10T13:00:00","status":1e300})") << true << "status";
        QTest::newRow("negative zero") << QByteArray(R"({"id":"a","startDate":"2025-03-10T13:00:00","status":-0})")
                                       << true << "ok";
        QTest::newRow("duplicate keys") << QByteArray(R"({"id":"a","id":"b","startDate":"2025-03-10T13:00:00"})")
                                        << false << "";
        QTest::newRow("duplicate keys of two kinds")
            << QByteArray(R"({"id":"a","startDate":"2025-03-10T13:00:00","id":7})") << false << "";
        // The length is given because a plain C string would end at the NUL: the 12 bytes include
        // it and the rest of the object. The next row counts 11 in the same way, ten for the
        // object and one for the NUL.
        QTest::newRow("raw NUL inside a string") << QByteArray("{\"id\":\"a\0b\"}", 12) << false << "";
        QTest::newRow("NUL after the document") << QByteArray("{\"id\":\"a\"}\0", 11) << false << "";
        QTest::newRow("escaped NUL") << QByteArray(R"({"id":"a\u0000b","startDate":"2025-03-10T13:00:00"})") << true
                                     << "ok";
        QTest::newRow("control character") << QByteArray("{\"id\":\"a\x01\"}") << false << "";
        QTest::newRow("0 bytes") << QByteArray() << false << "";
        // A byte order mark before the text is passed over, as it always was.
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{\"id\":\"a\"}") << true << "startDate";
        // This body is well-formed JSON, so the refusal can only come from its size. The next row
        // holds only blanks and therefore no value at all.
        QTest::newRow("64 MB body") << "[\"" + QByteArray(64 * 1024 * 1024, 'a') + "\"]" << false << "";
        QTest::newRow("32 MB body of nothing") << QByteArray(32 * 1024 * 1024, ' ') << false << "";
    }
    void hostileBodiesFailCleanly()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, parses);
        QFETCH(QString, read);
        const std::optional<core::JsonDocument> document = core::parseJsonDocument(body);
        QCOMPARE(document.has_value(), parses);
        // Both ways into the parser must take and refuse the same bodies.
        QCOMPARE(core::parseJson(body).has_value(), parses);
        // A refused body ends here, and its empty read column is not used.
        if (!document)
            return;
        // The order of the reads matters to the table: the path it names is that of the first
        // failure, so a body that lacks a startDate is expected to stop there and not at status.
        try {
            // An appointment's id, start and status (an int field).
            const Rd rd(*document);
            const QString id = rd.req<QString>("id");
            rd.reqInstant("startDate");
            // The result is dropped, as only a failure counts. An absent status is fine and gives
            // an empty optional.
            rd.opt<int>("status");
            QCOMPARE(read, QString("ok"));
            QVERIFY(!id.isEmpty());
        } catch (const JsonTypeError &error) {
            QCOMPARE(error.path(), read);
        }
    }

    // Which of two values of one key a reader would see would depend on the
    // order it reads its keys in: such a body does not parse at all.
    void aKeyWrittenTwiceRefusesTheBody_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parses");
        QTest::newRow("top level") << QByteArray(R"({"a":1,"b":"x","a":2})") << false;
        // The repeated c lies in an object within a list within another object of a list, so the
        // check has to reach each level.
        QTest::newRow("deep inside a list") << QByteArray(R"({"items":[{"a":1},{"b":[{"c":1,"d":2,"c":3}]}]})") << false;
        QTest::newRow("same bytes, one escaped") << QByteArray(R"({"a":1,"a":2})") << false;
        // Keys have to be unique within one object only; siblings may share them, and so may an
        // object and the one inside it, as a later row shows.
        QTest::newRow("same key in sibling objects") << QByteArray(R"([{"a":1},{"a":2}])") << true;
        QTest::newRow("siblings alike, then one twice")
            << QByteArray(R"([{"a":1,"b":2},{"a":1,"b":2},{"a":1,"a":2}])") << false;
        // The third object starts like the one before it and then goes on: having matched all the
        // earlier keys says nothing about those that follow.
        QTest::newRow("siblings alike, then one longer")
            << QByteArray(R"([{"a":1,"b":2},{"a":1,"b":2,"a":3}])") << false;
        QTest::newRow("siblings in another order") << QByteArray(R"([{"a":1,"b":2},{"b":1,"a":2}])") << true;
        QTest::newRow("same key at two levels") << QByteArray(R"({"a":{"a":{"a":1}}})") << true;
        QTest::newRow("siblings alike, one key escaped") << QByteArray(R"([{"\u0061b":1,"c":2},{"\u0061b":1,"c":2}])")
                                                        << true;
        QTest::newRow("siblings alike, escaped, then one twice")
            << QByteArray(R"([{"\u0061":1,"b":2},{"a":1,"\u0061":2}])") << false;
        QTest::newRow("siblings alike, then one twice, escaped")
            << QByteArray(R"([{"a":1,"b":2},{"a":1,"b":2},{"\u0061":1,"a":2}])") << false;
        // The two long keys differ only in their last letter, and an empty key is a key like any
        // other.
        QTest::newRow("keys alike but for their end") << QByteArray(R"({"startDateUtc":1,"startDateUtd":2,"":3})") << true;
        // One object with 5000 keys, k0 to k4999, which is then closed in two ways: with a new
        // key, or with the last one once more.
        QByteArray many = "{";
        for (int k = 0; k < 5000; ++k)
            many += "\"k" + QByteArray::number(k) + "\":" + QByteArray::number(k) + ",";
        QTest::newRow("5000 distinct keys") << many + "\"last\":0}" << true;
        QTest::newRow("5000 keys, the last repeated") << many + "\"k4999\":0}" << false;
        // Records repeat the keys of the record before; two keys that differ
        // in one byte anywhere are two keys, also where the pass compares a
        // record with the one before it.
        for (const int length : {1, 3, 5, 8, 9, 12, 16, 17, 24, 40}) {
            // The first, the middle and the last byte of the key. Together with the lengths on
            // both sides of 8 and 16 this covers keys that fill whole words and keys that leave a
            // rest.
            for (const int at : {0, length / 2, length - 1}) {
                const QByteArray a(length, 'k');
                QByteArray b = a;
                b[at] = 'q';
                const QByteArray clean = "{\"" + a + "\":1,\"" + b + "\":2}";
                const QByteArray name = QByteArray::number(length) + "-byte keys, differing at " + QByteArray::number(at);
                // The clean object twice in a row: the second has the same keys as the first in
                // the same order, which is no repetition.
                QTest::newRow(name + ": siblings alike") << "[" + clean + "," + clean + "]" << true;
                QTest::newRow(name + ": then swapped") << "[" + clean + ",{\"" + b + "\":1,\"" + a + "\":2}]" << true;
                // The third object begins with the same key as the one before and then repeats it
                // where the other key stood. The repeat differs from that other key in a single
                // byte, so a comparison that missed the byte would take the object for a copy of
                // the last one and accept it.
                QTest::newRow(name + ": then one twice")
                    << "[" + clean + ",{\"" + a + "\":1,\"" + a + "\":2}]" << false;
                QTest::newRow(name + ": the other twice")
                    << "[" + clean + ",{\"" + b + "\":1,\"" + b + "\":2}]" << false;
            }
        }
    }
    void aKeyWrittenTwiceRefusesTheBody()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, parses);
        QCOMPARE(core::parseJsonDocument(body).has_value(), parses);
    }

    // Numbers are read from the body's text when asked for: each reads as
    // the compiler reads the same literal (correctly rounded), keeps its
    // kind, and a real too large for a double refuses the body while one too
    // small reads as a zero of its sign.
    void numbersReadAsTheirLiterals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("kind"); // JsonKind; -1 when the body does not parse
        QTest::addColumn<double>("real");
        QTest::addColumn<qint64>("integer");
        // The kinds are kept as plain ints so that -1 can stand for a refused body in the same
        // column.
        const int integer = int(core::JsonKind::Integer);
        const int unsignedInteger = int(core::JsonKind::Unsigned);
        const int real = int(core::JsonKind::Real);
        QTest::newRow("0") << QByteArray("0") << integer << 0.0 << qint64(0);
        // An integer has no negative zero, so the sign is lost and the real value is +0.0. Written
        // as -0.0 the number is a real and keeps its sign.
        QTest::newRow("-0") << QByteArray("-0") << integer << 0.0 << qint64(0);
        QTest::newRow("nine digits") << QByteArray("-999999999") << integer << -999999999.0 << qint64(-999999999);
        QTest::newRow("int max") << QByteArray("2147483647") << integer << 2147483647.0 << qint64(2147483647);
        QTest::newRow("int min") << QByteArray("-2147483648") << integer << -2147483648.0 << qint64(-2147483648LL);
        QTest::newRow("just above int") << QByteArray("2147483648") << integer << 2147483648.0 << qint64(2147483648LL);
        QTest::newRow("just below int") << QByteArray("-2147483649") << integer << -2147483649.0
                                        << qint64(-2147483649LL);
        QTest::newRow("eighteen digits") << QByteArray("-123456789012345678") << integer << -123456789012345678.0
                                         << qint64(-123456789012345678);
        QTest::newRow("int64 max") << QByteArray("9223372036854775807") << integer << 9223372036854775807.0
                                   << std::numeric_limits<qint64>::max();
        QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << integer << -9223372036854775808.0
                                   << std::numeric_limits<qint64>::min();
        // The first number too large for a signed integer becomes the unsigned kind and not a
        // real. The integer column then holds a filler 0, and the value is checked through the
        // real column.
        QTest::newRow("just above int64") << QByteArray("9223372036854775808") << unsignedInteger
                                          << 9223372036854775808.0 << qint64(0);
        QTest::newRow("uint64 max") << QByteArray("18446744073709551615") << unsignedInteger << 18446744073709551615.0
                                    << qint64(0);
        QTest::newRow("2^64") << QByteArray("18446744073709551616") << -1 << 0.0 << qint64(0);
        QTest::newRow("below int64 min") << QByteArray("-9223372036854775809") << -1 << 0.0 << qint64(0);
        QTest::newRow("price") << QByteArray("2500.0") << real << 2500.0 << qint64(0);
        QTest::newRow("0.1") << QByteArray("0.1") << real << 0.1 << qint64(0);
        QTest::newRow("-0.0") << QByteArray("-0.0") << real << -0.0 << qint64(0);
        QTest::newRow("exponent") << QByteArray("12.5E-3") << real << 12.5E-3 << qint64(0);
        QTest::newRow("1e22") << QByteArray("1e22") << real << 1e22 << qint64(0);
        // 1e22 is the largest power of ten that a double holds exactly. From 1e23 on, the power
        // itself is rounded, so a simple multiplication by it may round a second time.
        QTest::newRow("1e23") << QByteArray("1e23") << real << 1e23 << qint64(0);
        // The point makes it a real, for which 2^53 + 1 is out of reach: the nearest double is
        // 9007199254740992.
        QTest::newRow("2^53 + 1 as a real") << QByteArray("9007199254740993.0") << real << 9007199254740993.0
                                            << qint64(0);
        QTest::newRow("twenty significant digits") << QByteArray("3.1415926535897932384626")
                                                   << real << 3.1415926535897932384626 << qint64(0);
        QTest::newRow("largest double") << QByteArray("1.7976931348623157e308") << real << 1.7976931348623157e308
                                        << qint64(0);
        QTest::newRow("beyond the largest") << QByteArray("1.8e308") << -1 << 0.0 << qint64(0);
        // 0.0001e313 is 1e309 and lies beyond the largest double, about 1.8e308. Neither the
        // digits nor the exponent show that alone; they have to be taken together.
        QTest::newRow("many digits beyond") << QByteArray("0.0001e313") << -1 << 0.0 << qint64(0);
        QTest::newRow("subnormal") << QByteArray("4.9e-324") << real << 4.9e-324 << qint64(0);
        // Too small is not an error as too large is: the value becomes zero and the body still
        // parses.
        QTest::newRow("too small") << QByteArray("1e-400") << real << 0.0 << qint64(0);
        QTest::newRow("too small, negative") << QByteArray("-1e-400") << real << -0.0 << qint64(0);
        QTest::newRow("leading zero") << QByteArray("012") << -1 << 0.0 << qint64(0);
        QTest::newRow("point without digits") << QByteArray("1.") << -1 << 0.0 << qint64(0);
        QTest::newRow("exponent without digits") << QByteArray("1e+") << -1 << 0.0 << qint64(0);
        QTest::newRow("plus sign") << QByteArray("+1") << -1 << 0.0 << qint64(0);
        QTest::newRow("letters after") << QByteArray("12a") << -1 << 0.0 << qint64(0);
    }
    void numbersReadAsTheirLiterals()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, kind);
        QFETCH(double, real);
        QFETCH(qint64, integer);
        // Alone, and inside a list with blanks around it.
        for (const QByteArray &body : {text, "[ " + text + " ,\n" + text + "]"}) {
            const std::optional<core::JsonDocument> document = core::parseJsonDocument(body);
            // In the refused rows the list must fail as well, which shows that the number is
            // checked during the parse even if nobody reads it.
            QCOMPARE(document.has_value(), kind >= 0);
            if (!document)
                continue;
            const core::JsonValue value = document->is_array() ? *document->root().elements().begin() : document->root();
            QCOMPARE(int(value.kind()), kind);
            QCOMPARE(value.real(), real);
            // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
            QCOMPARE(std::signbit(value.real()), std::signbit(real));
            if (value.kind() == core::JsonKind::Integer)
                QCOMPARE(value.integer(), integer);
            // isInt() asks for the integer kind as well as the range: 2500.0 is a real and gives
            // false, although its value would fit an int.
            const bool inIntRange = value.kind() == core::JsonKind::Integer
                                    && integer >= std::numeric_limits<int>::min()
                                    && integer <= std::numeric_limits<int>::max();
            QCOMPARE(value.isInt(), inIntRange);
            if (value.kind() == core::JsonKind::Unsigned)
                QCOMPARE(double(value.unsignedInteger()), real);
        }
    }

    // Strings and keys written with escapes read decoded, wherever they sit
    // among plain ones, and pretty-printed bodies read like compact ones.
    void escapesAndBlanksReadLikeThePlainForm()
    {
        // Escapes appear in keys and in values, next to plain ones and inside a nested list, so a
        // step that treats escaped strings apart cannot shift the plain ones around them.
        const Json value = {{"plain", "a"},
                            {"tab\tkey", "line\nbreak"},
                            {"quote", "say \"hola\" \\ back/slash"},
                            {"acentos", "ñandú 😀 — ok"},
                            {"items", Json::array({"x", "\x01 control", "", Json::object({{"k\"", 1}})})},
                            {"last", "z"}};
        const QByteArray compact = core::dumpJson(value);
        const QByteArray pretty = QByteArray::fromStdString(value.dump(4));
        const QByteArray asciiOnly = QByteArray::fromStdString(value.dump(-1, ' ', true));
        // Makes sure that the third body really contains escapes; otherwise it would only repeat
        // the first.
        QVERIFY(asciiOnly.contains("\\u00f1"));
        for (const QByteArray &body : {compact, pretty, asciiOnly}) {
            const std::optional<core::JsonDocument> document = core::parseJsonDocument(body);
            QVERIFY2(document, body.constData());
            // The whole value is compared first, and then single fields through the reader, which
            // finds its keys in the document itself.
            QVERIFY(document->toJson() == value);
            const Rd rd(*document);
            QCOMPARE(rd.str("tab\tkey"), QString("line\nbreak"));
            QCOMPARE(rd.str("acentos"), QString::fromUtf8("ñandú 😀 — ok"));
            QCOMPARE(rd.str("last"), QString("z"));
            const core::JsonValue items = document->root().member("items");
            QCOMPARE(items.size(), std::size_t(4));
            // The iterator moves forward with each step below, so the order of these checks has to
            // follow the order of the list.
            auto item = items.elements().begin();
            QCOMPARE((*item).text(), QString("x"));
            QCOMPARE((*++item).text(), QString("\x01 control"));
            QCOMPARE((*++item).text(), QString(""));
            QCOMPARE((*++item).member("k\"").integer(), qint64(1));
        }
    }

    // Bodies that QByteArray::fromRawData wraps are copied: the document
    // reads after the caller's buffer is gone.
    void documentsOfBorrowedBytesOwnACopy()
    {
        std::optional<core::JsonDocument> document;
        {
            // The inner block ends the life of the buffer before the document is read.
            std::string buffer = R"({"id":"r-1","n":[1,2.5]})";
            document = core::parseJsonDocument(QByteArray::fromRawData(buffer.data(), qsizetype(buffer.size())));
            // Overwritten before it is freed, because freed memory often still holds its old bytes
            // and would hide a document that points into it.
            std::fill(buffer.begin(), buffer.end(), 'x');
        }
        QVERIFY(document);
        QCOMPARE(document->dump(), QByteArray(R"({"id":"r-1","n":[1,2.5]})"));
    }

    void keysAreFoundInAnyOrder()
    {
        const QByteArray text = R"({"k0":0,"k1":[1,[2]],"k2":{"x":{"y":3}},"k3":"3","k4":4.5,"k5":null,"k6":false})";
        const std::optional<core::JsonDocument> document = core::parseJsonDocument(text);
        QVERIFY(document);
        // Forwards, backwards, mixed, with repeats, and with keys that do not exist: k8 and k9
        // come between lookups of k4 and k1, so a failed search must not spoil the next one.
        const QList<QList<int>> orders{{0, 1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 0}, {3, 0, 6, 1, 5, 2, 4},
                                       {2, 2, 0, 0, 6, 6}, {4, 9, 4, 1, 8, 1}};
        for (const QList<int> &order : orders) {
            // One reader serves a whole order, so whatever it remembers from one lookup is still
            // there at the next.
            const Rd rd(*document);
            for (const int k : order) {
                const std::string key = "k" + std::to_string(k);
                const core::JsonValue value = rd.value(key);
                QCOMPARE(rd.containsKey(key), k <= 6);
                if (k > 6) {
                    QVERIFY(value.is_null());
                    continue;
                }
                // Compares with a lookup made directly on the root, so the check is about finding
                // the right value and not only an equal one of the same kind.
                QVERIFY(value.sameAs(document->root().member(key)));
            }
        }
        QCOMPARE(Rd(*document).obj("k2").obj("x").reqInt("y"), qint64(3));
    }

    // Keys are compared word by word: a key that differs from the one looked
    // up in a single byte, wherever, is another key.
    void keysDifferingInOneByteAreDistinct()
    {
        // The lengths lie around 4, 8, 16 and 32 bytes, where a comparison by words changes from
        // one step to the next. Length 0 gives the empty key and k.
        for (const int length : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 33}) {
            QByteArray body = "{";
            QList<QByteArray> keys;
            // The key set is the base, one variant for each position with a q in it, and the base
            // with one k more. For length 3 these are kkk, qkk, kqk, kkq and kkkk, with the values
            // 0 to 4.
            const QByteArray base(length, 'k');
            keys.append(base);
            for (int at = 0; at < length; ++at) {
                QByteArray variant = base;
                variant[at] = 'q';
                keys.append(variant);
            }
            keys.append(base + "k");
            // Each key gets its place in the list as its value, so a wrong match shows up as a
            // wrong number. The comma goes before each key but the first.
            for (qsizetype i = 0; i < keys.size(); ++i)
                body += (i ? ",\"" : "\"") + keys[i] + "\":" + QByteArray::number(i);
            body += "}";
            const std::optional<core::JsonDocument> document = core::parseJsonDocument(body);
            QVERIFY2(document, body.constData());
            // In order, backwards, and keys that are not there.
            const Rd inOrder(*document);
            // A reader of its own, so that the backward lookups do not profit from or disturb the
            // forward ones.
            const Rd backwards(*document);
            for (qsizetype i = 0; i < keys.size(); ++i) {
                QCOMPARE(inOrder.reqInt(keys[i].toStdString()), qint64(i));
                const qsizetype j = keys.size() - 1 - i;
                QCOMPARE(backwards.reqInt(keys[j].toStdString()), qint64(j));
            }
            // The letter z occurs in none of the keys, so each of these differs from the base in
            // one byte and must not be found.
            for (int at = 0; at < length; ++at) {
                QByteArray absent = base;
                absent[at] = 'z';
                QVERIFY(!inOrder.has(absent.toStdString()));
            }
            // The base without its last letter is the beginning of several keys but not one of
            // them, so the length has to be compared as well. For length 1 this is the empty key.
            if (length > 0)
                QVERIFY(!inOrder.has(base.left(length - 1).toStdString()));
        }
    }

    // Texts are read through a cache of the texts already built, shared
    // between documents: whatever repeats, in one body or the next, and
    // however the cache is churned, each value reads as the text the body
    // holds.
    void textsReadAsWrittenWhateverRepeats()
    {
        // Many entries differ from a neighbour by one character at the beginning or at the end, so
        // a cache that compares only part of a text would return the wrong one. Others hold
        // escapes, a NUL in the middle, or more bytes than the cache keeps.
        const QList<QString> texts{
            QString(),                                        // "" (present, not null)
            QStringLiteral("a"),
            QStringLiteral("09:00"),
            QStringLiteral("09:01"),
            QStringLiteral("19:00"),
            QStringLiteral("3f2a0001-9c1d-4e7b-a001-000000001eef"),
            QStringLiteral("3f2a0001-9c1d-4e7b-a001-000000001eee"),
            QStringLiteral("4f2a0001-9c1d-4e7b-a001-000000001eef"),
            QString::fromUtf8("Lucía Fernández"),
            QString::fromUtf8("Lucía Fernándex"),
            QString::fromUtf8("ñandú 😀 “citas” — ok"),
            QStringLiteral("line\nbreak \"quoted\" back\\slash\ttab"),
            QString(QChar(0x00E9)) + QStringLiteral("t") + QChar(0x00E9),
            QStringLiteral("a string longer than the texts the cache keeps, sixty-four bytes or so"),
            // The longest text the cache keeps, one byte more, and the same
            // bytes but the last.
            QStringLiteral("thirty-eight bytes, the longest kept.."),
            QStringLiteral("thirty-eight bytes, the longest kept..."),
            QStringLiteral("thirty-eight bytes, the longest kept.,"),
            QStringLiteral("nul") + QChar(0) + QStringLiteral("inside"),
            QStringLiteral("nul") + QChar(0) + QStringLiteral("insidf"),
        };
        // Guards the list above: the fifth text from the end has to be exactly 38 bytes long.
        // Adding entries behind it or changing its wording breaks the edge case it is there for.
        QCOMPARE(texts[texts.size() - 5].toUtf8().size(), 38);
        // Every text six times among fillers that all differ, in one list;
        // the escaped form of each as well.
        Json items = Json::array();
        QList<QString> expected;
        // Counts on through all rounds, so no filler occurs twice: 6 rounds of 19 texts with 40
        // fillers each give 4560 of them, and 4674 items in all. They push earlier texts out of
        // the cache between repeats.
        int filler = 0;
        for (int round = 0; round < 6; ++round) {
            for (const QString &text : texts) {
                // Converted with its length, so a NUL inside the text stays part of it.
                items.push_back(text.toStdString());
                expected.append(text);
                for (int k = 0; k < 40; ++k) {
                    const QString other = QStringLiteral("filler-%1").arg(filler++);
                    items.push_back(other.toStdString());
                    expected.append(other);
                }
            }
        }
        const QByteArray plain = core::dumpJson(Json{{"items", items}});
        const QByteArray escaped = QByteArray::fromStdString(
            Json{{"items", items}}.dump(-1, ' ', true)); // every non-ASCII character as \u escapes
        // The emoji needs two escapes, a surrogate pair. Finding them shows that the second body
        // is really the escaped form.
        QVERIFY(escaped.contains("\\ud83d\\ude00"));
        // The two bodies hold the same texts in different bytes, and both go through the same
        // cache in turn.
        for (const QByteArray &body : {plain, escaped}) {
            const std::optional<core::JsonDocument> document = core::parseJsonDocument(body);
            QVERIFY(document);
            const QStringList read = Rd(*document).stringList("items");
            QCOMPARE(read, QStringList(expected));
            QCOMPARE(read.size(), expected.size());
            // A null QString equals an empty one, so the comparison above cannot tell them apart.
            // A text that is present but empty must not come back null.
            for (qsizetype i = 0; i < read.size(); ++i)
                QVERIFY(!read[i].isNull());
            // The same values read one by one through JsonValue.
            qsizetype i = 0;
            // This way takes one value at a time and not a whole list, and must give the same
            // texts in the same order.
            for (const core::JsonValue value : document->root().member("items").elements())
                QCOMPARE(value.text(), expected[i++]);
        }
    }

    // A document's buffers serve the next parse once it is gone, at the same
    // addresses: texts read from the new document are its own, and a
    // document still alive keeps its buffers.
    void parsesThatReuseBuffersReadTheirOwnTexts()
    {
        // Large enough for the buffers to be kept (a few hundred kilobytes):
        // texts of the same length, differing only in their first letter
        // between the bodies, so each sits where the last body had its own.
        constexpr int count = 8000;
        // The number 100000 + k % 50 has six digits throughout, so each text has 20 characters and
        // each body the same size, about 184000 bytes. Only 50 different texts occur in a body, so
        // repeats are frequent.
        const auto body = [](char letter) {
            QByteArray text = "{\"items\":[";
            for (int k = 0; k < count; ++k) {
                text += (k ? ",\"" : "\"") + QByteArray(1, letter) + "-same-length-" + QByteArray::number(100000 + k % 50)
                      + "\"";
            }
            return text + "]}";
        };
        const auto expected = [](char letter) {
            QStringList texts;
            for (int k = 0; k < count; ++k)
                texts.append(QString(QLatin1Char(letter)) + "-same-length-" + QString::number(100000 + k % 50));
            return texts;
        };
        std::optional<core::JsonDocument> a = core::parseJsonDocument(body('a'));
        QVERIFY(a);
        QCOMPARE(Rd(*a).stringList("items"), expected('a'));
        // Gives the buffers back before the next parse. Without this the second document could not
        // take them over, and the test would not reach the case it is about.
        a.reset();
        std::optional<core::JsonDocument> b = core::parseJsonDocument(body('b'));
        QVERIFY(b);
        QCOMPARE(Rd(*b).stringList("items"), expected('b'));
        // b alive: c gets buffers of its own, and b still reads.
        const std::optional<core::JsonDocument> c = core::parseJsonDocument(body('c'));
        QVERIFY(c);
        QCOMPARE(Rd(*c).stringList("items"), expected('c'));
        // Read again after c was parsed: if both shared a buffer, the texts of b would now begin
        // with c.
        QCOMPARE(Rd(*b).stringList("items"), expected('b'));
        // Released on another thread, then reused here.
        std::thread([document = std::move(b)]() mutable { document.reset(); }).join();
        // The join above has finished, so the release on the other thread is complete before this
        // parse asks for buffers.
        const std::optional<core::JsonDocument> d = core::parseJsonDocument(body('d'));
        QVERIFY(d);
        QCOMPARE(Rd(*d).stringList("items"), expected('d'));
        // c has been alive since before b was released, so neither that release nor the parse of d
        // may have touched it.
        QCOMPARE(Rd(*c).stringList("items"), expected('c'));
        // A body that fails to parse leaves nothing behind for the next.
        QVERIFY(!core::parseJsonDocument(body('e').chopped(1)));
        // The body before lacks only its last brace, so it fails at the very end, after its texts
        // have been gone through. This parse must not see any of them.
        const std::optional<core::JsonDocument> f = core::parseJsonDocument(body('f'));
        QVERIFY(f);
        QCOMPARE(Rd(*f).stringList("items"), expected('f'));
    }

    void documentsOwnTheirBytesAndShareThemWhenCopied()
    {
        QByteArray text = R"({"id":"r-1","items":[{"n":1},{"n":2}]})";
        std::optional<core::JsonDocument> document = core::parseJsonDocument(text);
        QVERIFY(document);
        // Changes the caller's array and then empties it. A QByteArray that shares its data makes
        // its own copy before it writes, so the document keeps the original bytes.
        text.fill('x');
        text.clear();
        const core::JsonDocument copy = *document;
        // Ends the document that was parsed; the copy must hold the data by itself and not refer
        // to its source.
        document.reset();
        // The copy still reads, and a reader keeps its document alive.
        std::optional<Rd> reader;
        {
            // The document that the reader is built on is gone at the end of this block, so the
            // reads below work only if the reader holds a share of the data.
            const core::JsonDocument inner = copy;
            reader.emplace(inner);
        }
        QCOMPARE(reader->str("id"), QString("r-1"));
        QCOMPARE(reader->list("items", [](const Rd &item) { return item.reqInt("n"); }), (QList<qint64>{1, 2}));
        // The source text was already compact, so writing the document out gives the same bytes.
        QCOMPARE(copy.dump(), QByteArray(R"({"id":"r-1","items":[{"n":1},{"n":2}]})"));
    }

    void ownedValuesAndParsedDocumentsReadAlike()
    {
        const QByteArray text = R"({"id":"a","startDate":"2025-03-10T13:00:00.250Z","status":2.9,"x":[1,"b",null]})";
        const std::optional<core::JsonDocument> document = core::parseJsonDocument(text);
        QVERIFY(document);
        // The same text in the other form, an owned tree of values. The reader accepts both, and
        // code such as readSlot() should not notice which one it gets.
        const Json owned = parsed(text);
        // Covers a text, an instant with milliseconds, and a real truncated to an integer, 2.9 to
        // 2, in both forms.
        QCOMPARE(readSlot(Rd(*document)), readSlot(Rd(owned)));
        QVERIFY(document->toJson() == owned);
        // The other direction: a document made from an owned value writes the same text as the
        // value itself.
        QCOMPARE(core::JsonDocument(owned).dump(), core::dumpJson(owned));
        QCOMPARE(core::jsonKindName(document->root().member("x")), core::jsonKindName(owned["x"]));
        // A value taken out of a parsed document can go straight into a writer, and its null
        // element stays in the list.
        QCOMPARE(Wr().put("copy", document->root().member("x")).dump(), QByteArray(R"({"copy":[1,"b",null]})"));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "test_json.moc"
