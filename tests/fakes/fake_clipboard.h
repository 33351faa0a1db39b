#pragma once

#include "platform/clipboard.h"

#include <QStringList>

// Records every text put on the clipboard.
class FakeClipboard final : public Clipboard
{
public:
    QStringList copied;

    void setText(const QString &text) override { copied.append(text); }
};
