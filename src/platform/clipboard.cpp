/*
 * Puts text on the system clipboard through Qt, doing nothing when Qt returns no clipboard.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

Clipboard::~Clipboard() = default;

void SystemClipboard::setText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

} // namespace platform
