/*
 * Pins the integer codes behind RecordCodes to the meanings the program gives them, so that a
 * renumbering fails here. Codes with separate cases run as Qt data-driven tests: a `_data` slot
 * lays out named rows, and the slot of the same name runs once per row and fetches the columns by
 * their names. Weekdays and enum constants are checked in plain loops instead. The slots share no
 * state, so each can run alone.
 */
#include "models/record_codes.h"

#include <QTest>

using models::RecordCodes;
using Speaker = models::RecordCodes::Speaker;

class TestRecordCodes : public QObject
{
    Q_OBJECT

private slots:
    // Only 1 counts as online here. Rows 2 and -1 keep the check from turning into "anything but
    // 0".
    void modality_data()
    {
        QTest::addColumn<int>("modality");
        QTest::addColumn<bool>("online");
        QTest::newRow("1 online") << 1 << true;
        QTest::newRow("0 in person") << 0 << false;
        QTest::newRow("2 in person") << 2 << false;
        QTest::newRow("-1 in person") << -1 << false;
    }

    void modality()
    {
        QFETCH(int, modality);
        QFETCH(bool, online);
        QCOMPARE(RecordCodes::isOnline(modality), online);
    }

    // The two flags are separate questions: 0 is an unpaid request, 2 and 4 are confirmed, and 1,
    // 3 and 5 are neither, so "not confirmed" doesn't imply an unpaid request.
    void status_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("unpaidRequest");
        QTest::newRow("0 unpaid request") << 0 << false << true;
        QTest::newRow("1 not confirmed") << 1 << false << false;
        QTest::newRow("2 confirmed") << 2 << true << false;
        QTest::newRow("3 not confirmed") << 3 << false << false;
        QTest::newRow("4 confirmed") << 4 << true << false;
        QTest::newRow("5 not confirmed") << 5 << false << false;
    }

    void status()
    {
        QFETCH(int, status);
        QFETCH(bool, confirmed);
        QFETCH(bool, unpaidRequest);
        QCOMPARE(RecordCodes::isConfirmed(status), confirmed);
        QCOMPARE(RecordCodes::isUnpaidRequest(status), unpaidRequest);
    }

    void speakers_data()
    {
        QTest::addColumn<int>("rol");
        QTest::addColumn<Speaker>("speaker");
        QTest::newRow("1 therapist") << 1 << Speaker::therapist;
        QTest::newRow("2 patient") << 2 << Speaker::patient;
        QTest::newRow("0 unassigned") << 0 << Speaker::unassigned;
        QTest::newRow("3 unassigned") << 3 << Speaker::unassigned;
    }

    void speakers()
    {
        QFETCH(int, rol);
        QFETCH(Speaker, speaker);
        QCOMPARE(RecordCodes::speakerOf(rol), speaker);
    }

    void seriesWeekdaysRunFromMondayToSunday()
    {
        // The loop runs past both ends, so 0 and 8, the nearest values outside, must be refused
        // while 1 and 7 are accepted.
        for (int weekday = -1; weekday <= 9; ++weekday)
            QCOMPARE(RecordCodes::isSeriesWeekday(weekday), weekday >= 1 && weekday <= 7);
    }

    void transcriptStatesAndCadencesKeepTheirWireValues()
    {
        // Position is the expected value: transcriptComplete sits at index 3 and must equal 3. A
        // new constant needs its place in the array and a higher loop bound below.
        const int states[] = {RecordCodes::transcriptRecording, RecordCodes::transcriptTranscribing,
                              RecordCodes::transcriptJoining, RecordCodes::transcriptComplete,
                              RecordCodes::transcriptCompleteWithMissingSegments};
        const int cadences[] = {RecordCodes::cadenceOnce, RecordCodes::cadenceWeekly,
                                RecordCodes::cadenceEveryTwoWeeks, RecordCodes::cadenceMonthly};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(states[i], i);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(cadences[i], i);
    }
};

QTEST_GUILESS_MAIN(TestRecordCodes)
#include "test_record_codes.moc"
