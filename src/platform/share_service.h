#pragma once

#include "app_export.h"
#include "core/async.h"

#include <QString>

// The system share sheet. Desktop systems have none that a program can hand
// a text to, so the desktop service answers false and every caller takes its
// own fallback (copy, or the dialog's WhatsApp and e-mail actions).
class APP_EXPORT ShareService
{
public:
    virtual ~ShareService() = default;
    // True when the text was handed to a share sheet.
    virtual core::Task<bool> shareText(QString text, QString subject) = 0;
};

class APP_EXPORT DesktopShareService final : public ShareService
{
public:
    core::Task<bool> shareText(QString text, QString subject) override;
};
