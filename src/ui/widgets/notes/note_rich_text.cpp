/*
 * Shows one plain text with its quotes and citations styled: setParams() stores the values and
 * asks for a rebuild, and build() fills the document through buildNoteInlineSpans().
 */
#include "ui/widgets/notes/note_rich_text.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"

#include <QTextCursor>
#include <QTextDocument>

NoteRichText::NoteRichText(Params params, QWidget *parent) : NoteTextView(parent)
{
    setObjectName(QStringLiteral("note-rich-text"));
    setParams(std::move(params));
}

void NoteRichText::setParams(Params params)
{
    _params = std::move(params);
    setOnCita(_params.onCita);
    rebuild();
}

void NoteRichText::build(QTextDocument &document, NoteCitaTargets &targets)
{
    // A style without a font family counts as none given, and the large body style is used.
    const AppTextStyle style = _params.estilo.family().isEmpty() ? AppTextStyles::bodyLg() : _params.estilo;
    document.setDefaultFont(style.font());
    QTextCharFormat base;
    base.setFont(style.font(), QTextCharFormat::FontPropertiesAll);
    base.setForeground(AppPalette::current().text);
    const NoteSpanStyles styles = NoteSpanStyles::from(base, AppPalette::current().primary);
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    // A fixed height keeps the lines evenly spaced whatever stands in them, the icon after a
    // citation included.
    block.setLineHeight(style.lineHeight(), QTextBlockFormat::FixedHeight);
    cursor.setBlockFormat(block);
    buildNoteInlineSpans(cursor, styles.plain, styles.reference, styles.accent, _params.maxOrden,
                         bool(_params.onCita), styles.quote, targets, _params.texto);
}
