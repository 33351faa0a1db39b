#pragma once

// The editor's document as plain values: lines with one block format each,
// text runs with inline attributes, and embeds (note photos, dividers). Note
// sections are converted to and from markdown through this model, and edits
// are compared on it, so it stays free of any widget or text-layout class.

#include "app_export.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace ui {

enum class NoteBlockKind { paragraph, header, bullet, ordered, checked, unchecked, quote, code };

struct APP_EXPORT NoteBlockFormat {
    NoteBlockKind kind = NoteBlockKind::paragraph;
    int headerLevel = 0; // 1 to 3 for headers
    int indent = 0;      // nesting level of list items
    QString language;    // code blocks

    bool isList() const;
    bool operator==(const NoteBlockFormat &) const = default;

    static NoteBlockFormat paragraph() { return {}; }
    static NoteBlockFormat header(int level) { return {NoteBlockKind::header, level, 0, {}}; }
    static NoteBlockFormat list(NoteBlockKind kind, int indent = 0) { return {kind, 0, indent, {}}; }
    static NoteBlockFormat quote() { return {NoteBlockKind::quote, 0, 0, {}}; }
    static NoteBlockFormat code(const QString &language = {}) { return {NoteBlockKind::code, 0, 0, language}; }
};

// Inline attributes of a text run. `cita` marks a live transcript reference
// inside the editor and is never written to markdown.
struct APP_EXPORT NoteInline {
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool code = false;
    std::optional<QString> link;
    std::optional<QString> cita;

    bool isPlain() const;
    bool operator==(const NoteInline &) const = default;
};

struct NoteRun {
    QString text;
    NoteInline attrs;
    bool operator==(const NoteRun &) const = default;
};

// An embedded object; it occupies one document position.
struct NoteEmbed {
    enum class Kind { image, divider };
    Kind kind = Kind::image;
    QString source; // images only, e.g. "nota-imagen:<id>"
    bool operator==(const NoteEmbed &) const = default;

    static NoteEmbed image(const QString &source) { return {Kind::image, source}; }
    static NoteEmbed divider() { return {Kind::divider, {}}; }
};

using NoteLeaf = std::variant<NoteRun, NoteEmbed>;

// One line: its content and its block format. The line's end (a newline)
// is implicit and counts as one position.
struct APP_EXPORT NoteLine {
    QList<NoteLeaf> leaves;
    NoteBlockFormat block;

    // Characters of the line (an embed counts one), without its newline.
    int length() const;
    bool isEmpty() const { return leaves.isEmpty(); }
    bool operator==(const NoteLine &) const = default;
};

class APP_EXPORT NoteDelta
{
public:
    // The empty document: one empty paragraph line.
    NoteDelta();
    // Takes the lines as given and normalises them: empty runs are dropped,
    // neighbouring runs with the same attributes are merged, and a document
    // always keeps at least one line.
    explicit NoteDelta(QList<NoteLine> lines);

    const QList<NoteLine> &lines() const { return _lines; }

    // The document's text as the editor counts positions: every line followed
    // by "\n", every embed as U+FFFC.
    QString plainText() const;
    int length() const;
    bool isEmpty() const;

    // Sets (or with none, removes) the `cita` attribute over a range of
    // positions. Line ends and embeds in the range are left alone.
    void formatCita(int inicio, int largo, const std::optional<QString> &valor);

    // Several such changes applied in the given order, in one pass.
    struct CitaCambio {
        int inicio = 0;
        int largo = 0;
        std::optional<QString> valor;
    };
    void formatCitas(const QList<CitaCambio> &cambios);

    // Replaces `removed` positions at `position` by `inserted`, as typing does:
    // the new text takes the inline attributes of the character before it (of
    // the one after it at the start of a line). A "\n" in `inserted` splits the
    // line, the new line keeping the block format; removing a line end joins
    // two lines.
    void replace(int position, int removed, const QString &inserted);

    bool operator==(const NoteDelta &other) const { return _lines == other._lines; }
    bool operator!=(const NoteDelta &other) const { return !(*this == other); }

    // A readable form for test failures and debug lines of the editor.
    QString debugText() const;

private:
    void normalise();

    QList<NoteLine> _lines;
};

} // namespace ui
