/*
 * Pins down how ClinicTime reads server timestamps, turns instants into wall clocks of the clinic
 * or the device, labels offsets and adds the missing "Z" to timestamps in JSON bodies. ClinicTime
 * is static, so the tests share its clock, zones and display choice; init() resets it and installs
 * fakes before each test, and cleanup() resets it afterwards. Expected values come from two small
 * helpers, one for instants and one for wall times, so that the two kinds are not mixed up.
 */
#include "core/app_time.h"
#include "core/bool_notifier.h"
#include "core/format_error.h"
#include "fakes/fake_device_zone.h"
#include "fakes/fake_scheduler.h"
#include "support/starting_moment.h"
#include "time/clinic_time.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using core::CivilDateTime;
using core::Instant;
using core::Json;
using namespace std::chrono_literals;

namespace {
// Builds an instant from fields read as UTC. Time parts left out are zero, so utc(2025, 7, 1) is
// midnight UTC.
Instant utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0)
{
    return Instant::fromUtcFields(CivilDateTime(QDate(y, mo, d), h, mi, s, ms, us));
}

// Builds a wall reading with no zone attached. What instant it means depends on the zone of the
// call it is passed to.
CivilDateTime civil(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0)
{
    return CivilDateTime(QDate(y, mo, d), h, mi, s, ms, us);
}

// Comparing the written form is stricter than comparing values, since 2 and 2.0 are equal as
// numbers but are written differently. It also makes a failed comparison readable.
QString dumped(const Json &value)
{
    return QString::fromStdString(value.dump());
}

// Days from 0001-01-01 back to -0001-01-01 in the proleptic calendar with a year 0 (a leap year).
constexpr qint64 daysFromYearMinusOneToYearOne = 366 + 365;
} // namespace

// Both types are used as table columns, which Qt Test stores by meta-type.
Q_DECLARE_METATYPE(core::Instant)
Q_DECLARE_METATYPE(core::CivilDateTime)

class TestClinicTime : public QObject
{
    Q_OBJECT

private:
    // The test object owns both fakes and ClinicTime gets plain pointers to them, so they must
    // outlive their use there. init() therefore resets ClinicTime before it replaces them.
    std::unique_ptr<FakeScheduler> _clock;
    std::unique_ptr<FakeDeviceZone> _deviceZone;

private slots:
    void init()
    {
        ClinicTime::resetForTests();
        // 2025-03-10T02:30:00Z: still 9 March on the clinic's wall clock.
        _clock = std::make_unique<FakeScheduler>(utc(2025, 3, 10, 2, 30).micros());
        // Kolkata is half an hour off the full hours and far from Montevideo, so mixing up the
        // zones shows at once: 02:30 UTC is 08:00 there and 23:30 of the day before at the clinic.
        _deviceZone = std::make_unique<FakeDeviceZone>("Asia/Kolkata");
        ClinicTime::setClock(_clock.get());
        ClinicTime::setDeviceZone(_deviceZone.get());
    }

    // Qt Test calls this after a failed test too, so a zone or display choice set halfway through
    // a test does not leak into the next.
    void cleanup() { ClinicTime::resetForTests(); }

    // ---- reading server timestamps ----

    void parseUtcAcceptsTheTimestampGrammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Instant>("expected");

        // The rows that expect this instant are different spellings of one moment. An offset is
        // subtracted from the written time: 10:00 at -03:00 and 18:30 at +05:30 both give 13:00
        // UTC.
        const Instant thirteen = utc(2025, 3, 10, 13);
        QTest::newRow("no zone is UTC") << "2025-03-10T13:00:00" << thirteen;
        QTest::newRow("Z") << "2025-03-10T13:00:00Z" << thirteen;
        QTest::newRow("offset with colon") << "2025-03-10T10:00:00-03:00" << thirteen;
        QTest::newRow("offset without colon") << "2025-03-10T10:00:00-0300" << thirteen;
        QTest::newRow("positive half-hour offset") << "2025-03-10T18:30:00+05:30" << thirteen;
        QTest::newRow("space before offset") << "2025-03-10T14:00:00 +01:00" << thirteen;
        QTest::newRow("space before Z") << "2025-03-10T13:00:00 Z" << thirteen;
        QTest::newRow("no seconds") << "2025-03-10T13:00" << thirteen;
        QTest::newRow("hours only") << "2025-03-10T13" << thirteen;
        QTest::newRow("space instead of T") << "2025-03-10 13:00:00" << thirteen;
        QTest::newRow("basic form") << "20250310T130000" << thirteen;
        QTest::newRow("basic date, extended time") << "20250310T13:00:00" << thirteen;
        QTest::newRow("one hyphen left out") << "2025-0310T13:00:00" << thirteen;
        QTest::newRow("basic form with offset") << "20250310T100000-0300" << thirteen;
        QTest::newRow("signed year") << "+2025-03-10T13:00:00Z" << thirteen;
        QTest::newRow("six-digit year") << "+002025-03-10T13:00:00Z" << thirteen;
        // A year of more than four digits is read as it stands, without needing a sign, and is not
        // cut down to 2025.
        QTest::newRow("five-digit year") << "12025-03-10T13:00:00Z" << utc(12025, 3, 10, 13);
        // QDate has no year 0, so its year -1 is ISO year 0. The expected instant is counted back
        // 366 + 365 = 731 days from 0001-01-01 instead of being built from a QDate.
        QTest::newRow("negative year")
            << "-000001-01-01T00:00:00Z"
            << utc(1, 1, 1).addSecs(-daysFromYearMinusOneToYearOne * 86'400);
        QTest::newRow("milliseconds") << "2025-03-10T13:00:00.123Z" << utc(2025, 3, 10, 13, 0, 0, 123);
        QTest::newRow("microseconds") << "2025-03-10T13:00:00.123456" << utc(2025, 3, 10, 13, 0, 0, 123, 456);
        // The seventh digit is dropped, not rounded: .1234567 gives 123456 microseconds, where
        // rounding would give 123457.
        QTest::newRow("finer than a microsecond is cut")
            << "2025-03-10T13:00:00.1234567" << utc(2025, 3, 10, 13, 0, 0, 123, 456);
        // The digits are a decimal fraction, not a number of milliseconds: ",5" is 500 ms, ".7" is
        // 700 ms and ".25" is 250 ms.
        QTest::newRow("comma fraction") << "2025-03-10T13:00:00,5Z" << utc(2025, 3, 10, 13, 0, 0, 500);
        QTest::newRow("one fraction digit") << "2025-03-10T13:00:00.7" << utc(2025, 3, 10, 13, 0, 0, 700);
        QTest::newRow("fraction with offset") << "2025-03-10T10:00:00.25-03:00" << utc(2025, 3, 10, 13, 0, 0, 250);
        QTest::newRow("leap day") << "2024-02-29T00:00:00" << utc(2024, 2, 29);
        // The last microsecond before 1970 is -1. The fraction still counts forwards from its
        // second: -1,000,000 + 999,999 = -1.
        QTest::newRow("before 1970") << "1969-12-31T23:59:59.999999Z" << Instant::fromMicros(-1);
        QTest::newRow("offset pushes to the next day") << "2025-03-10T23:30:00-03:00" << utc(2025, 3, 11, 2, 30);
    }

    void parseUtcAcceptsTheTimestampGrammar()
    {
        QFETCH(QString, text);
        QFETCH(Instant, expected);
        // The optional form is checked first, so that a rejected text is reported with the text
        // itself. The throwing form must then give the same microseconds.
        const auto parsed = ClinicTime::tryParseUtc(text);
        QVERIFY2(parsed.has_value(), qPrintable(text));
        QCOMPARE(parsed->micros(), expected.micros());
        QCOMPARE(ClinicTime::parseUtc(text).micros(), expected.micros());
    }

    void parseUtcRejectsOtherTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("null") << QString();
        QTest::newRow("date alone") << "2025-03-10";
        QTest::newRow("lower-case z gets a Z appended") << "2025-03-10T13:00:00z";
        // An offset needs its minutes, with or without a colon; "+0300" is read but "+03" is not.
        QTest::newRow("offset of hours only") << "2025-03-10T13:00:00+03";
        QTest::newRow("lower-case t") << "2025-03-10t13:00:00";
        QTest::newRow("month 13") << "2025-13-10T00:00:00";
        QTest::newRow("29 February of a common year") << "2025-02-29T00:00:00";
        // Hour 24 and second 60 are refused outright and not carried over into the next day or
        // minute.
        QTest::newRow("hour 24") << "2025-03-10T24:00:00";
        QTest::newRow("minute 60") << "2025-03-10T13:60:00";
        QTest::newRow("second 60") << "2025-03-10T13:00:60";
        QTest::newRow("one-digit hour") << "2025-03-10T1:00:00";
        QTest::newRow("dangling colon") << "2025-03-10T13:";
        QTest::newRow("empty fraction") << "2025-03-10T13:00:00.";
        // A fraction is read after seconds and not after minutes, although a time without seconds
        // is valid by itself.
        QTest::newRow("fraction without seconds") << "2025-03-10T13:00.5";
        QTest::newRow("three-digit year") << "925-03-10T13:00:00";
        QTest::newRow("seven-digit year") << "2025000-03-10T13:00:00";
        // The spelling fits the grammar, but this many microseconds since 1970 would be more than
        // 3 × 10^19, while a signed 64-bit number ends near 9.2 × 10^18. It must be refused, not
        // wrap round to some other date.
        QTest::newRow("beyond the microsecond range") << "+999999-12-31T00:00:00Z";
        // These characters count as digits in Unicode, so a test such as QChar::isDigit would let
        // them in. The reader must take ASCII digits alone.
        QTest::newRow("full-width digits") << QString::fromUtf8("２０２５-03-10T13:00:00");
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٢٠٢٥-03-10T13:00:00");
        // Blanks around the text are not trimmed. The one space that is accepted near the end is a
        // single one before the zone.
        QTest::newRow("leading blank") << " 2025-03-10T13:00:00";
        QTest::newRow("trailing text") << "2025-03-10T13:00:00 llamar";
        QTest::newRow("two spaces before zone") << "2025-03-10T13:00:00  Z";
        QTest::newRow("offset minutes with one digit") << "2025-03-10T13:00:00+03:0";
        QTest::newRow("offset minute 75") << "2025-03-10T13:00:00+03:75";
        QTest::newRow("words") << "mañana";
    }

    void parseUtcRejectsOtherTexts()
    {
        QFETCH(QString, text);
        QVERIFY(!ClinicTime::tryParseUtc(text).has_value());
        // QFAIL returns from the slot, so reaching it ends the row as a failure. A FormatError is
        // the one exception expected here; another type would escape the catch and fail the test.
        try {
            ClinicTime::parseUtc(text);
            QFAIL("parseUtc accepted an invalid timestamp");
        } catch (const core::FormatError &error) {
            QCOMPARE(error.message(), QStringLiteral("Invalid UTC timestamp"));
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("Invalid UTC timestamp"));
            // The error carries the text exactly as it was given, while its message stays the same
            // for every kind of bad input.
            QCOMPARE(error.source(), text);
        }
    }

    void parsedInstantsWriteBackAsTheyWereRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("milliseconds") << "2025-03-10T13:00:00.120Z" << "2025-03-10T13:00:00.120Z";
        // Writing uses UTC with a "Z" and three fraction digits, even when the text had none. Six
        // digits appear when there are microseconds to keep, as in .000001.
        QTest::newRow("no fraction") << "2025-03-10T13:00:00" << "2025-03-10T13:00:00.000Z";
        QTest::newRow("microseconds") << "2025-03-10T13:00:00.000001Z" << "2025-03-10T13:00:00.000001Z";
        // The offset itself is not remembered: 10:00:00.5 at -03:00 comes back as 13:00:00.500Z,
        // the same instant in another spelling.
        QTest::newRow("offset") << "2025-03-10T10:00:00.5-03:00" << "2025-03-10T13:00:00.500Z";
    }

    void parsedInstantsWriteBackAsTheyWereRead()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(ClinicTime::parseUtc(text).toIsoString(), written);
    }

    void jsonReadersUseTheSameReader()
    {
        // Year 0 (1 BC) is a valid ISO year that the plain QDate-based reader refuses.
        const QString yearZero = QStringLiteral("0000-03-01T12:00:00");
        // The first call has to come before ensureInitialized(), because that call is what puts
        // ClinicTime's reader behind core::parseInstant. The year-0 text tells the two readers
        // apart.
        QVERIFY(!core::parseInstant(yearZero).has_value());
        ClinicTime::ensureInitialized();
        const std::optional<QDateTime> read = core::parseInstant(yearZero);
        QVERIFY(read.has_value());
        QCOMPARE(Instant::fromQDateTime(*read), ClinicTime::parseUtc(yearZero));
        const std::optional<QDateTime> offset = core::parseInstant(QStringLiteral("2025-03-10T10:00:00.123456-03:00"));
        QVERIFY(offset.has_value());
        // QDateTime keeps milliseconds, so the last three digits of .123456 are lost on this path,
        // unlike with parseUtc.
        QCOMPARE(*offset, QDateTime(QDate(2025, 3, 10), QTime(13, 0, 0, 123), QTimeZone::utc()));
        // A reset also takes the reader out again, so the year-0 text is refused as it was at the
        // start.
        ClinicTime::resetForTests();
        QVERIFY(!core::parseInstant(yearZero).has_value());
    }

    // ---- the clinic zone ----

    void zoneStartsAtMontevideo()
    {
        // The zone can be asked for before ensureInitialized(), and initialising does not change
        // the answer.
        QCOMPARE(ClinicTime::timeZoneId(), QStringLiteral("America/Montevideo"));
        ClinicTime::ensureInitialized();
        QCOMPARE(ClinicTime::timeZoneId(), QStringLiteral("America/Montevideo"));
        QCOMPARE(ClinicTime::zone().id(), QByteArray("America/Montevideo"));
        QCOMPARE(ClinicTime::businessPlaceName(), QStringLiteral("Montevideo"));
    }

    void setTimeZoneIdKeepsOnlyKnownZones_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Europe/Madrid" << "Europe/Madrid";
        // Blanks around an id are trimmed before it is looked up, and the trimmed form is what
        // gets stored.
        QTest::newRow("padded") << "  Europe/Madrid \t" << "Europe/Madrid";
        QTest::newRow("three parts") << "America/Argentina/Buenos_Aires" << "America/Argentina/Buenos_Aires";
        QTest::newRow("UTC") << "UTC" << "UTC";
        // Each refused id in this table leaves the zone that init() started from, which is why the
        // expected value is Montevideo.
        QTest::newRow("empty") << "" << "America/Montevideo";
        QTest::newRow("blank") << "   " << "America/Montevideo";
        QTest::newRow("null") << QString() << "America/Montevideo";
        QTest::newRow("unknown") << "Europe/Nowhere" << "America/Montevideo";
        QTest::newRow("region alone") << "America" << "America/Montevideo";
        QTest::newRow("POSIX rule") << "ABC3" << "America/Montevideo";
        QTest::newRow("path") << "../../etc/passwd" << "America/Montevideo";
        // QTimeZone itself accepts an id such as "UTC+03:00", so asking it whether the zone is
        // valid would not be enough to refuse this row.
        QTest::newRow("offset text") << "UTC+03:00" << "America/Montevideo";
        // Ids are matched with their exact case. A lower-case id is refused and not corrected.
        QTest::newRow("lower case") << "europe/madrid" << "America/Montevideo";
    }

    void setTimeZoneIdKeepsOnlyKnownZones()
    {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        ClinicTime::setTimeZoneId(given);
        QCOMPARE(ClinicTime::timeZoneId(), expected);
        // The id text and the zone object are read separately, so both must have moved to the new
        // zone together.
        QCOMPARE(QString::fromLatin1(ClinicTime::zone().id()), expected);
    }

    void unknownZoneKeepsThePreviousOne()
    {
        ClinicTime::setTimeZoneId(QStringLiteral("Europe/Madrid"));
        ClinicTime::setTimeZoneId(QStringLiteral("Mars/Olympus_Mons"));
        // A refused id keeps the zone last accepted and does not go back to Montevideo. The wall
        // time below proves it: 10:00 UTC in July is 12:00 in Madrid.
        ClinicTime::setTimeZoneId(QString());
        QCOMPARE(ClinicTime::timeZoneId(), QStringLiteral("Europe/Madrid"));
        QCOMPARE(ClinicTime::wall(utc(2025, 7, 1, 10)), civil(2025, 7, 1, 12));
    }

    void businessPlaceName_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("place");
        QTest::newRow("UTC") << "UTC" << "UTC";
        // The place is the last part of the id with underscores shown as spaces, so a three-part
        // id loses both its region and its country. An id without a slash, such as UTC, is shown
        // whole.
        QTest::newRow("Buenos Aires") << "America/Argentina/Buenos_Aires" << "Buenos Aires";
        QTest::newRow("Madrid") << "Europe/Madrid" << "Madrid";
        QTest::newRow("Sao Paulo") << "America/Sao_Paulo" << "Sao Paulo";
    }

    void businessPlaceName()
    {
        QFETCH(QString, zone);
        QFETCH(QString, place);
        ClinicTime::setTimeZoneId(zone);
        QCOMPARE(ClinicTime::businessPlaceName(), place);
    }

    // ---- wall clocks ----

    void wallFollowsTheClinicZone_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<Instant>("instant");
        QTest::addColumn<CivilDateTime>("expected");
        QTest::newRow("Montevideo, previous evening")
            << "America/Montevideo" << utc(2025, 3, 10, 2, 30) << civil(2025, 3, 9, 23, 30);
        QTest::newRow("Montevideo keeps microseconds")
            << "America/Montevideo" << utc(2025, 3, 10, 13, 0, 0, 123, 456) << civil(2025, 3, 10, 10, 0, 0, 123, 456);
        QTest::newRow("Buenos Aires") << "America/Argentina/Buenos_Aires" << utc(2025, 1, 1, 1) << civil(2024, 12, 31, 22);
        QTest::newRow("Buenos Aires winter") << "America/Argentina/Buenos_Aires" << utc(2025, 7, 1, 12) << civil(2025, 7, 1, 9);
        // Madrid's clock jumps from 02:00 to 03:00 at 01:00 UTC. This row is one microsecond
        // before the jump and the next is exactly on it, so an offset applied slightly early or
        // late would show.
        QTest::newRow("Madrid before the spring gap")
            << "Europe/Madrid" << utc(2025, 3, 30, 0, 59, 59, 999, 999) << civil(2025, 3, 30, 1, 59, 59, 999, 999);
        QTest::newRow("Madrid after the spring gap") << "Europe/Madrid" << utc(2025, 3, 30, 1) << civil(2025, 3, 30, 3);
        QTest::newRow("Madrid first 02:30 in October") << "Europe/Madrid" << utc(2025, 10, 26, 0, 30) << civil(2025, 10, 26, 2, 30);
        // This instant and the one in the row above are an hour apart but give the same wall
        // reading. A wall time alone therefore cannot always be turned back into the instant it
        // came from.
        QTest::newRow("Madrid second 02:30 in October") << "Europe/Madrid" << utc(2025, 10, 26, 1, 30) << civil(2025, 10, 26, 2, 30);
        QTest::newRow("Madrid after fall-back") << "Europe/Madrid" << utc(2025, 10, 26, 2) << civil(2025, 10, 26, 3);
        QTest::newRow("UTC") << "UTC" << utc(2025, 3, 10, 2, 30) << civil(2025, 3, 10, 2, 30);
        // A negative instant has to round down to its second. Cutting -1 microsecond towards zero
        // would give 1970 instead of the last moment of 1969.
        QTest::newRow("before 1970") << "UTC" << Instant::fromMicros(-1) << civil(1969, 12, 31, 23, 59, 59, 999, 999);
    }

    void wallFollowsTheClinicZone()
    {
        QFETCH(QString, zone);
        QFETCH(Instant, instant);
        QFETCH(CivilDateTime, expected);
        ClinicTime::setTimeZoneId(zone);
        // The ISO texts are compared so that a failure prints two readable times.
        QCOMPARE(ClinicTime::wall(instant).toIsoString(), expected.toIsoString());
        // A wall value is already on the clinic's clock.
        QCOMPARE(ClinicTime::wall(ClinicTime::wall(instant)), expected);
    }

    // Appointments read in time order, or any order, across both of the
    // year's changes of Madrid's clock, each as the zone itself says.
    void wallAcrossTheClockChangesInAnyOrder()
    {
        ClinicTime::setTimeZoneId(QStringLiteral("Europe/Madrid"));
        const QTimeZone madrid("Europe/Madrid");
        QList<Instant> instants;
        // Each window begins at 22:00 UTC on the evening before a change and runs six hours in
        // steps of ten minutes. That makes 37 instants, with the change at 01:00 UTC in the
        // middle.
        for (const Instant day : {utc(2025, 3, 29, 22), utc(2025, 10, 25, 22)})
            for (int minutes = 0; minutes <= 6 * 60; minutes += 10)
                instants.append(day.addSecs(minutes * 60LL));
        // One second before each change, the closest instants on the old offset. Added at the end,
        // they also step back from October to March and forward again.
        instants.append(utc(2025, 3, 30, 1).addSecs(-1));
        instants.append(utc(2025, 10, 26, 1).addSecs(-1));
        QList<Instant> backwards(instants.rbegin(), instants.rend());
        QList<Instant> alternating;
        // Takes turns from the two ends of the list. With 76 instants the order is 75, 1, 73, 3
        // and so on, so the lookups keep jumping between distant dates.
        for (qsizetype i = 0; i < instants.size(); ++i)
            alternating.append(i % 2 ? instants.at(i) : instants.at(instants.size() - 1 - i));
        // fieldsIn is given Madrid outright and serves as the reference. An offset carried over
        // from the instant asked before would show up here as a mismatch.
        for (const QList<Instant> &order : {instants, backwards, alternating})
            for (const Instant instant : order)
                QCOMPARE(ClinicTime::wall(instant), ClinicTime::fieldsIn(madrid, instant));
        // Another zone is not answered from the last one's offsets.
        ClinicTime::setTimeZoneId(QStringLiteral("America/Montevideo"));
        // Montevideo reads 23:00 on the 29th. Madrid's offset of two hours would have given 04:00
        // on the 30th.
        QCOMPARE(ClinicTime::wall(utc(2025, 3, 30, 2)), civil(2025, 3, 29, 23));
    }

    void qDateTimeValuesAreInstants()
    {
        const QDateTime utcValue(QDate(2025, 3, 10), QTime(2, 30), QTimeZone::utc());
        // The same moment written as 03:30 in Madrid. ClinicTime must take the instant from a
        // QDateTime and ignore the zone it is written in, so both values give 23:30 at the clinic.
        const QDateTime sameInstantInMadrid = utcValue.toTimeZone(QTimeZone("Europe/Madrid"));
        QCOMPARE(ClinicTime::wall(utcValue), civil(2025, 3, 9, 23, 30));
        QCOMPARE(ClinicTime::wall(sameInstantInMadrid), civil(2025, 3, 9, 23, 30));
        QCOMPARE(ClinicTime::deviceLocal(utcValue), civil(2025, 3, 10, 8));
        QCOMPARE(ClinicTime::show(utcValue), civil(2025, 3, 9, 23, 30));
        QCOMPARE(*ClinicTime::tryParseUtcDateTime(QStringLiteral("2025-03-10T02:30:00")), utcValue);
        // The QDateTime reader refuses a date without a time, as the Instant reader does.
        QVERIFY(!ClinicTime::tryParseUtcDateTime(QStringLiteral("2025-03-10")).has_value());
    }

    void historicalMontevideoSummerTime()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows zone data does not carry the 2014 rules");
#endif
        // Uruguay kept summer time until 2015 (UTC-2).
        QCOMPARE(ClinicTime::wall(utc(2014, 1, 15, 12)), civil(2014, 1, 15, 10));
        // The offset belongs to the instant that is asked about: -2 hours for January 2014,
        // although Montevideo is at -3 hours in 2025.
        QCOMPARE(ClinicTime::businessOffset(utc(2014, 1, 15, 12)), std::chrono::seconds(-2h));
    }

    void nowReadsTheApplicationClock()
    {
        QCOMPARE(ClinicTime::nowUtc(), utc(2025, 3, 10, 2, 30));
        QCOMPARE(ClinicTime::now(), civil(2025, 3, 9, 23, 30));
        // The fake clock is moved in milliseconds: 45 × 60 × 1000 is 45 minutes, which takes the
        // clinic from 23:30 past midnight to 00:15 on the 10th.
        _clock->advance(45 * 60 * 1000);
        QCOMPARE(ClinicTime::now(), civil(2025, 3, 10, 0, 15));
        ClinicTime::setTimeZoneId(QStringLiteral("Europe/Madrid"));
        // Changing the zone moves the reading and not the instant: it is still 03:15 UTC, which
        // Madrid in winter reads as 04:15.
        QCOMPARE(ClinicTime::now(), civil(2025, 3, 10, 4, 15));
    }

    void nowFallsBackToTheApplicationsClock()
    {
        ClinicTime::setClock(nullptr);
        // In a test process that is the test's clock, at its moment.
        const qint64 testBefore = testing_support::testClock().nowUtcMicros();
        const qint64 atTheMoment = ClinicTime::nowUtc().micros();
        QVERIFY(testBefore <= atTheMoment && atTheMoment <= testing_support::testClock().nowUtcMicros());
        // In the program, without one chosen, the system clock.
        core::setFallbackClock(nullptr);
        const qint64 before = core::SystemClock().nowUtcMicros();
        const qint64 now = ClinicTime::nowUtc().micros();
        const qint64 after = core::SystemClock().nowUtcMicros();
        // The test clock goes back before the check, because a failing QVERIFY returns at once and
        // would leave the later tests on the system clock.
        core::setFallbackClock(&testing_support::testClock());
        QVERIFY(before <= now && now <= after);
    }

    void instantFromWallReadsTheClinicZone_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<CivilDateTime>("wall");
        QTest::addColumn<Instant>("expected");
        QTest::newRow("Montevideo") << "America/Montevideo" << civil(2025, 3, 9, 23, 30) << utc(2025, 3, 10, 2, 30);
        QTest::newRow("Montevideo midnight") << "America/Montevideo" << civil(2025, 3, 10) << utc(2025, 3, 10, 3);
        QTest::newRow("Madrid winter") << "Europe/Madrid" << civil(2025, 1, 10, 9) << utc(2025, 1, 10, 8);
        // 02:30 does not exist on this day. It is read with the offset from before the jump,
        // UTC+1, which gives 01:30 UTC; Madrid's clock then shows 03:30.
        QTest::newRow("Madrid gap lands after the jump") << "Europe/Madrid" << civil(2025, 3, 30, 2, 30) << utc(2025, 3, 30, 1, 30);
        QTest::newRow("Madrid just after the gap") << "Europe/Madrid" << civil(2025, 3, 30, 3) << utc(2025, 3, 30, 1);
        // 02:30 happens twice on this day. The first one, still at UTC+2, is chosen, which gives
        // 00:30 UTC; the second would be 01:30 UTC.
        QTest::newRow("Madrid repeated hour takes the first") << "Europe/Madrid" << civil(2025, 10, 26, 2, 30) << utc(2025, 10, 26, 0, 30);
        QTest::newRow("Madrid after the repeated hour") << "Europe/Madrid" << civil(2025, 10, 26, 3) << utc(2025, 10, 26, 2);
        QTest::newRow("Madrid midnight of the short day") << "Europe/Madrid" << civil(2025, 3, 30) << utc(2025, 3, 29, 23);
        // This midnight comes 23 hours after the one in the row above. The start of the next day
        // therefore cannot be found by adding 24 hours to an instant.
        QTest::newRow("Madrid midnight after the short day") << "Europe/Madrid" << civil(2025, 3, 31) << utc(2025, 3, 30, 22);
    }

    void instantFromWallReadsTheClinicZone()
    {
        QFETCH(QString, zone);
        QFETCH(CivilDateTime, wall);
        QFETCH(Instant, expected);
        ClinicTime::setTimeZoneId(zone);
        // Apart from the wall time in the spring gap, these rows are wall() read backwards.
        QCOMPARE(ClinicTime::instantFromWall(wall).toIsoString(), expected.toIsoString());
    }

    void deviceLocalUsesTheDeviceZone()
    {
        // Kolkata is UTC+5:30 all year.
        QCOMPARE(ClinicTime::deviceLocal(utc(2025, 3, 10, 2, 30)), civil(2025, 3, 10, 8));
        // A wall time given to deviceLocal is taken as already on the device's clock, so 08:00
        // stays 08:00 and the offset is not added a second time.
        QCOMPARE(ClinicTime::deviceLocal(civil(2025, 3, 10, 8)), civil(2025, 3, 10, 8));
        QCOMPARE(ClinicTime::instantFromDeviceLocal(civil(2025, 3, 10, 8)), utc(2025, 3, 10, 2, 30));
        // The fake changes its zone without being set on ClinicTime again, so the device zone has
        // to be read afresh on later calls.
        _deviceZone->setZone("Europe/Madrid");
        // A device wall time inside the spring gap moves past it.
        QCOMPARE(ClinicTime::deviceLocal(civil(2025, 3, 30, 2, 30)), civil(2025, 3, 30, 3, 30));
        // The repeated hour is a valid reading and comes back unchanged. The gap, by contrast, has
        // to be moved because no clock shows it.
        QCOMPARE(ClinicTime::deviceLocal(civil(2025, 10, 26, 2, 30)), civil(2025, 10, 26, 2, 30));
    }

    void showFollowsTheDisplayChoice()
    {
        core::BoolNotifier &prefer = ClinicTime::preferDeviceLocal();
        // The spy has to be connected before the first toggle, or that change would be missing
        // from its count.
        QSignalSpy spy(&prefer, &core::BoolNotifier::valueChanged);
        // After a reset the clinic's clock is the one shown, so the first show() below gives 23:30
        // and not 08:00.
        QCOMPARE(prefer.value(), false);
        const Instant instant = utc(2025, 3, 10, 2, 30);
        QCOMPARE(ClinicTime::show(instant), civil(2025, 3, 9, 23, 30));

        ClinicTime::togglePreferDeviceLocal();
        QCOMPARE(prefer.value(), true);
        QCOMPARE(spy.count(), 1);
        // The signal carries the new value, so a listener does not have to ask for it again.
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(ClinicTime::show(instant), civil(2025, 3, 10, 8));

        ClinicTime::togglePreferDeviceLocal();
        QCOMPARE(prefer.value(), false);
        QCOMPARE(spy.count(), 2);
        // A wall time has no instant to convert, so show() gives it back as it is.
        QCOMPARE(ClinicTime::show(civil(2025, 3, 10, 8)), civil(2025, 3, 10, 8));
    }

    // ---- offsets ----

    void offsetsAndLabels()
    {
        // These calls pass no instant, while the Madrid checks further down do, because Madrid's
        // offset depends on the date.
        QCOMPARE(ClinicTime::businessOffset(), std::chrono::seconds(-3h));
        QCOMPARE(ClinicTime::deviceOffset(), std::chrono::seconds(5h + 30min));
        // The label uses the real minus sign, U+2212, and not the hyphen of the keyboard. Text
        // compared with it needs the same character.
        QCOMPARE(ClinicTime::businessOffsetLabel(), QStringLiteral("UTC\u22123"));
        QCOMPARE(ClinicTime::deviceOffsetLabel(), QStringLiteral("UTC+5:30"));
        QVERIFY(ClinicTime::deviceZoneDiffers());

        _deviceZone->setZone("America/Argentina/Buenos_Aires");
        // The ids differ but both zones are at UTC-3, so they do not count as different. What
        // matters is the offset and not the name.
        QVERIFY(!ClinicTime::deviceZoneDiffers());

        // Madrid differs from Montevideo by 4 hours in winter and 5 in summer.
        ClinicTime::setTimeZoneId(QStringLiteral("Europe/Madrid"));
        // The offset changes exactly at 01:00 UTC: 00:59 still has one hour and 01:00 already has
        // two. In October the same hour brings it back to one.
        QCOMPARE(ClinicTime::businessOffset(utc(2025, 3, 30, 0, 59)), std::chrono::seconds(1h));
        QCOMPARE(ClinicTime::businessOffset(utc(2025, 3, 30, 1)), std::chrono::seconds(2h));
        QCOMPARE(ClinicTime::businessOffset(utc(2025, 10, 26, 1)), std::chrono::seconds(1h));
        _deviceZone->setZone("Europe/Madrid");
        QVERIFY(!ClinicTime::deviceZoneDiffers(utc(2025, 7, 1)));
        _deviceZone->setZone("Europe/London");
        // In July London is at UTC+1 and Madrid at UTC+2, so the two differ although both keep
        // summer time.
        QVERIFY(ClinicTime::deviceZoneDiffers(utc(2025, 7, 1)));
    }

    void formatOffset_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("label");
        QTest::newRow("-3:30") << qint64(-210 * 60) << QStringLiteral("UTC\u22123:30");
        QTest::newRow("+5:30") << qint64(330 * 60) << QStringLiteral("UTC+5:30");
        QTest::newRow("+5:45") << qint64(345 * 60) << QStringLiteral("UTC+5:45");
        // An offset that comes to zero whole minutes is written with the minus sign, whichever
        // side of zero its seconds are on.
        QTest::newRow("zero") << qint64(0) << QStringLiteral("UTC\u22120");
        QTest::newRow("59 seconds") << qint64(59) << QStringLiteral("UTC\u22120");
        QTest::newRow("-59 seconds") << qint64(-59) << QStringLiteral("UTC\u22120");
        QTest::newRow("+3") << qint64(3 * 3600) << QStringLiteral("UTC+3");
        QTest::newRow("-3") << qint64(-3 * 3600) << QStringLiteral("UTC\u22123");
        QTest::newRow("+10") << qint64(10 * 3600) << QStringLiteral("UTC+10");
        // Minutes appear when they are not zero, padded to two digits: 65 minutes is 1:05 and not
        // 1:5.
        QTest::newRow("+1:05") << qint64(65 * 60) << QStringLiteral("UTC+1:05");
        // Seconds are cut towards zero for negative offsets too: 9:59:59 behind UTC stays 9:59 and
        // does not become 10.
        QTest::newRow("seconds cut") << qint64(-(9 * 3600 + 59 * 60 + 59)) << QStringLiteral("UTC\u22129:59");
    }

    void formatOffset()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, label);
        QCOMPARE(ClinicTime::formatOffset(std::chrono::seconds(seconds)), label);
    }

    void defaultDeviceZoneIsTheSystemZone()
    {
        // Passing null takes the fake away and goes back to the zone of the computer. The fake
        // clock stays in place, which is why now() below still has a fixed answer.
        ClinicTime::setDeviceZone(nullptr);
        QCOMPARE(ClinicTime::deviceZone(), QTimeZone::systemTimeZone());
        const QByteArray tz = qgetenv("TZ");
        // An unset TZ reads as empty, and then there is no name to compare with.
        if (!tz.isEmpty())
            QCOMPARE(ClinicTime::deviceZone().id(), tz);
        // The clinic's wall clock does not care which zone the computer runs in.
        QCOMPARE(ClinicTime::wall(utc(2025, 3, 10, 2, 30)), civil(2025, 3, 9, 23, 30));
        QCOMPARE(ClinicTime::now(), civil(2025, 3, 9, 23, 30));
    }

    // ---- normalising response bodies ----

    void normaliserAppendsZOnlyToWholeTimestamps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("to the second") << "2025-03-10T13:00:00" << "2025-03-10T13:00:00Z";
        // All seven digits are kept and a "Z" is added. The normaliser does not shorten the
        // fraction, although parseUtc would cut it to six digits.
        QTest::newRow("seven fraction digits") << "2025-03-10T13:00:00.1234567" << "2025-03-10T13:00:00.1234567Z";
        QTest::newRow("milliseconds") << "2025-03-10T13:00:00.123" << "2025-03-10T13:00:00.123Z";
        QTest::newRow("already Z") << "2025-03-10T13:00:00Z" << "2025-03-10T13:00:00Z";
        QTest::newRow("offset without colon") << "2025-03-10T13:00:00+0100" << "2025-03-10T13:00:00+0100";
        QTest::newRow("offset with colon") << "2025-03-10T13:00:00-03:00" << "2025-03-10T13:00:00-03:00";
        // tryParseUtc reads this form, and also the ones without seconds or with a comma. The
        // normaliser is narrower on purpose of meaning: it changes a text in the full "T" form
        // with seconds and leaves these as they are.
        QTest::newRow("space instead of T") << "2025-03-10 13:00:00" << "2025-03-10 13:00:00";
        QTest::newRow("free text after a timestamp") << "2025-03-10T10:00:00 llamar" << "2025-03-10T10:00:00 llamar";
        QTest::newRow("timestamp inside a sentence")
            << "2025-03-10T10:00:00: llamar a la paciente" << "2025-03-10T10:00:00: llamar a la paciente";
        QTest::newRow("no seconds") << "2025-03-10T13:00" << "2025-03-10T13:00";
        QTest::newRow("comma fraction") << "2025-03-10T13:00:00,5" << "2025-03-10T13:00:00,5";
        QTest::newRow("dot without digits") << "2025-03-10T13:00:00." << "2025-03-10T13:00:00.";
        QTest::newRow("date only") << "2025-03-10" << "2025-03-10";
        QTest::newRow("lower-case t") << "2025-03-10t13:00:00" << "2025-03-10t13:00:00";
        QTest::newRow("plain text") << "Sesión de seguimiento" << "Sesión de seguimiento";
        QTest::newRow("empty") << "" << "";
    }

    void normaliserAppendsZOnlyToWholeTimestamps()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The key matters: the same text directly under "date" or "localDate" would be left
        // without its "Z".
        const Json body = {{"startUtc", text.toStdString()}};
        const Json normalised = ClinicTime::normalizeJsonTimestamps(body);
        QCOMPARE(QString::fromStdString(normalised["startUtc"].get<std::string>()), expected);
        // The input is never changed.
        QCOMPARE(QString::fromStdString(body["startUtc"].get<std::string>()), text);
    }

    void normaliserWalksMapsAndLists()
    {
        // Mixes the cases that depend on the key. A text directly under "date" or "localDate" is a
        // wall time and stays as it is, but the exemption does not reach further down: items of a
        // list and members of an object there are judged by themselves. "date2" is an ordinary
        // key.
        const Json body = Json::parse(R"({
            "totalCount": 2,
            "items": [
                {
                    "id": "a1",
                    "startUtc": "2025-03-10T13:00:00",
                    "endUtc": "2025-03-10T13:50:00.5",
                    "createdAt": "2025-03-01T09:00:00Z",
                    "localDate": "2025-03-10T10:00:00",
                    "date": "2025-03-10T10:00:00",
                    "notes": "2025-03-10T10:00:00 llamar",
                    "paid": true,
                    "price": 1500.0,
                    "deposit": null,
                    "patient": {"name": "Ana", "lastSeen": "2025-03-09T22:00:00"},
                    "date2": {"date": "2025-03-10T10:00:00", "at": "2025-03-10T10:00:00"}
                },
                {
                    "date": ["2025-03-11T13:00:00", {"date": "2025-03-11T13:00:00", "x": "2025-03-11T13:00:00"}],
                    "localDate": {"inner": "2025-03-12T13:00:00"},
                    "history": [["2025-03-01T00:00:00", 3], []],
                    "empty": {}
                }
            ],
            "serverTime": "2025-03-10T13:00:01"
        })");
        const Json expected = Json::parse(R"({
            "totalCount": 2,
            "items": [
                {
                    "id": "a1",
                    "startUtc": "2025-03-10T13:00:00Z",
                    "endUtc": "2025-03-10T13:50:00.5Z",
                    "createdAt": "2025-03-01T09:00:00Z",
                    "localDate": "2025-03-10T10:00:00",
                    "date": "2025-03-10T10:00:00",
                    "notes": "2025-03-10T10:00:00 llamar",
                    "paid": true,
                    "price": 1500.0,
                    "deposit": null,
                    "patient": {"name": "Ana", "lastSeen": "2025-03-09T22:00:00Z"},
                    "date2": {"date": "2025-03-10T10:00:00", "at": "2025-03-10T10:00:00Z"}
                },
                {
                    "date": ["2025-03-11T13:00:00Z", {"date": "2025-03-11T13:00:00", "x": "2025-03-11T13:00:00Z"}],
                    "localDate": {"inner": "2025-03-12T13:00:00Z"},
                    "history": [["2025-03-01T00:00:00Z", 3], []],
                    "empty": {}
                }
            ],
            "serverTime": "2025-03-10T13:00:01Z"
        })");
        // The text is taken before the call, so that the comparison at the end can show that the
        // argument was not changed.
        const std::string before = body.dump();
        const Json normalised = ClinicTime::normalizeJsonTimestamps(body);
        QCOMPARE(QString::fromStdString(normalised.dump()), QString::fromStdString(expected.dump()));
        QCOMPARE(QString::fromStdString(body.dump()), QString::fromStdString(before));

        Json inPlace = body;
        // The in-place form must give the same result as the copying one; it works on a copy so
        // that the original body stays as it was.
        ClinicTime::normalizeJsonTimestampsInPlace(inPlace);
        QCOMPARE(QString::fromStdString(inPlace.dump()), QString::fromStdString(expected.dump()));
    }

    void normaliserKeepsKeyOrder()
    {
        Json body = Json::object();
        // The keys are deliberately not in alphabetical order. A sorted map would give alpha, mid,
        // zeta and fail the check below.
        body["zeta"] = "2025-03-10T13:00:00";
        body["alpha"] = 1;
        body["mid"] = Json::array({"2025-03-10T13:00:00"});
        const Json normalised = ClinicTime::normalizeJsonTimestamps(body);
        std::vector<std::string> keys;
        for (auto it = normalised.begin(); it != normalised.end(); ++it)
            keys.push_back(it.key());
        QCOMPARE(keys, (std::vector<std::string>{"zeta", "alpha", "mid"}));
    }

    void normaliserTopLevelValues()
    {
        QCOMPARE(dumped(ClinicTime::normalizeJsonTimestamps(Json("2025-03-10T13:00:00"))), dumped(Json("2025-03-10T13:00:00Z")));
        // The second argument is the key the value stands under, so a bare text can be treated as
        // a "date" would be inside an object. Without a key it is normalised like an ordinary
        // field.
        QCOMPARE(dumped(ClinicTime::normalizeJsonTimestamps(Json("2025-03-10T13:00:00"), "date")), dumped(Json("2025-03-10T13:00:00")));
        QCOMPARE(dumped(ClinicTime::normalizeJsonTimestamps(Json("2025-03-10T13:00:00"), "localDate")), dumped(Json("2025-03-10T13:00:00")));
        QCOMPARE(dumped(ClinicTime::normalizeJsonTimestamps(Json("2025-03-10T13:00:00"), "startUtc")), dumped(Json("2025-03-10T13:00:00Z")));
        // A list under "date" still normalises its items: items carry no key.
        QCOMPARE(dumped(ClinicTime::normalizeJsonTimestamps(Json::array({"2025-03-10T13:00:00"}), "date")), dumped(Json::array({"2025-03-10T13:00:00Z"})));
        // Numbers, booleans and null pass through unchanged and keep their kind.
        QCOMPARE(dumped(ClinicTime::normalizeJsonTimestamps(Json(42))), dumped(Json(42)));
        QCOMPARE(dumped(ClinicTime::normalizeJsonTimestamps(Json(false))), dumped(Json(false)));
        QCOMPARE(dumped(ClinicTime::normalizeJsonTimestamps(Json())), dumped(Json()));
        QCOMPARE(dumped(ClinicTime::normalizeJsonTimestamps(Json(2.5))), dumped(Json(2.5)));
    }

    void normaliserSurvivesDeepNesting()
    {
        // At 200,000 levels, a walk that called itself once per level could run out of stack, so
        // the normaliser has to get through without such deep calls.
        constexpr int depth = 200'000;
        Json body = "2025-03-10T13:00:00";
        for (int k = 0; k < depth; ++k) {
            // Even steps wrap the value in an object and odd steps in a list, so both kinds of
            // container are crossed on the way down.
            Json wrapper = (k % 2) ? Json::array() : Json::object();
            if (k % 2)
                wrapper.push_back(std::move(body));
            else
                wrapper["x"] = std::move(body);
            body = std::move(wrapper);
        }
        // The in-place form avoids a copy of the body, since copying a Json value this deep goes
        // through the levels recursively itself.
        ClinicTime::normalizeJsonTimestampsInPlace(body);
        const Json *node = &body;
        // Walks from the outside in, so the step numbers run backwards. The outermost wrapper is
        // step 199,999, an odd one, and therefore a list.
        for (int k = depth - 1; k >= 0; --k)
            node = (k % 2) ? &(*node)[0] : &(*node)["x"];
        QCOMPARE(node->get<std::string>(), std::string("2025-03-10T13:00:00Z"));
    }
};

// These tests need no window, so the guiless main is enough; it starts a core application without
// the GUI part.
QTEST_GUILESS_MAIN(TestClinicTime)
#include "test_clinic_time.moc"
