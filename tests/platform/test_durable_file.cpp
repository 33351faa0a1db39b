/*
 * Exercises DurableFile on a real temporary directory: content is written beside its target and
 * then moved over it, and failures of either step are told apart by FileError::Kind. A hook that
 * runs just before the move lets the test read the disk at that moment. The tests share one
 * directory, so they keep to different file names.
 */
#include "platform/durable_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestDurableFile : public QObject
{
    Q_OBJECT

    QTemporaryDir _dir;

    QByteArray read(const QString &path)
    {
        QFile f(path);
        // A file that can't be opened reads as empty, which matches neither "old" nor "new".
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void writeThenReplaceAnExistingFile()
    {
        const QString target = _dir.filePath(QStringLiteral("manifest.json"));
        DurableFile::writeAll(target, "old", true);
        const QString temporary = target + QStringLiteral(".1.tmp");
        DurableFile::writeAll(temporary, "new", true);
        QStringList seen;
        DurableFile::beforeReplaceHook() = [&](const QString &from, const QString &to) {
            seen << from << to;
            QCOMPARE(read(to), QByteArray("old")); // the old file stays until the replace
        };
        DurableFile::replace(temporary, target);
        // The lambda refers to locals of this test, so it must be gone before they are.
        DurableFile::beforeReplaceHook() = nullptr;
        QCOMPARE(seen, (QStringList{temporary, target}));
        QCOMPARE(read(target), QByteArray("new"));
        QVERIFY(!QFile::exists(temporary));
    }

    void missingFolderIsToldApart_data()
    {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("folder gone: path not found") << false;
        QTest::newRow("folder there, target is a folder: other") << true;
    }
    void missingFolderIsToldApart()
    {
        QFETCH(bool, folderExists);
        const QString folder = _dir.filePath(folderExists ? QStringLiteral("here") : QStringLiteral("gone"));
        if (folderExists)
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/blocked")));
        std::optional<FileError::Kind> kind;
        try {
            DurableFile::writeAll(folder + QStringLiteral("/blocked"), "x", false);
        } catch (const FileError &e) {
            kind = e.kind();
        }
        // Without an exception the optional stays empty, so a write that succeeds fails this
        // comparison too.
        QCOMPARE(kind,
                 std::optional<FileError::Kind>(folderExists ? FileError::Kind::other : FileError::Kind::pathNotFound));
        std::optional<FileError::Kind> renameKind;
        try {
            DurableFile::replace(_dir.filePath(QStringLiteral("no-such.tmp")), folder + QStringLiteral("/x"));
        } catch (const FileError &e) {
            renameKind = e.kind();
        }
        // Both rows expect the same kind: where the folder exists, the source no-such.tmp is what
        // is missing.
        QCOMPARE(renameKind, std::optional<FileError::Kind>(FileError::Kind::pathNotFound));
    }
};

QTEST_GUILESS_MAIN(TestDurableFile)
#include "test_durable_file.moc"
