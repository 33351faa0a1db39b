#pragma once

#include "app_export.h"

#include <QString>

#include <stdexcept>

// The build's flavour: production, or the testing build whose title says so.
enum class Flavor { prod, qa };

// "Flavor.prod" / "Flavor.qa".
APP_EXPORT QString flavorText(Flavor flavor);
// "prod" / "qa".
APP_EXPORT QString flavorName(Flavor flavor);

// Reading the flavour before start-up set it, or setting it twice.
class APP_EXPORT FlavorStateError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// The flavour of this process, set exactly once by start-up.
class APP_EXPORT F
{
public:
    F() = delete;

    static Flavor appFlavor();
    static void setAppFlavor(Flavor flavor);
    static bool isSet();

    static QString name();
    static QString title();

    // Tests only: forget the flavour so the next test can set it again.
    static void resetForTests();
};
