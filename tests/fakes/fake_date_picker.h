#pragma once

#include "platform/date_picker.h"

#include <QList>

// Answers every request with `answer` (none: dismissed) and writes each request down.
class FakeDatePicker final : public platform::DatePicker
{
public:
    struct Request {
        QDate initial;
        QDate first;
        QDate last;
    };

    core::Task<std::optional<QDate>> pickDate(QWidget *, QDate initial, QDate first, QDate last) override
    {
        requests.append({initial, first, last});
        const std::optional<QDate> picked = answer;
        co_return picked;
    }

    std::optional<QDate> answer;
    QList<Request> requests;
};
