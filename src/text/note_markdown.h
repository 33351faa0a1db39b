#pragma once

// Conversion between the markdown a note section is stored as and the
// editor's document. The markdown written here is what the server keeps and
// what every screen reads back, so its exact form matters: see the tests.

#include "app_export.h"
#include "text/note_delta.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ui {

// Whether a text counts as formatted markdown: "**", an asterisk-delimited
// run, a list line ("-", "*" or "N." then a space), an image, an underscore
// italic as the writer produces it, or one of the writer's other markers: a
// line starting with one to three "#" and a space or with "> ", "~~" or
// backticks around text, "[text](address)", a "```" fence line.
APP_EXPORT bool _formato(const QString &text);

// Loads stored markdown into an editor document. Unformatted text without
// blank lines is taken line by line, literally.
APP_EXPORT NoteDelta markdownToDelta(const QString &markdown);

// Writes an editor document as the markdown that is stored.
APP_EXPORT QString deltaToMarkdown(const NoteDelta &delta);

// Plain text of a markdown body for previews: images, "**"/"*" marks and
// list prefixes removed; underscores, "#" and "> " stay.
APP_EXPORT QString markdownPlano(const QString &markdown);

// The text of a character reference as md4c hands it over ("&amp;",
// "&#233;", "&#x1F600;"); unknown names stay as written.
APP_EXPORT QString markdownEntityText(QByteArrayView entity);

// The note-image id of an image source "nota-imagen:<id>", or none.
APP_EXPORT std::optional<QString> imagenIdDe(const QString &source);

} // namespace ui
