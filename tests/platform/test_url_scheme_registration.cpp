/*
 * Checks the texts that make the program the handler of its own address scheme, then the files
 * written from them. The first tests compare pure text: the Windows command, the desktop entry and
 * an edited handler list. Outside Windows, the last test registers into temporary folders three
 * times: once from nothing, once unchanged and once with another program path. It tells a file
 * left alone from a replaced one by its inode.
 */
#include "platform/url_scheme_registration.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#if !defined(Q_OS_WIN)
#include <sys/stat.h>
#endif

using platform::UrlSchemeRegistration;

class TestUrlSchemeRegistration : public QObject
{
    Q_OBJECT

private slots:
    void theWindowsCommandQuotesTheProgramAndTheAddress()
    {
#if defined(Q_OS_WIN)
        // The path goes in with forward slashes and comes out with the platform's own separators.
        // The %1 stays as it is, for Windows to fill in with the address.
        const QString expected = QStringLiteral("\"C:\\Program Files\\Halvora\\Halvora.exe\" \"%1\"");
#else
        const QString expected = QStringLiteral("\"C:/Program Files/Halvora/Halvora.exe\" \"%1\"");
#endif
        QCOMPARE(UrlSchemeRegistration::windowsCommand(QStringLiteral("C:/Program Files/Halvora/Halvora.exe")), expected);
    }

    void theDesktopEntryPassesTheAddressAsOneArgument()
    {
        const QString entry = UrlSchemeRegistration::desktopEntry(QStringLiteral("/opt/hal vora/100%/Halvora"));
        // A percent sign starts a field code in an Exec line, so the folder 100% must be written
        // 100%%, while %u stays single to receive the address. The quotes keep the path with its
        // space as one argument.
        QVERIFY(entry.contains(QStringLiteral("Exec=\"/opt/hal vora/100%%/Halvora\" %u\n")));
        QVERIFY(entry.contains(QStringLiteral("MimeType=x-scheme-handler/halvora;\n")));
        QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
    }

    void theDefaultHandlerIsSetAndOtherLinesStay_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        const QString ours = QStringLiteral("x-scheme-handler/halvora=h.desktop;");
        QTest::newRow("empty") << QString() << QStringLiteral("[Default Applications]\n") + ours + QLatin1Char('\n');
        QTest::newRow("other section only")
            << QStringLiteral("[Added Associations]\ntext/plain=ed.desktop;\n")
            << QStringLiteral("[Added Associations]\ntext/plain=ed.desktop;\n[Default Applications]\n") + ours + QLatin1Char('\n');
        // Our line goes right below the section's header, ahead of the entries already there, and
        // the section after it is untouched.
        QTest::newRow("section without ours")
            << QStringLiteral("[Default Applications]\ntext/html=web.desktop;\n[Added Associations]\nx=y;\n")
            << QStringLiteral("[Default Applications]\n") + ours
                   + QStringLiteral("\ntext/html=web.desktop;\n[Added Associations]\nx=y;\n");
        // The old line is replaced, not joined by a second one with the same key.
        QTest::newRow("replaces an older handler")
            << QStringLiteral("[Default Applications]\nx-scheme-handler/halvora=old.desktop;\ntext/html=web.desktop;\n")
            << QStringLiteral("[Default Applications]\n") + ours + QStringLiteral("\ntext/html=web.desktop;\n");
    }

    void theDefaultHandlerIsSetAndOtherLinesStay()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(UrlSchemeRegistration::withDefaultHandler(before, QStringLiteral("h.desktop")), after);
    }

#if !defined(Q_OS_WIN)
    void registeringWritesTheEntryAndTheDefaultInTheUsersFolders()
    {
        QTemporaryDir data;
        QTemporaryDir config;
        // The list exists beforehand with another program's entry, so the test also shows that
        // registering keeps it.
        QFile existing(config.filePath(QStringLiteral("mimeapps.list")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("[Default Applications]\ntext/html=web.desktop;\n");
        existing.close();

        QVERIFY(UrlSchemeRegistration::registerProgram(QStringLiteral("/usr/bin/Halvora"), data.path(), config.path()));
        QFile entry(data.filePath(QStringLiteral("applications/halvora-url-handler.desktop")));
        QVERIFY(entry.open(QIODevice::ReadOnly));
        QVERIFY(entry.readAll().contains("Exec=\"/usr/bin/Halvora\" %u"));
        QFile list(config.filePath(QStringLiteral("mimeapps.list")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray text = list.readAll();
        QVERIFY(text.contains("x-scheme-handler/halvora=halvora-url-handler.desktop;"));
        QVERIFY(text.contains("text/html=web.desktop;"));

        // Every start registers again: files that already say so are left
        // as they are (a rewrite replaces the file, so its inode changes).
        const auto inode = [](const QString &path) {
            // A failed stat gives 0, which the check below rejects; otherwise two failures would
            // compare as an unchanged file.
            struct stat status {};
            return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
        };
        // Both files are still open here, so their inodes stay in use and a replacement cannot
        // receive the same number.
        const quint64 entryBefore = inode(entry.fileName());
        const quint64 listBefore = inode(list.fileName());
        QVERIFY(entryBefore && listBefore);
        QVERIFY(UrlSchemeRegistration::registerProgram(QStringLiteral("/usr/bin/Halvora"), data.path(), config.path()));
        QCOMPARE(inode(entry.fileName()), entryBefore);
        QCOMPARE(inode(list.fileName()), listBefore);
        // A program moved elsewhere is registered anew.
        QVERIFY(UrlSchemeRegistration::registerProgram(QStringLiteral("/opt/Halvora"), data.path(), config.path()));
        QVERIFY(inode(entry.fileName()) != entryBefore);
        // Opened anew by its path, because the first handle still refers to the replaced file.
        QFile moved(entry.fileName());
        QVERIFY(moved.open(QIODevice::ReadOnly));
        QVERIFY(moved.readAll().contains("Exec=\"/opt/Halvora\" %u"));
    }
#endif
};

QTEST_GUILESS_MAIN(TestUrlSchemeRegistration)
#include "test_url_scheme_registration.moc"
