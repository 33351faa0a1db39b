#pragma once

// What a therapist types in a note is text, not markdown: "**x**", "# x",
// "- x" or "[a](b)" typed by hand must come back exactly as typed, in this
// program and in every other reader of the stored markdown. The writer puts a
// CommonMark backslash before the characters that would start markup, only
// where they would, so ordinary text stays readable in the stored form.

#include "app_export.h"

#include <QString>
#include <QStringView>

namespace ui {

// Where a piece of typed text lands in the line the writer is building.
struct MarkdownTextPlace {
    // The piece starts the line's content in a block where a line start
    // means something (paragraph, list item, quote), so "# ", "- ", "1. ",
    // ">" and the like must not start a block.
    bool atBlockStart = false;
    // The character written just before the piece (none at the line start).
    QChar before;
    // Inside the text of a link, where a reader may end the text at an
    // escaped bracket too: brackets go as character references.
    bool inLinkText = false;
};

// An ASCII punctuation character: what a backslash before it makes literal.
APP_EXPORT bool isMarkdownEscapable(QChar c);

// `text` with backslashes before the characters that would be read as
// markup at `place`. Never called for inline code, whose text is literal.
APP_EXPORT QString escapeMarkdownText(QStringView text, MarkdownTextPlace place);

// The text a standard markdown reader shows for `text` when it holds no
// markup: backslash escapes and character references resolved.
APP_EXPORT QString unescapeMarkdownText(QStringView text);

// A link or image destination as markdown writes it: in angle brackets when
// it has blanks, angle brackets or unbalanced parentheses.
APP_EXPORT QString markdownDestination(const QString &url);

// A code span holding `code` literally: a fence of backticks longer than any
// run inside, with a space inside each fence where the text needs it.
APP_EXPORT QString markdownCodeSpan(const QString &code);

} // namespace ui
