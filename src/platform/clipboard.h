#pragma once

#include "app_export.h"

#include <QString>

namespace platform {

// The system clipboard. Another program may hold it, and Qt does not tell:
// callers take a copy as done.
class APP_EXPORT Clipboard
{
public:
    virtual ~Clipboard();
    virtual void setText(const QString &text) = 0;
};

class APP_EXPORT SystemClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
};

} // namespace platform
