/*
 * Keeps the flavour of the process in one optional and derives its name and title from it.
 * setAppFlavor has to run before appFlavor, name or title, which throw FlavorStateError while the
 * slot is empty; isSet can be asked at any time.
 */
#include "config/flavor.h"

#include <optional>

namespace {
std::optional<Flavor> &storedFlavor()
{
    static std::optional<Flavor> flavor;
    return flavor;
}
} // namespace

QString flavorName(Flavor flavor)
{
    switch (flavor) {
    case Flavor::prod:
        return QStringLiteral("prod");
    case Flavor::qa:
        return QStringLiteral("qa");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. Without a
    // default label, compilers can warn when a new flavour lacks a case.
    return QString();
}

QString flavorText(Flavor flavor)
{
    return QStringLiteral("Flavor.") + flavorName(flavor);
}

Flavor F::appFlavor()
{
    if (!storedFlavor())
        throw FlavorStateError("Field 'appFlavor' has not been initialized.");
    return *storedFlavor();
}

void F::setAppFlavor(Flavor flavor)
{
    // Setting the same flavour again throws as well; only resetForTests() reopens the slot.
    if (storedFlavor())
        throw FlavorStateError("Field 'appFlavor' has already been initialized.");
    storedFlavor() = flavor;
}

bool F::isSet()
{
    return storedFlavor().has_value();
}

QString F::name()
{
    return flavorName(appFlavor());
}

QString F::title()
{
    switch (appFlavor()) {
    case Flavor::prod:
        return QStringLiteral("Halvora");
    case Flavor::qa:
        return QStringLiteral("Halvora TESTING");
    }
    return QStringLiteral("Halvora");
}

void F::resetForTests()
{
    storedFlavor().reset();
}
