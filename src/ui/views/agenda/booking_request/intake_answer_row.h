#pragma once

#include <QString>

// One line of a booking request's intake answers as shown: the question and
// its answer ("—" for a required question left unanswered).
struct IntakeAnswerRow {
    QString question;
    QString answer;

    friend bool operator==(const IntakeAnswerRow &, const IntakeAnswerRow &) = default;
};
