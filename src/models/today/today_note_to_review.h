#pragma once

#include <QString>

namespace models {

// A draft note waiting for the therapist's approval.
struct TodayNoteToReview {
    QString sesionId;
    QString patientName;
    QString whenLabel;

    bool operator==(const TodayNoteToReview &) const = default;
};

} // namespace models
