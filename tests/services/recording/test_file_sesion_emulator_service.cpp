/*
 * Plays WAV files through FileSesionEmulatorService on a fake clock and checks the positions it
 * publishes. Each test builds its own Emulator, which writes a file, creates the service and
 * records its position stream. The tests load before they play, then advance the clock by hand, so
 * minutes of playback take no real time. What they compare is the recorded list, the service's
 * getters and the number of wake lock holders.
 */
#include "services/recording/file_sesion_emulator_service.h"

#include "fakes/fake_scheduler.h"
#include "fakes/fake_wake_lock.h"
#include "support/run_sync.h"
#include "support/upload_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using testing_support::runSync;
using Position = FileSesionEmulatorService::Position;

namespace {

struct Emulator {
    explicit Emulator(double seconds = 90.0, const QString &name = QStringLiteral("sesion.wav"))
    {
        path = dir.filePath(name);
        // The name may contain folders, as in the accents test, and opening a file for writing
        // does not create them.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(testing_support::wavOf(testing_support::pcmOf(seconds, false)));
        file.close();
        // One fake clock fills both of the first two places, so a single advance moves everything
        // the service takes from either.
        service = std::make_unique<FileSesionEmulatorService>(
            FileSesionEmulatorService::Collaborators{&clock, &clock, &wakeLock});
        // Listening starts before any load, so the zero position that load publishes is recorded
        // too; the counts below include it as their leading 1.
        subscription = service->position()->listen([this](const Position &p) { published.append(p); });
    }

    QTemporaryDir dir;
    QString path;
    // Declared before the service, which holds pointers to the clock and the wake lock, so both
    // outlive it. The subscription comes last and is therefore released first, while the list its
    // callback appends to still exists.
    FakeScheduler clock;
    FakeWakeLock wakeLock;
    std::unique_ptr<FileSesionEmulatorService> service;
    QList<Position> published;
    FileSesionEmulatorService::PositionStream::Subscription subscription;
};

} // namespace

class TestFileSesionEmulatorService : public QObject
{
    Q_OBJECT

private slots:
    void playsAtItsSpeed_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<qint64>("wallMs");
        QTest::addColumn<qint64>("positionMs");
        QTest::newRow("normal") << 1.0 << qint64(30'000) << qint64(30'000);
        QTest::newRow("double") << 2.0 << qint64(30'000) << qint64(60'000);
        // At 100 ms a tick this is 101 ticks of 150 ms each, which gives 15,150 ms.
        QTest::newRow("one and a half") << 1.5 << qint64(10'100) << qint64(15'150);
    }
    void playsAtItsSpeed()
    {
        QFETCH(double, speed);
        QFETCH(qint64, wallMs);
        QFETCH(qint64, positionMs);
        Emulator e;
        runSync(e.service->load(e.path));
        QCOMPARE(e.service->duration(), Position(90s));
        QCOMPARE(e.published, QList<Position>{Position(0)});
        runSync(e.service->setSpeed(speed));
        runSync(e.service->play());
        e.clock.advance(wallMs);
        QCOMPARE(e.published.last(), Position(std::chrono::milliseconds(positionMs)));
        // One entry from load plus one per tick of wall time: 30,000 ms gives 301 at normal and at
        // double speed alike, since speed changes the step and not the rate of ticks.
        QCOMPARE(e.published.size(), 1 + int(wallMs / FileSesionEmulatorService::kTickMs));
    }

    // "Probar con archivo WAV" with any name the file system holds.
    void aFileNamedWithAccentsLoads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("prueba.wav");
        QTest::newRow("an accent") << QStringLiteral("prueba sesión.wav");
        QTest::newRow("eñe, dash and a folder with accents")
            << QStringLiteral("Sesiones de María/ñandú – año.wav");
    }
    void aFileNamedWithAccentsLoads()
    {
        QFETCH(QString, name);
        Emulator e(12.0, name);
        QVERIFY(QFileInfo::exists(e.path));
        runSync(e.service->load(e.path));
        // A file that cannot be read has duration zero, so 12 s shows that the name reached the
        // file.
        QCOMPARE(e.service->duration(), Position(12s));
        runSync(e.service->play());
        e.clock.advance(3000);
        QCOMPARE(e.published.last(), Position(3s));
    }

    // 10 s at normal speed plus 10 s at double make 30 s; applying the new speed to the whole time
    // would give 40 s.
    void aSpeedChangeKeepsThePositionReached()
    {
        Emulator e;
        runSync(e.service->load(e.path));
        runSync(e.service->play());
        e.clock.advance(10'000);
        runSync(e.service->setSpeed(2.0));
        QCOMPARE(e.service->currentPosition(), Position(10s));
        e.clock.advance(10'000);
        QCOMPARE(e.published.last(), Position(30s));
    }

    void theEndOfTheFilePausesAtItsDuration()
    {
        Emulator e(5.0);
        runSync(e.service->load(e.path));
        runSync(e.service->play());
        e.clock.advance(6'000);
        QCOMPARE(e.published.last(), Position(5s));
        QVERIFY(!e.service->isPlaying());
        const qsizetype count = e.published.size();
        e.clock.advance(1'000);
        QCOMPARE(e.published.size(), count);
        // Playing again resumes from the end and stops at the next tick.
        runSync(e.service->play());
        e.clock.advance(100);
        QCOMPARE(e.published.last(), Position(5s));
        QVERIFY(!e.service->isPlaying());
    }

    void aFileOfUnknownLengthPlaysOn()
    {
        Emulator e;
        // The missing file loads with duration zero, which sets no end: playback runs on to 200 s.
        runSync(e.service->load(e.dir.filePath(QStringLiteral("missing.wav"))));
        QCOMPARE(e.service->duration(), Position(0));
        runSync(e.service->play());
        e.clock.advance(200'000);
        QCOMPARE(e.published.last(), Position(200s));
        QVERIFY(e.service->isPlaying());
    }

    void playTwiceStartsOneClock()
    {
        Emulator e;
        runSync(e.service->load(e.path));
        runSync(e.service->play());
        runSync(e.service->play());
        e.clock.advance(1'000);
        // A second clock would have published twenty ticks in this second instead of ten.
        QCOMPARE(e.published.size(), 1 + 10);
        QCOMPARE(e.published.last(), Position(1s));
        runSync(e.service->pause());
        e.clock.advance(1'000);
        QCOMPARE(e.published.size(), 1 + 10);
        QCOMPARE(e.service->basePosition(), Position(1s));
    }

    void theWakeLockIsHeldOnceAndGivenBackByStop()
    {
        Emulator e;
        runSync(e.service->load(e.path));
        runSync(e.service->load(e.path));
        QCOMPARE(e.wakeLock.holders(), 1);
        runSync(e.service->play());
        e.clock.advance(500);
        runSync(e.service->stop());
        QCOMPARE(e.wakeLock.holders(), 0);
        QCOMPARE(e.published.last(), Position(0));
        QCOMPARE(e.service->basePosition(), Position(0));
        e.clock.advance(1'000);
        QCOMPARE(e.published.last(), Position(0));
    }
};

QTEST_GUILESS_MAIN(TestFileSesionEmulatorService)
#include "test_file_sesion_emulator_service.moc"
