#include "ui/widgets/notes/note_inline_spans.h"

#include "text/reference_grammar.h"
#include "ui/theme/app_fonts.h"
#include "ui/theme/lucide_icons.h"

#include <QTextCursor>

NoteSpanStyles NoteSpanStyles::from(const QTextCharFormat &base, const QColor &accent)
{
    NoteSpanStyles styles;
    styles.accent = accent;
    styles.plain = base;
    styles.quote = base;
    styles.quote.setFontItalic(true);
    styles.quote.setForeground(accent);
    styles.reference = styles.quote;
    styles.reference.setFontUnderline(true);
    styles.reference.setUnderlineColor(accent);
    return styles;
}

namespace {

constexpr int kReferenceIconPx = 14;

// A citation is read as one unit, so a line never breaks inside "[ ver 14 15 ]"
// nor between it and its speech bubble: its spaces do not break, and neither
// does the dash of a range ("5–7"). Quotations wrap like any text. The shown
// plain text still reads with ordinary spaces (the document gives no-break
// spaces back as spaces).
QString keptWhole(QString label)
{
    label.replace(QLatin1Char(' '), QChar::Nbsp);
    label.replace(QStringLiteral("\u2013"), QStringLiteral("\u2013\u2060"));
    return label;
}

// Between a citation and its speech bubble: a thin space that does not break.
const QChar kBubbleGap(0x202F);

void appendTappable(QTextCursor &cursor, const QString &text, QTextCharFormat format, const QColor &accent,
                    NoteCitaTargets &targets, const QList<qint64> &ordenes)
{
    const QString href = QStringLiteral("cita:") + QString::number(targets.size());
    targets.append(ordenes);
    format.setAnchor(true);
    format.setAnchorHref(href);
    cursor.insertText(text, format);
    // The speech bubble after the text taps the same way. It stands on the
    // line at the size the assistant's answers draw it: raised and shrunk to
    // a few pixels it read as a degree sign.
    QTextCharFormat icon;
    QFont font(AppFonts::iconFamily());
    font.setPixelSize(kReferenceIconPx);
    icon.setFont(font, QTextCharFormat::FontPropertiesAll);
    icon.setForeground(accent);
    icon.setAnchor(true);
    icon.setAnchorHref(href);
    cursor.insertText(QString(kBubbleGap) + QChar(LucideIcons::messageCircle), icon);
}

} // namespace

void buildNoteInlineSpans(QTextCursor &cursor, const QTextCharFormat &plain, const QTextCharFormat &reference,
                          const QColor &accent, std::optional<qint64> maxOrden, bool tappable,
                          const QTextCharFormat &quote, NoteCitaTargets &targets, const QString &text)
{
    for (const ui::NoteSpan &span : ui::parseNoteText(text, maxOrden)) {
        if (const auto *piece = std::get_if<ui::NotePlain>(&span)) {
            cursor.insertText(piece->texto, plain);
        } else if (const auto *cita = std::get_if<ui::NoteQuote>(&span)) {
            if (!cita->ordenes.isEmpty() && tappable)
                appendTappable(cursor, cita->texto, reference, accent, targets, cita->ordenes);
            else
                cursor.insertText(cita->texto, quote);
        } else if (const auto *ref = std::get_if<ui::NoteRef>(&span)) {
            if (tappable)
                appendTappable(cursor, keptWhole(ref->etiqueta), reference, accent, targets, ref->ordenes);
            else
                cursor.insertText(keptWhole(ref->etiqueta), reference);
        }
    }
}
