#pragma once

#include <QString>

// One numbered step of what the intake asks for, as the welcome page lists it.
struct IntakeStep {
    QString title;
    QString subtitle;
};
