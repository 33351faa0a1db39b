#pragma once

// Length limits of typed text count whole characters, as a reader sees them
// (grapheme clusters, as the initials do): an emoji with its skin tone or
// joiners, a letter with a combining accent, a flag. Cutting at a UTF-16 unit
// instead leaves half a character, which reaches the server as "?".

#include "app_export.h"

#include <QString>

namespace ui {

// How many whole characters `text` holds.
APP_EXPORT qsizetype wholeCharacterCount(const QString &text);

// `text` cut after `limit` whole characters; the same text when it holds no
// more than that.
APP_EXPORT QString firstWholeCharacters(const QString &text, qsizetype limit);

// A text kept to a limit, and whether it had to be cut.
struct LimitedText {
    QString text;
    bool cut = false;
};
APP_EXPORT LimitedText limitWholeCharacters(const QString &text, qsizetype limit);

// The one line a field shows when what was pasted or typed did not fit.
APP_EXPORT QString textCutNotice(qsizetype limit);

} // namespace ui
