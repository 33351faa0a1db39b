/*
 * Registers the program as the user's handler for its address scheme and builds the texts this
 * needs. registerProgram ties the parts together: on Windows it writes registry values around
 * windowsCommand, elsewhere it writes desktopEntry to a file and then merges that file's name into
 * mimeapps.list through withDefaultHandler. The text builders touch no files.
 */
#include "platform/url_scheme_registration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <optional>

namespace platform {

namespace {
Q_LOGGING_CATEGORY(lcScheme, "halvora.scheme")

constexpr const char *kDesktopFileName = "halvora-url-handler.desktop";

QString mimeType()
{
    // Used both in the desktop entry and as the key in mimeapps.list; the two must match for the
    // desktop to connect them.
    return QStringLiteral("x-scheme-handler/") + QLatin1String(UrlSchemeRegistration::scheme);
}

// Desktop entries split Exec on spaces and treat some characters specially:
// quote the path and escape what needs it inside the quotes.
QString quotedForExec(const QString &path)
{
    QString escaped;
    for (const QChar c : path) {
        // Each of these four gets a backslash in front: /opt/a$b becomes "/opt/a\$b" with its
        // quotes.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    // A percent sign starts a field code in Exec, so a literal one is doubled.
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString readText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened, a missing one included, reads as empty text.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Written only when it says something else: the program registers itself on
// every start, and the user's handler list is the desktop's to change too.
// `current` is what the file holds, when the caller has read it already.
bool writeText(const QString &path, const QString &text, std::optional<QString> current = std::nullopt)
{
    if (!current && QFileInfo::exists(path))
        current = readText(path);
    if (current && *current == text)
        return true;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the old file as it was. commit also reports an earlier write error.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}
} // namespace

QString UrlSchemeRegistration::windowsCommand(const QString &programPath)
{
    // The %1 stays in the text for the Windows shell to fill in with the address.
    // C:/Apps/Halvora.exe gives "C:\Apps\Halvora.exe" "%1".
    return QLatin1Char('"') + QDir::toNativeSeparators(programPath) + QStringLiteral("\" \"%1\"");
}

QString UrlSchemeRegistration::desktopEntry(const QString &programPath)
{
    // The two-argument arg fills %1 and %2 in one pass, so a digit after a percent sign in the
    // path is not taken for a placeholder. %u is no placeholder to Qt and remains for the desktop
    // to replace with the address.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Halvora\n"
                          "NoDisplay=true\n"
                          "Exec=%1 %u\n"
                          "MimeType=%2;\n")
        .arg(quotedForExec(programPath), mimeType());
}

QString UrlSchemeRegistration::withDefaultHandler(const QString &mimeAppsList, const QString &desktopFile)
{
    const QString entry = mimeType() + QLatin1Char('=') + desktopFile + QLatin1Char(';');
    QStringList lines = mimeAppsList.split(QLatin1Char('\n'));
    // A final newline leaves an empty last element; it is dropped because each return adds one
    // newline again. Empty input thus leaves no lines and yields just the section header and the
    // entry.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    int section = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == QLatin1String("[Default Applications]")) {
            section = i;
            break;
        }
    }
    if (section < 0) {
        lines << QStringLiteral("[Default Applications]") << entry;
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    // The section ends at the next line that starts with a bracket, or at the end of the text. The
    // scheme may also be a key in another section, which must not be changed.
    int end = section + 1;
    while (end < lines.size() && !lines[end].trimmed().startsWith(QLatin1Char('[')))
        ++end;
    for (int i = section + 1; i < end; ++i) {
        if (lines[i].trimmed().startsWith(mimeType() + QLatin1Char('='))) {
            // The whole line is replaced, so handlers listed there before are gone from it.
            lines[i] = entry;
            return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
    }
    // No line for the scheme yet: the entry goes directly under the header, which keeps it inside
    // the section whatever follows.
    lines.insert(section + 1, entry);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool UrlSchemeRegistration::registerProgram(const QString &programPath, QString dataHome, QString configHome)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(dataHome);
    Q_UNUSED(configHome);
    QSettings classes(QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\") + QLatin1String(scheme),
                      QSettings::NativeFormat);
    classes.setValue(QStringLiteral("Default"), QStringLiteral("URL:Halvora"));
    // The presence of this value marks the class as an address scheme to Windows.
    classes.setValue(QStringLiteral("URL Protocol"), QString());
    classes.setValue(QStringLiteral("shell/open/command/Default"), windowsCommand(programPath));
    // Flushes the values to the registry so that the status read next covers them.
    classes.sync();
    const bool ok = classes.status() == QSettings::NoError;
#else
    if (dataHome.isEmpty())
        dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (configHome.isEmpty())
        configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString applications = dataHome + QStringLiteral("/applications");
    bool ok = QDir().mkpath(applications) && QDir().mkpath(configHome);
    // The entry is written before the list that names it; if this fails, the list is left alone.
    ok = ok && writeText(applications + QLatin1Char('/') + QLatin1String(kDesktopFileName), desktopEntry(programPath));
    if (ok) {
        const QString listPath = configHome + QStringLiteral("/mimeapps.list");
        const QString current = readText(listPath);
        ok = writeText(listPath, withDefaultHandler(current, QLatin1String(kDesktopFileName)), current);
    }
#endif
    if (!ok)
        qCWarning(lcScheme) << "Could not register the halvora: address handler";
    return ok;
}

} // namespace platform
