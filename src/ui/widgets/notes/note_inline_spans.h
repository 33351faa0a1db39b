#pragma once

#include "app_export.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <functional>
#include <optional>

class QTextCursor;

// The orders each tappable citation of a shown text hands to its owner,
// indexed by the number in its "cita:<n>" anchor. Owned by the element that
// shows the text; each build starts a new list.
using NoteCitaTargets = QList<QList<qint64>>;

// Writes `text` at the cursor with its transcript quotes and references
// styled: plain text in `plain`, quotes in `quote`, references (and quotes
// that cite turns, when tappable) in `reference` followed by a small
// speech-bubble icon in `accent`. With `tappable`, each such citation is an
// anchor "cita:<n>" and its orders are appended to `targets` as entry n.
APP_EXPORT void buildNoteInlineSpans(QTextCursor &cursor, const QTextCharFormat &plain,
                                     const QTextCharFormat &reference, const QColor &accent,
                                     std::optional<qint64> maxOrden, bool tappable, const QTextCharFormat &quote,
                                     NoteCitaTargets &targets, const QString &text);

// The three styles of a shown note text, from its base format.
struct NoteSpanStyles {
    QTextCharFormat plain;
    QTextCharFormat quote;     // italic, accent colour
    QTextCharFormat reference; // quote style underlined in the accent colour
    QColor accent;
    static APP_EXPORT NoteSpanStyles from(const QTextCharFormat &base, const QColor &accent);
};
