#pragma once

#include "app_export.h"

#include <QString>

// The system clipboard. Copying cannot be observed to fail (another program
// may hold the clipboard), so callers assume it worked.
class APP_EXPORT Clipboard
{
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString &text) = 0;
};

class APP_EXPORT SystemClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override;
};
