#pragma once

#include "app_export.h"

#include <QList>
#include <QString>

namespace models {

// A colleague a patient can be referred or transferred to.
struct APP_EXPORT Colleague {
    QString initials;
    QString fullName; // with the professional title
    QString firstName;
    QString subtitle; // specialty and next free slot
    bool recommended = false;

    friend bool operator==(const Colleague &, const Colleague &) = default;
};

// The sample colleagues of the referral screen (the recommended one first)
// and of the transfer screen (the other way round).
APP_EXPORT QList<Colleague> referralColleagues();
APP_EXPORT QList<Colleague> transferColleagues();

} // namespace models
