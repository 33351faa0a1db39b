#pragma once

#include "platform/clipboard.h"

#include <QStringList>

// Keeps every text put on the clipboard, newest last.
class FakeClipboard final : public platform::Clipboard
{
public:
    void setText(const QString &text) override { texts.append(text); }
    QStringList texts;
};
