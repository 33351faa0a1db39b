/*
 * Keeps an editable note in a QTextDocument and converts it to and from a NoteDelta: setDelta()
 * writes lines, formats and embeds, and delta() reads them back with blockOf() and inlineOf().
 * Offsets are document positions throughout; a line end, an image or a citation's space takes
 * exactly one, so plainText(), citaRuns() and the change events agree. Edits to the document come
 * back through onContentsChange(), which reports them. `_cursor` holds the selection, while most
 * edits made by position use a cursor of their own.
 */
#include "ui/widgets/notes/note_text_controller.h"

#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"

#include <QFont>
#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextList>

using ui::NoteBlockFormat;
using ui::NoteBlockKind;
using ui::NoteDelta;
using ui::NoteEmbed;
using ui::NoteInline;
using ui::NoteLine;
using ui::NoteRun;

namespace {

constexpr QChar kEmbed(u'\uFFFC');

bool isListKind(NoteBlockKind kind)
{
    return kind == NoteBlockKind::bullet || kind == NoteBlockKind::ordered || kind == NoteBlockKind::checked
           || kind == NoteBlockKind::unchecked;
}

// Bullets and both checkbox kinds share the disc style; what makes a checkbox is the marker in the
// line's block format.
QTextListFormat::Style listStyleFor(NoteBlockKind kind)
{
    return kind == NoteBlockKind::ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
}

// Lines of one block's text: a soft line break typed inside a block counts as
// a line end, as it takes one position in both forms.
QStringList blockPieces(const QString &text)
{
    if (!text.contains(QChar::LineSeparator))
        return {text};
    // Empty pieces are kept, so a separator at the end of a block gives one more, empty line.
    return text.split(QChar::LineSeparator);
}

// A live reference is laid out as one unit: a line never breaks inside
// "(ver 14)". Its spaces are no-break spaces in the document (one position
// each, so every offset stays); the text handed out reads ordinary spaces.
constexpr QChar kCitaSpace(QChar::Nbsp);

// An empty property counts as no citation, as in inlineOf() and citaRuns().
bool isCitaFormat(const QTextCharFormat &format)
{
    return !format.isImageFormat() && !format.stringProperty(NoteTextController::kCitaProperty).isEmpty();
}

// Meant only for text inside a citation. Elsewhere a no-break space belongs to the note itself and
// has to survive.
QString withCitaSpaces(QString text)
{
    return text.replace(kCitaSpace, u' ');
}

// Replaces each `was` in [from, to) by `now` in `format`, one position for
// one, so offsets and carets stay where they were.
void swapSpaces(const QTextDocument &document, QTextCursor &edit, int from, int to, QChar was, QChar now,
                const QTextCharFormat &format)
{
    // The length is the same after each swap, so `at` and `to` stay valid: for a space at 5 the
    // new one goes in at 6, and removing the old one moves it back to 5.
    for (int at = from; at < to; ++at) {
        if (document.characterAt(at) != was)
            continue;
        // The new space goes in after the old one, which then goes: a caret
        // before the space stays before it, one after it stays after it.
        edit.setPosition(at + 1);
        edit.insertText(QString(now), format);
        edit.setPosition(at);
        edit.setPosition(at + 1, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
}

} // namespace

QColor NoteTextController::citaColor()
{
    // The theme's colour for links in running text, as it is when the
    // citation is laid out: readable on the editor's surface in either theme.
    return AppPalette::current().link();
}

// The image name that marks a divider. delta() and imageSources() compare against it to tell
// dividers from photos.
QString NoteTextController::dividerSource()
{
    return QStringLiteral("nota-divisor:");
}

NoteTextController::NoteTextController(QObject *parent) : NoteTextController(NoteDelta(), parent) {}

NoteTextController::NoteTextController(const NoteDelta &delta, QObject *parent)
    : QObject(parent), _document(new QTextDocument(this))
{
    // Lets a NoteChange travel through queued connections, which need the type registered.
    qRegisterMetaType<NoteChange>();
    _document->setUndoRedoEnabled(true);
    _document->setDocumentMargin(0);
    // The editors' font from the start: setting it once the note is in lays
    // the whole note out again.
    _document->setDefaultFont(AppTextStyles::bodyLg().font());
    // No width until an editor shows the note: the layout lays nothing out
    // before then, instead of the whole note at no width.
    _document->setPageSize(QSizeF(0, 0));
    // The document reports its changes only once it has a layout.
    _document->documentLayout();
    _cursor = QTextCursor(_document);
    // Connected before the first load. Nobody outside can be listening to this object yet, so only
    // later calls of setDelta() are heard as changes.
    connect(_document, &QTextDocument::contentsChange, this, &NoteTextController::onContentsChange);
    setDelta(delta);
}

NoteTextController::~NoteTextController() = default;

// ---- Formats -------------------------------------------------------------------------

QTextCharFormat NoteTextController::charFormatFor(const NoteInline &attrs)
{
    // Only attributes that are on are written, so a missing property means "off" and plain text
    // has an empty format.
    QTextCharFormat format;
    if (attrs.bold)
        format.setFontWeight(QFont::Bold);
    if (attrs.italic)
        format.setFontItalic(true);
    if (attrs.strike)
        format.setFontStrikeOut(true);
    if (attrs.code) {
        // This property is what inlineOf() reads back; the fixed pitch is only how it looks.
        format.setProperty(kInlineCodeProperty, true);
        format.setFontFixedPitch(true);
    }
    if (attrs.link) {
        format.setAnchor(true);
        format.setAnchorHref(*attrs.link);
    }
    if (attrs.cita) {
        // The property carries the citation. Colour and underline are looks only, and inlineOf()
        // does not read them, so a theme's colour does not get into the saved note.
        format.setProperty(kCitaProperty, *attrs.cita);
        format.setForeground(citaColor());
        format.setFontUnderline(true);
        format.setUnderlineColor(citaColor());
    }
    return format;
}

NoteInline NoteTextController::inlineOf(const QTextCharFormat &format)
{
    NoteInline attrs;
    // The test starts at QFont::Bold, so a semi-bold weight reads as not bold.
    attrs.bold = format.hasProperty(QTextFormat::FontWeight) && format.fontWeight() >= QFont::Bold;
    attrs.italic = format.fontItalic();
    attrs.strike = format.fontStrikeOut();
    attrs.code = format.boolProperty(kInlineCodeProperty);
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        attrs.link = format.anchorHref();
    if (format.hasProperty(kCitaProperty)) {
        const QString cita = format.stringProperty(kCitaProperty);
        if (!cita.isEmpty())
            attrs.cita = cita;
    }
    return attrs;
}

QTextBlockFormat NoteTextController::blockFormatFor(const NoteBlockFormat &block)
{
    QTextBlockFormat format;
    // The kind is kept as a property of its own, because quote and code have no direct counterpart
    // in a block format. A list's depth is not set here: it lives in the QTextList that
    // placeList() gives the line.
    format.setProperty(kBlockKindProperty, int(block.kind));
    switch (block.kind) {
    case NoteBlockKind::header:
        format.setProperty(kHeaderLevelProperty, block.headerLevel);
        format.setHeadingLevel(block.headerLevel);
        break;
    case NoteBlockKind::quote:
        format.setIndent(1);
        break;
    case NoteBlockKind::code:
        format.setProperty(kCodeLanguageProperty, block.language);
        format.setNonBreakableLines(true);
        break;
    case NoteBlockKind::checked:
        format.setMarker(QTextBlockFormat::MarkerType::Checked);
        break;
    case NoteBlockKind::unchecked:
        format.setMarker(QTextBlockFormat::MarkerType::Unchecked);
        break;
    default:
        break;
    }
    return format;
}

NoteBlockFormat NoteTextController::blockOf(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    // The list the line is really in decides before the stored kind, since editing can move a line
    // into or out of a list without touching that property.
    if (QTextList *list = block.textList()) {
        const QTextListFormat listFormat = list->format();
        // placeList() stores the depth plus one, so depth 0 is list indent 1 and reads back as 0.
        // The max() keeps a list with indent 0 from giving -1.
        const int indent = std::max(0, listFormat.indent() - 1);
        if (listFormat.style() == QTextListFormat::ListDecimal)
            return NoteBlockFormat::list(NoteBlockKind::ordered, indent);
        if (format.marker() == QTextBlockFormat::MarkerType::Checked)
            return NoteBlockFormat::list(NoteBlockKind::checked, indent);
        if (format.marker() == QTextBlockFormat::MarkerType::Unchecked)
            return NoteBlockFormat::list(NoteBlockKind::unchecked, indent);
        return NoteBlockFormat::list(NoteBlockKind::bullet, indent);
    }
    const auto kind = NoteBlockKind(format.intProperty(kBlockKindProperty));
    switch (kind) {
    case NoteBlockKind::header:
        // A header without a stored level reads as 0 and becomes level 1.
        return NoteBlockFormat::header(std::clamp(format.intProperty(kHeaderLevelProperty), 1, 6));
    case NoteBlockKind::quote:
        return NoteBlockFormat::quote();
    case NoteBlockKind::code:
        return NoteBlockFormat::code(format.stringProperty(kCodeLanguageProperty));
    default:
        // A list kind without its list (the user took the line out) is a paragraph.
        return NoteBlockFormat::paragraph();
    }
}

// ---- Reading -----------------------------------------------------------------------------

NoteDelta NoteTextController::delta() const
{
    QList<NoteLine> lines;
    for (QTextBlock block = _document->begin(); block.isValid(); block = block.next()) {
        NoteLine line;
        line.block = blockOf(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const QString text = fragment.text();
            if (format.isImageFormat()) {
                const QString source = format.toImageFormat().name();
                // Equal images side by side can share one fragment with one character each, so
                // each character gives its own embed.
                for (qsizetype i = 0; i < text.size(); ++i)
                    line.leaves.append(source == dividerSource() ? NoteEmbed::divider() : NoteEmbed::image(source));
                continue;
            }
            const NoteInline attrs = inlineOf(format);
            // The no-break spaces that hold a citation together are a matter of layout, and the
            // delta gets ordinary ones.
            const QStringList pieces = blockPieces(isCitaFormat(format) ? withCitaSpaces(text) : text);
            for (qsizetype p = 0; p < pieces.size(); ++p) {
                // A soft break closes the line so far and starts another with the same block
                // format: one header block holding two pieces becomes two header lines.
                if (p > 0) {
                    lines.append(line);
                    line.leaves.clear();
                }
                if (!pieces[p].isEmpty())
                    line.leaves.append(NoteRun{pieces[p], attrs});
            }
        }
        // Reached for an empty block too, so an empty document gives one line without leaves.
        lines.append(std::move(line));
    }
    return NoteDelta(std::move(lines));
}

QString NoteTextController::plainText() const
{
    QString text;
    text.reserve(_document->characterCount());
    for (QTextBlock block = _document->begin(); block.isValid(); block = block.next()) {
        QString blockText = block.text();
        blockText.replace(QChar::LineSeparator, u'\n');
        // Most of the cost is in walking the fragments, so it is done only for a block that has
        // such a space at all.
        if (blockText.contains(kCitaSpace)) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || !isCitaFormat(fragment.charFormat()))
                    continue;
                // Fragment positions count from the start of the document, and `blockText` from
                // the start of the block.
                const int from = fragment.position() - block.position();
                for (int i = from; i < from + fragment.length() && i < blockText.size(); ++i)
                    if (blockText.at(i) == kCitaSpace)
                        blockText[i] = u' ';
            }
        }
        text += blockText;
        // The last block gets its line end too, which makes the text exactly length() long: "ab"
        // gives 3 characters.
        text += u'\n';
    }
    return text;
}

int NoteTextController::length() const
{
    // Counts the end of the last block, so an empty note has length 1 and the last place for a
    // caret is length() - 1.
    return _document->characterCount();
}

NoteInline NoteTextController::inlineAt(int position) const
{
    // The closing line end has no character of its own to ask about, so it gives no attributes.
    if (position < 0 || position >= length() - 1)
        return {};
    QTextCursor probe(_document);
    // charFormat() reports on the character before the cursor, so the cursor has to stand one past
    // the character asked about.
    probe.setPosition(position);
    probe.setPosition(position + 1, QTextCursor::KeepAnchor);
    return inlineOf(probe.charFormat());
}

QStringList NoteTextController::imageSources() const
{
    QStringList sources;
    for (QTextBlock block = _document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Sources come in document order, and a photo used twice is listed twice.
            if (format.isImageFormat() && format.toImageFormat().name() != dividerSource())
                for (qsizetype i = 0; i < it.fragment().length(); ++i)
                    sources.append(format.toImageFormat().name());
        }
    }
    return sources;
}

// ---- Loading -----------------------------------------------------------------------------

void NoteTextController::placeList(QTextCursor &cursor, NoteBlockKind kind, int indent)
{
    // Puts the cursor's block in a list that is already open above it, or else in a new one.
    // Sharing the list is what makes numbers run on, so the lines above must be in place before
    // this is called.
    QTextListFormat format;
    format.setStyle(listStyleFor(kind));
    format.setIndent(indent + 1);
    // The neighbour line above continues its list when kind and depth match.
    const QTextBlock previous = cursor.block().previous();
    if (previous.isValid()) {
        // Bullets and checkboxes may share a list, as the checkbox mark sits on the block; an
        // ordered line joins only an ordered list.
        if (QTextList *list = previous.textList()) {
            const NoteBlockFormat above = blockOf(previous);
            const bool sameList = (above.kind == kind
                                   || (kind != NoteBlockKind::ordered && above.kind != NoteBlockKind::ordered))
                                  && above.indent == indent;
            if (sameList) {
                list->add(cursor.block());
                return;
            }
        }
        // A deeper item after its parent's siblings: find the open list of that depth.
        for (QTextBlock b = previous; b.isValid() && b.textList(); b = b.previous()) {
            // Going up, deeper lines are passed over, a shallower one ends the search, and one of
            // equal depth decides it. For numbered lines of depth 0, 1, 1, 0 the fourth passes the
            // two at depth 1, joins the list of the first and is numbered 2.
            const NoteBlockFormat above = blockOf(b);
            if (above.indent < indent)
                break;
            if (above.indent == indent) {
                if (above.kind == kind || (kind != NoteBlockKind::ordered && above.kind != NoteBlockKind::ordered)) {
                    b.textList()->add(cursor.block());
                    return;
                }
                break;
            }
        }
    }
    cursor.createList(format);
}

void NoteTextController::setDelta(const NoteDelta &delta)
{
    QTextCursor cursor(_document);
    // One edit block around the whole load, so the document reports it as one change instead of
    // one for each line.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setCharFormat(QTextCharFormat());
    // Removing the text leaves one block behind, which could still belong to a list of the old
    // note.
    if (QTextList *list = cursor.block().textList())
        list->remove(cursor.block());
    const QList<NoteLine> &lines = delta.lines();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const NoteLine &line = lines[i];
        const QTextBlockFormat blockFormat = blockFormatFor(line.block);
        // The block left after clearing becomes the first line; inserting one for it would put an
        // empty line on top.
        if (i == 0)
            cursor.setBlockFormat(blockFormat);
        else
            cursor.insertBlock(blockFormat, QTextCharFormat());
        // Called once the cursor stands in the new block, as placeList() works on that block and
        // looks at the one before it.
        if (isListKind(line.block.kind))
            placeList(cursor, line.block.kind, line.block.indent);
        for (const ui::NoteLeaf &leaf : line.leaves) {
            if (const auto *run = std::get_if<NoteRun>(&leaf)) {
                QString text = run->text;
                // One character for one, so offsets stay; plainText() and delta() turn them back.
                if (run->attrs.cita)
                    text.replace(u' ', kCitaSpace);
                cursor.insertText(text, charFormatFor(run->attrs));
            } else {
                const NoteEmbed &embed = std::get<NoteEmbed>(leaf);
                QTextImageFormat image;
                image.setName(embed.kind == NoteEmbed::Kind::divider ? dividerSource() : embed.source);
                cursor.insertImage(image);
            }
        }
    }
    cursor.endEditBlock();
    // Without this, undo would take the user back to the note that was there before the load.
    _document->clearUndoRedoStacks();
    // A fresh cursor, as the old selection meant nothing but the removed text. The caret goes to
    // the end of the note.
    _cursor = QTextCursor(_document);
    _cursor.movePosition(QTextCursor::End);
    emitSelectionIfChanged();
    emit cursorReset();
}

// ---- Selection ---------------------------------------------------------------------------

NoteSelection NoteTextController::selection() const
{
    // The anchor comes first, so a selection made backwards has a base greater than its extent.
    return {_cursor.anchor(), _cursor.position()};
}

void NoteTextController::setSelection(int base, int extent)
{
    const int last = std::max(0, length() - 1);
    // The first call moves anchor and caret together, the second only the caret, which keeps the
    // direction of the selection.
    _cursor.setPosition(std::clamp(base, 0, last));
    _cursor.setPosition(std::clamp(extent, 0, last), QTextCursor::KeepAnchor);
    emitSelectionIfChanged();
    emit cursorReset();
}

// Takes over a cursor moved elsewhere. A cursor of another document is ignored, since its
// positions mean nothing here. Unlike setSelection(), this emits no cursorReset.
void NoteTextController::adoptCursor(const QTextCursor &cursor)
{
    if (cursor.document() != _document)
        return;
    _cursor = cursor;
    emitSelectionIfChanged();
}

void NoteTextController::emitSelectionIfChanged()
{
    // Compared with the last selection announced, so callers can call this after each step and
    // listeners hear only real moves.
    const NoteSelection now = selection();
    if (now == _lastSelection)
        return;
    _lastSelection = now;
    emit selectionChanged();
}

void NoteTextController::setReadOnly(bool readOnly)
{
    // Records and announces the flag; the editing methods below do not consult it.
    if (_readOnly == readOnly)
        return;
    _readOnly = readOnly;
    emit readOnlyChanged(readOnly);
}

// ---- Editing -----------------------------------------------------------------------------

void NoteTextController::replaceText(int position, int removed, const QString &text, bool caretAfter)
{
    const int last = std::max(0, length() - 1);
    const int start = std::clamp(position, 0, last);
    // A negative count removes nothing, and one too large stops before the closing line end: in
    // "hello", of length 6, position 3 with 10 removed gives the range 3 to 5.
    const int end = std::clamp(start + std::max(0, removed), start, last);
    QTextCursor edit(_document);
    edit.setPosition(start);
    edit.setPosition(end, QTextCursor::KeepAnchor);
    // New text takes the attributes of the character before it, as typing does.
    const QTextCharFormat format = charFormatFor(start > 0 ? inlineAt(start - 1) : inlineAt(start));
    // The format is read before this removal, because at position 0 it comes from the first
    // character, which may be among those removed.
    edit.beginEditBlock();
    edit.removeSelectedText();
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Each "\n" becomes a new block through insertBlock(), which keeps the block format, so lines
    // pasted into a list row become rows as well.
    const QStringList parts = normalised.split(u'\n');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            edit.insertBlock();
        if (!parts[i].isEmpty())
            edit.insertText(parts[i], format);
    }
    edit.endEditBlock();
    if (caretAfter)
        setCaret(edit.position());
    else
        emitSelectionIfChanged();
}

void NoteTextController::typeText(const QString &text)
{
    // Goes through `_cursor` itself, so it replaces the selection and takes the format waiting at
    // the caret, such as one just set by applyBold().
    _cursor.insertText(text);
    emitSelectionIfChanged();
    emit cursorReset();
}

void NoteTextController::insertImage(int position, const QString &source)
{
    QTextCursor edit(_document);
    edit.setPosition(std::clamp(position, 0, std::max(0, length() - 1)));
    QTextImageFormat image;
    image.setName(source);
    edit.insertImage(image);
    // The image takes one position, and the caret lands right after it.
    setCaret(edit.position());
}

void NoteTextController::applyBold()
{
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Merging leaves the other attributes alone. It sets bold and does not toggle it; without a
    // selection it holds for what is typed next through this cursor.
    _cursor.mergeCharFormat(bold);
    emit cursorReset();
}

void NoteTextController::applyItalic()
{
    QTextCharFormat italic;
    italic.setFontItalic(true);
    _cursor.mergeCharFormat(italic);
    emit cursorReset();
}

void NoteTextController::applyList(NoteBlockKind kind)
{
    if (!isListKind(kind))
        return;
    // Lines are changed whole, even when the selection covers only part of the first or last one.
    QTextBlock first = _document->findBlock(_cursor.selectionStart());
    const QTextBlock last = _document->findBlock(_cursor.selectionEnd());
    QTextCursor edit(_document);
    edit.beginEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const NoteBlockFormat current = blockOf(block);
        // A line already of this kind is left as it is and so keeps its depth; the others go to
        // depth 0.
        const bool alreadyThis = block.textList() && (current.kind == kind);
        if (!alreadyThis) {
            // Taken out of its old list first, so that the line is not read as a member of it
            // while it is given its new form.
            if (QTextList *list = block.textList())
                list->remove(block);
            edit.setPosition(block.position());
            QTextBlockFormat format = blockFormatFor(NoteBlockFormat::list(kind, 0));
            format.setIndent(0);
            edit.setBlockFormat(format);
            // Each line looks at the one before it, so of three paragraphs the first opens a list
            // or joins the one above, and the next two follow it and are numbered on.
            placeList(edit, kind, 0);
        }
        if (block == last)
            break;
    }
    edit.endEditBlock();
    emit cursorReset();
}

// ---- Citations ---------------------------------------------------------------------------

QList<ui::CitaRun> NoteTextController::citaRuns() const
{
    QList<ui::CitaRun> runs;
    for (QTextBlock block = _document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat() || !format.hasProperty(kCitaProperty))
                continue;
            const QString valor = format.stringProperty(kCitaProperty);
            if (valor.isEmpty())
                continue;
            // A citation with one bold word is stored as several fragments. Those that touch and
            // have the same value are joined: 10 with length 4 and 14 with length 3 give one run
            // at 10 of length 7. Across a line end they do not touch, as the line end takes a
            // position.
            if (!runs.isEmpty() && runs.last().valor == valor
                && runs.last().inicio + runs.last().largo == fragment.position()) {
                runs.last().largo += fragment.length();
            } else {
                runs.append({fragment.position(), fragment.length(), valor});
            }
        }
    }
    return runs;
}

void NoteTextController::formatCita(int inicio, int largo, const ui::CitaAttribute &attribute)
{
    const int last = std::max(0, length() - 1);
    const int start = std::clamp(inicio, 0, last);
    // Counted from the start as given, not as clamped: start -2 with length 5 covers 0 to 3, not 0
    // to 5.
    const int end = std::clamp(inicio + largo, start, last);
    if (start == end)
        return;
    QTextCursor edit(_document);
    edit.beginEditBlock();
    // Fragment by fragment so every other attribute stays as it is; line ends
    // and photos are left alone.
    QList<std::pair<int, int>> ranges;
    // The ranges are all collected before anything is changed, because setting a format splits and
    // joins the fragments being walked.
    for (QTextBlock block = _document->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (from >= to || fragment.charFormat().isImageFormat())
                continue;
            ranges.append({from, to});
        }
    }
    for (const auto &[from, to] : ranges) {
        edit.setPosition(from);
        edit.setPosition(to, QTextCursor::KeepAnchor);
        // With `to` as the caret, this is the format of the last character in the range, and so of
        // the whole range, which lies within one fragment.
        QTextCharFormat format = edit.charFormat();
        if (attribute.valor) {
            format.setProperty(kCitaProperty, *attribute.valor);
            format.setForeground(citaColor());
            format.setFontUnderline(true);
            format.setUnderlineColor(citaColor());
        } else {
            // Clears what a citation sets, property and looks alike. A colour left behind would
            // make plain text look like a live reference.
            format.clearProperty(kCitaProperty);
            format.clearForeground();
            format.clearProperty(QTextFormat::TextUnderlineColor);
            format.clearProperty(QTextFormat::TextUnderlineStyle);
            format.clearProperty(QTextFormat::FontUnderline);
        }
        // Set before the spaces are swapped, as the new ones are inserted with this same format.
        // The swap keeps the length, so the ranges still to come stay right.
        edit.setCharFormat(format);
        // Its spaces keep the reference on one line; a stale mark gives
        // them back as ordinary spaces.
        const QChar from_ = attribute.valor ? QChar(u' ') : kCitaSpace;
        const QChar to_ = attribute.valor ? kCitaSpace : QChar(u' ');
        swapSpaces(*_document, edit, from, to, from_, to_, format);
    }
    edit.endEditBlock();
}

// ---- Change stream -------------------------------------------------------------------------

void NoteTextController::onContentsChange(int position, int removed, int added)
{
    NoteChange change;
    change.position = position;
    change.removed = removed;
    change.added = added;
    // A pure removal has no text to report, which saves reading the whole note.
    if (added > 0) {
        const QString text = plainText();
        // plainText() has one character for each position, so the document's position indexes it
        // directly, and a citation's spaces read as ordinary ones. Both ends are limited to the
        // text, as Qt's count may reach past the last character.
        const int from = std::clamp(position, 0, int(text.size()));
        change.inserted = text.mid(from, std::min(added, int(text.size()) - from));
    }
    // The change goes out before the selection, so a listener has heard of the new text by the
    // time it is told where the caret is.
    emit changed(change);
    emitSelectionIfChanged();
}
