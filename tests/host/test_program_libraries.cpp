#include "support/run_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
// What recording needs and starting does not: Qt Multimedia, the sound
// server's client and the codecs that come with it, and the audio module
// that carries them.
const char *const kSoundLibraries[] = {
    "libQt6Multimedia", "libpulse",   "libpulsecommon", "libsndfile", "libFLAC",   "libmp3lame",
    "libmpg123",        "libogg",     "libopus",        "libvorbis",  "libasyncns", "libhalvora_audio",
};

QSet<QString> mappedFiles(qint64 pid)
{
    QSet<QString> files;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    const QList<QByteArray> lines = maps.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0)
            files.insert(QFileInfo(QString::fromUtf8(line.mid(slash))).fileName());
    }
    return files;
}
} // namespace

// The program as a person starts it, until it is idle: the sound libraries
// stay out until someone records.
class TestProgramLibraries : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#if !defined(Q_OS_LINUX)
        QSKIP("reads the mapped libraries from /proc");
#endif
    }

    void startsWithoutTheSoundLibraries()
    {
        const QString programPath = QStringLiteral(HALVORA_PROGRAM);
        QVERIFY2(QFileInfo::exists(QFileInfo(programPath).dir().filePath(QStringLiteral("libhalvora_audio.so"))),
                 "the audio module is not beside the program");
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HALVORA_BENCH_STARTUP"), QStringLiteral("1"));
        environment.insert(QStringLiteral("HALVORA_NO_ANIMATIONS"), QStringLiteral("1"));
        // Nothing contacts the back-end before sign-in.
        environment.insert(QStringLiteral("HALVORA_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9/"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        // Its own single-instance socket: a program running beside the test
        // (a person's, a benchmark's) must not take this start over.
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("runtime")));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.start(programPath, {});
        QVERIFY2(testing_support::spinUntil([&] { return program.state() != QProcess::Starting; }),
                 qPrintable(program.errorString()));
        QVERIFY2(program.state() == QProcess::Running, qPrintable(program.errorString()));
        const qint64 pid = program.processId();

        // From the first frame until the program quits, a second later while
        // idle, every library it maps.
        QByteArray output;
        QSet<QString> seen;
        int snapshots = 0;
        const bool ended = testing_support::spinUntil([&] {
            output += program.readAllStandardOutput();
            if (output.contains("first-frame-cpu-us")) {
                const QSet<QString> now = mappedFiles(pid);
                if (!now.isEmpty()) {
                    seen.unite(now);
                    ++snapshots;
                }
            }
            return program.state() == QProcess::NotRunning;
        }, 60'000);
        output += program.readAllStandardOutput();
        QVERIFY2(ended, "the program did not quit after its idle report");
        QVERIFY2(output.contains("idle-rss-kb"), output.constData());
        QVERIFY2(snapshots > 0, "the program ended before its libraries could be read");
        QStringList loaded;
        // The snapshots did see the program's libraries.
        QVERIFY2(std::any_of(seen.cbegin(), seen.cend(),
                             [](const QString &file) { return file.startsWith(QLatin1String("libQt6Widgets")); }),
                 qPrintable(QStringList(seen.values()).join(u' ')));
        for (const char *library : kSoundLibraries) {
            for (const QString &file : std::as_const(seen)) {
                if (file.startsWith(QLatin1String(library)))
                    loaded.append(file);
            }
        }
        QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestProgramLibraries)
#include "test_program_libraries.moc"
