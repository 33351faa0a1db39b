/*
 * Runs the Spanish wording of counts, recording lengths and chip labels against tables of expected
 * text. Qt Test calls a test slot once per row of the slot with the same name plus `_data`, and
 * QFETCH reads that row's columns by name. The length and chip tests put the same input through
 * two entry points and expect one answer, so neither can drift from the other.
 */
#include "text/spanish_count.h"
#include "ui/views/recording/pending_uploads/pending_upload_card_vm.h"
#include "ui/widgets/common/status_chip.h"

#include <QTest>

#include <optional>

// addColumn and QFETCH carry values by their meta-type, so the two optional types are declared
// here, before a table uses them.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

// Counts and lengths written one way wherever a page writes them.
class TestSpanishCount : public QObject
{
    Q_OBJECT

private slots:
    void aSessionCountAgreesWithItsNumber_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        // Zero takes the plural. The singular is a different spelling, not the plural less an
        // ending: "sesión" has an accent that "sesiones" drops.
        QTest::newRow("none") << qint64(0) << QStringLiteral("0 sesiones");
        QTest::newRow("one") << qint64(1) << QStringLiteral("1 sesión");
        QTest::newRow("two") << qint64(2) << QStringLiteral("2 sesiones");
        QTest::newRow("twelve") << qint64(12) << QStringLiteral("12 sesiones");
    }
    void aSessionCountAgreesWithItsNumber()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(spanish_count::sesiones(count), text);
    }

    // Any count: the word agrees with its number.
    void aCountAgreesWithItsNumber_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << QStringLiteral("0 reservadas");
        QTest::newRow("one") << qint64(1) << QStringLiteral("1 reservada");
        QTest::newRow("seven") << qint64(7) << QStringLiteral("7 reservadas");
    }
    void aCountAgreesWithItsNumber()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        // The caller hands over both forms, singular first, so swapping the two arguments would
        // fail on the row for 1.
        QCOMPARE(spanish_count::counted(count, QStringLiteral("reservada"), QStringLiteral("reservadas")), text);
    }

    // The pending card and the note read the same recording the same way.
    void aRecordingReadsOneLengthOnEveryPage_data()
    {
        QTest::addColumn<std::optional<int>>("seconds");
        QTest::addColumn<std::optional<QString>>("text");
        using T = std::optional<QString>;
        QTest::newRow("unknown") << std::optional<int>() << T();
        // A length of 0 gives no text, the same as an unknown length, so a page has no "0 min" to
        // show.
        QTest::newRow("nothing recorded") << std::optional<int>(0) << T();
        QTest::newRow("one second") << std::optional<int>(1) << T(QStringLiteral("1 min"));
        QTest::newRow("twenty seconds") << std::optional<int>(20) << T(QStringLiteral("1 min"));
        QTest::newRow("a minute") << std::optional<int>(60) << T(QStringLiteral("1 min"));
        // Minutes are rounded up: 61 seconds become 2 min, 20 seconds become 1 min, and 3000
        // seconds are exactly 50.
        QTest::newRow("a minute and a second") << std::optional<int>(61) << T(QStringLiteral("2 min"));
        QTest::newRow("fifty minutes") << std::optional<int>(3000) << T(QStringLiteral("50 min"));
    }
    void aRecordingReadsOneLengthOnEveryPage()
    {
        QFETCH(std::optional<int>, seconds);
        QFETCH(std::optional<QString>, text);
        // recordedMinutes is given a 64-bit optional and durationOf a plain int one. An empty
        // value has to stay empty on the way, not turn into 0.
        const std::optional<qint64> wide = seconds ? std::optional<qint64>(*seconds) : std::nullopt;
        QCOMPARE(spanish_count::recordedMinutes(wide), text);
        QCOMPARE(PendingUploadCardVm::durationOf(seconds), text);
    }

    // A chip writes its label in capitals, but a multiplier keeps its "x"
    // as the button beside it writes it ("1x" beside "2x").
    void aChipKeepsTheSignOfAMultiplier_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("speed one") << QStringLiteral("1x") << QStringLiteral("1x");
        QTest::newRow("speed two") << QStringLiteral("2x") << QStringLiteral("2x");
        QTest::newRow("a fraction") << QStringLiteral("1,5x") << QStringLiteral("1,5x");
        QTest::newRow("words") << QStringLiteral("borrador") << QStringLiteral("BORRADOR");
        // The "x" stays small when it ends the label straight after the number, as in "1,5x". In
        // "2xl" a letter follows it, so the whole label goes to capitals.
        QTest::newRow("a word after a number") << QStringLiteral("2xl") << QStringLiteral("2XL");
        QTest::newRow("an x inside a word") << QStringLiteral("próxima") << QStringLiteral("PRÓXIMA");
    }
    void aChipKeepsTheSignOfAMultiplier()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(StatusChip::shownLabel(label), shown);
        // The static rule and a chip built with the label must agree, which shows that the widget
        // applies the rule to its own text.
        StatusChip chip({label, {}, StatusChipTone::neutral});
        QCOMPARE(chip.shownText(), shown);
    }
};

QTEST_MAIN(TestSpanishCount)
#include "test_spanish_count.moc"
