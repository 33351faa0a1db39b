/*
 * Picks the launch address out of the command line. The first argument in an accepted form
 * decides, even when its address proves invalid and the result is empty. Addresses of the
 * program's own scheme get their host moved into the path; others are returned as parsed.
 */
#include "platform/launch_address.h"

#include <QCoreApplication>

namespace platform {

namespace {
const QString kOption = QStringLiteral("--launch-url");
const QString kScheme = QStringLiteral("halvora");

// "halvora://intake/F1" has "intake" as its host; the intake rules read paths.
QUrl hostAsFirstSegment(QUrl address)
{
    const QString host = address.host(QUrl::FullyEncoded);
    if (host.isEmpty())
        return address;
    const QString path = address.path(QUrl::FullyEncoded);
    address.setAuthority(QString());
    address.setPath(QLatin1Char('/') + host + path, QUrl::TolerantMode);
    return address;
}

QUrl parsed(const QString &text)
{
    QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || address.isEmpty())
        return {};
    if (address.scheme().compare(kScheme, Qt::CaseInsensitive) == 0)
        return hostAsFirstSegment(address);
    return address;
}
} // namespace

QUrl LaunchAddress::fromArguments(const QStringList &arguments)
{
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // The option as last argument has no value and is passed over.
        if (argument == kOption && i + 1 < arguments.size())
            return parsed(arguments[i + 1]);
        if (argument.startsWith(kOption + QLatin1Char('=')))
            return parsed(argument.mid(kOption.size() + 1));
        if (argument.startsWith(kScheme + QLatin1Char(':'), Qt::CaseInsensitive))
            return parsed(argument);
    }
    return {};
}

QUrl LaunchAddress::current()
{
    if (!QCoreApplication::instance())
        return {};
    return fromArguments(QCoreApplication::arguments());
}

} // namespace platform
