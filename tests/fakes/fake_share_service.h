#pragma once

#include "platform/share_service.h"

#include <QList>
#include <QPair>

// Records every text handed to the share sheet and answers as the test says.
class FakeShareService final : public ShareService
{
public:
    bool answer = false;
    QList<QPair<QString, QString>> shared;

    core::Task<bool> shareText(QString text, QString subject) override
    {
        shared.append({text, subject});
        const bool result = answer;
        co_return result;
    }
};
