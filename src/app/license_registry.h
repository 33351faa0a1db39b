#pragma once

#include "app_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One licence shown on the licences page: the packages it covers and its text.
struct APP_EXPORT LicenseEntry {
    QStringList packages;
    QString text;

    bool operator==(const LicenseEntry &) const = default;
};

// The licences of what the application ships (fonts, libraries). Sources are
// lazy: nothing is read until the licences page asks.
class APP_EXPORT LicenseRegistry
{
public:
    using Source = std::function<QList<LicenseEntry>()>;

    LicenseRegistry() = delete;

    static void addLicense(Source source);
    // Every entry of every source, in the order the sources were added.
    static QList<LicenseEntry> entries();
    static int sourceCount();

    // Tests only.
    static void resetForTests();
};
