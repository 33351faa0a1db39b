/*
 * Keeps one process-wide list of licence-producing functions and calls them afresh on every
 * request for the entries, so no result is cached here.
 */
#include "app/license_registry.h"

namespace {
QList<LicenseRegistry::Source> &sources()
{
    // Made on first use, so a source may be added even during static initialisation.
    static QList<LicenseRegistry::Source> list;
    return list;
}
} // namespace

void LicenseRegistry::addLicense(Source source)
{
    sources().append(std::move(source));
}

QList<LicenseEntry> LicenseRegistry::entries()
{
    QList<LicenseEntry> all;
    for (const Source &source : std::as_const(sources()))
        all += source();
    return all;
}

int LicenseRegistry::sourceCount()
{
    return int(sources().size());
}

void LicenseRegistry::resetForTests()
{
    sources().clear();
}
