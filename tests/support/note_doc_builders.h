/*
 * Builds editor documents from the inside out: runs carry text and inline attributes, lines join
 * leaves to a block format, and a document wraps the lines, so a test can nest the calls into one
 * literal. The QTest specialisation makes a failed comparison print both documents.
 */
#pragma once

// Short-hands for writing editor documents in tests.

#include "text/note_delta.h"

#include <QTest>

namespace notedoc {

using namespace ui;

inline NoteRun plain(const QString &text)
{
    return NoteRun{text, {}};
}

inline NoteRun bold(const QString &text)
{
    NoteRun run{text, {}};
    run.attrs.bold = true;
    return run;
}

inline NoteRun italic(const QString &text)
{
    NoteRun run{text, {}};
    run.attrs.italic = true;
    return run;
}

inline NoteRun boldItalic(const QString &text)
{
    NoteRun run{text, {}};
    run.attrs.bold = true;
    run.attrs.italic = true;
    return run;
}

// Other attributes passed in are kept and `cita` alone is overwritten, so a run can be bold as
// well.
inline NoteRun cita(const QString &text, const QString &valor, NoteInline attrs = {})
{
    attrs.cita = valor;
    return NoteRun{text, attrs};
}

inline NoteLine para(QList<NoteLeaf> leaves)
{
    return NoteLine{std::move(leaves), NoteBlockFormat::paragraph()};
}

inline NoteLine line(NoteBlockFormat block, QList<NoteLeaf> leaves)
{
    return NoteLine{std::move(leaves), block};
}

inline NoteBlockFormat bullet(int indent = 0)
{
    return NoteBlockFormat::list(NoteBlockKind::bullet, indent);
}

inline NoteBlockFormat ordered(int indent = 0)
{
    return NoteBlockFormat::list(NoteBlockKind::ordered, indent);
}

inline NoteDelta doc(QList<NoteLine> lines)
{
    return NoteDelta(std::move(lines));
}

} // namespace notedoc

namespace QTest {
template<>
inline char *toString(const ui::NoteDelta &delta)
{
    // QTest frees this string with delete[], hence qstrdup.
    return qstrdup(qPrintable(QStringLiteral("\n") + delta.debugText()));
}
} // namespace QTest
