/*
 * Checks how a recording is divided into numbered windows that overlap, and how times map to byte
 * offsets in the session audio. The table rows go through one of two paths: a live pass, which
 * cuts windows that have closed, or a remainder, which cuts whatever is left once the length is
 * final. Both results are turned into short text and compared with the row, together with the
 * index where the next pass must begin. In the rows, window i runs from 5 s before i times the
 * nominal length to 5 s after the next multiple, clipped to 0 and to the end.
 */
#include "audio/session_pcm_format.h"
#include "audio/tramo_plan.h"

#include <QTest>

Q_DECLARE_METATYPE(std::vector<TramoWindow>)

namespace {
// "i:start-end" per window, joined by ";", so table rows read like the plan.
QString describe(const std::vector<TramoWindow> &windows)
{
    // An empty plan yields an empty string, which is what the rows that expect no windows compare
    // against.
    QStringList parts;
    for (const TramoWindow &w : windows)
        parts << QStringLiteral("%1:%2-%3").arg(w.indice).arg(w.audioInicioMs).arg(w.audioFinMs);
    return parts.join(QLatin1Char(';'));
}

// Expected text for runs too long to write out. It calls TramoPlan::window() itself, so rows using
// it prove which indices are cut, while the rows with literal numbers prove the bounds.
QString range(int from, int to, qint64 nominal, qint64 end)
{
    std::vector<TramoWindow> windows;
    for (int i = from; i <= to; ++i)
        windows.push_back(TramoPlan::window(i, nominal, end));
    return describe(windows);
}
} // namespace

class TestTramoPlan : public QObject
{
    Q_OBJECT

private slots:
    void windows_data()
    {
        // kind: "live" (one cutting pass; end < 0 = live capture, else a file
        // played as if live), "remainder" (a recording ended at `at`),
        // "immediate" (a file cut at once into 600 s tramos).
        QTest::addColumn<QString>("kind");
        // QtTest wants the streamed type to match the column type, so the time values below need
        // their qint64 casts; a plain int literal would be rejected.
        QTest::addColumn<int>("nextIndex");
        QTest::addColumn<qint64>("at");
        QTest::addColumn<qint64>("fileEnd");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("nextAfter");

        // Window 0 covers 60 s plus a 5 s tail, so at 64,999 ms it is one millisecond short of
        // closing and the index stays at 0.
        QTest::newRow("live: window 0 still open at 64.999 s")
            << "live" << 0 << qint64(64'999) << qint64(-1) << "" << 0;
        QTest::newRow("live: first window closes at 65 s")
            << "live" << 0 << qint64(65'000) << qint64(-1) << "0:0-65000" << 1;
        QTest::newRow("live: middle window at 125 s")
            << "live" << 1 << qint64(125'000) << qint64(-1) << "1:55000-125000" << 2;
        QTest::newRow("live: a late pass cuts every closed window")
            << "live" << 0 << qint64(185'000) << qint64(-1) << "0:0-65000;1:55000-125000;2:115000-185000" << 3;
        QTest::newRow("file: window 0 at 65 s of a 100 s file")
            << "live" << 0 << qint64(65'000) << qint64(100'000) << "0:0-65000" << 1;
        // Reaching the file end closes window 1 early, at 100 s instead of 125 s. Index 2 would
        // nominally begin at 120 s, beyond the end, so it is not cut.
        QTest::newRow("file: the end cuts the last window, index 2 has no audio")
            << "live" << 1 << qint64(100'000) << qint64(100'000) << "1:55000-100000" << 2;
        QTest::newRow("file: reaching the end cuts all remaining windows")
            << "live" << 0 << qint64(130'000) << qint64(130'000) << "0:0-65000;1:55000-125000;2:115000-130000" << 3;
        // At 20,000 s the windows up to index 332 have closed, since 333 * 60 + 5 = 19,985 s. The
        // pass still stops after index 240, and the next one must carry on from 241.
        QTest::newRow("live: one pass stops after index 240")
            << "live" << 0 << qint64(20'000'000) << qint64(-1) << range(0, 240, 60'000, 20'000'000) << 241;
        // Beginning past the cap must still make progress: one window per pass, so a long session
        // is not stuck at index 241.
        QTest::newRow("live: a pass past 240 still cuts one window")
            << "live" << 241 << qint64(20'000'000) << qint64(-1) << range(241, 241, 60'000, 20'000'000) << 242;
        QTest::newRow("remainder: index 2 over 150 s")
            << "remainder" << 2 << qint64(150'000) << qint64(-1) << "2:115000-150000" << 3;
        // Index 2 nominally begins at 120 s. A recording of exactly that length has nothing new
        // for it, and the last 5 s already lie in window 1, so the index does not move.
        QTest::newRow("remainder: nothing owed at exactly 120 s")
            << "remainder" << 2 << qint64(120'000) << qint64(-1) << "" << 2;
        // The 4 s after 120 s are enough to owe window 2. Its lead-in still begins at 115 s, so
        // both windows end at 124 s.
        QTest::newRow("remainder: live recording ended at 124 s after window 0")
            << "remainder" << 1 << qint64(124'000) << qint64(-1) << "1:55000-124000;2:115000-124000" << 3;
        QTest::newRow("remainder: a recording shorter than the overlap")
            << "remainder" << 0 << qint64(3'000) << qint64(-1) << "0:0-3000" << 1;
        QTest::newRow("immediate: 1500 s file in three 600 s windows")
            << "immediate" << 0 << qint64(1'500'000) << qint64(-1) << "0:0-605000;1:595000-1205000;2:1195000-1500000"
            << 3;
        // The nominal end and the file end coincide, so no second window is made and there is no 5
        // s tail to add.
        QTest::newRow("immediate: exactly 600 s is one window")
            << "immediate" << 0 << qint64(600'000) << qint64(-1) << "0:0-600000" << 1;
    }
    void windows()
    {
        QFETCH(QString, kind);
        QFETCH(int, nextIndex);
        QFETCH(qint64, at);
        QFETCH(qint64, fileEnd);
        QFETCH(QString, expected);
        QFETCH(int, nextAfter);

        std::vector<TramoWindow> cut;
        int next = nextIndex;
        if (kind == QLatin1String("live")) {
            const auto pass =
                TramoPlan::liveCut(nextIndex, at, fileEnd >= 0 ? std::optional<qint64>(fileEnd) : std::nullopt);
            cut = pass.windows;
            next = pass.nextIndex;
            // The bound is the file's full length when it is known, otherwise the time captured so
            // far.
            QCOMPARE(pass.lengthBoundMs, fileEnd >= 0 ? fileEnd : at);
        } else {
            const qint64 nominal =
                kind == QLatin1String("immediate") ? TramoPlan::kImmediateNominalMs : TramoPlan::kNominalMs;
            cut = TramoPlan::remainder(nextIndex, at, nominal);
            // A remainder returns just windows, so the next index is derived from the last one and
            // stays put when nothing was cut.
            if (!cut.empty())
                next = cut.back().indice + 1;
        }
        QCOMPARE(describe(cut), expected);
        QCOMPARE(next, nextAfter);
    }

    void neighbouringWindowsOverlapByTenSeconds()
    {
        for (int i = 1; i < 100; ++i) {
            // The end of 2^40 ms is far beyond window 99, so clipping cannot shorten the overlap.
            // For i = 1 it is 65,000 - 55,000 = 10,000 ms.
            const auto previous = TramoPlan::window(i - 1, TramoPlan::kNominalMs, 1LL << 40);
            const auto current = TramoPlan::window(i, TramoPlan::kNominalMs, 1LL << 40);
            QCOMPARE(previous.audioFinMs - current.audioInicioMs, qint64(10'000));
        }
    }

    void remainingIndices_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<qint64>("totalMs");
        QTest::addColumn<qint64>("nominal");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("from 2 over 120 s") << 2 << qint64(120'000) << qint64(60'000) << QList<int>{};
        // An index is owed when its nominal start lies strictly before the total: 120,000 is below
        // 120,500, but not below the 120,000 of the row above.
        QTest::newRow("from 2 over 120.5 s") << 2 << qint64(120'500) << qint64(60'000) << QList<int>{2};
        QTest::newRow("from 0 over 1 ms") << 0 << qint64(1) << qint64(60'000) << QList<int>{0};
        QTest::newRow("from 0 over nothing") << 0 << qint64(0) << qint64(60'000) << QList<int>{};
        QTest::newRow("600 s plan over 1200.001 s") << 0 << qint64(1'200'001) << qint64(600'000) << QList<int>{0, 1, 2};
    }
    void remainingIndices()
    {
        QFETCH(int, from);
        QFETCH(qint64, totalMs);
        QFETCH(qint64, nominal);
        QFETCH(QList<int>, expected);
        const auto indices = TramoPlan::remainingIndices(from, totalMs, nominal);
        QCOMPARE(QList<int>(indices.begin(), indices.end()), expected);
    }

    void byteArithmetic()
    {
        QCOMPARE(session_pcm::msOfBytes(32'000), qint64(1000));
        // The rate is 32 bytes per millisecond, so 31 bytes round down to 0 ms.
        QCOMPARE(session_pcm::msOfBytes(31), qint64(0));
        QCOMPARE(session_pcm::msOfBytes(8'000'000), qint64(250'000));
        QCOMPARE(session_pcm::byteOffsetOf(55'000, 0, 10'000'000), qint64(1'760'000));
        // The second argument is the time at which the buffer begins. An earlier time gives offset
        // 0 rather than a negative one.
        QCOMPARE(session_pcm::byteOffsetOf(1'000, 5'000, 100), qint64(0));
        // 10,000 ms after the buffer start would be byte 320,000, so the result is held to the 100
        // bytes available.
        QCOMPARE(session_pcm::byteOffsetOf(65'000, 55'000, 100), qint64(100));
        QCOMPARE(TramoPlan::tramoSegundosFor(true), 600);
        QCOMPARE(TramoPlan::tramoSegundosFor(false), 60);
    }
};

QTEST_GUILESS_MAIN(TestTramoPlan)
#include "test_tramo_plan.moc"
