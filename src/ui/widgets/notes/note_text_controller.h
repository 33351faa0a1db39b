#pragma once

#include "app_export.h"
#include "text/cita_marking.h"
#include "text/note_delta.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextCursor>
#include <QTextFormat>

#include <algorithm>

class QTextBlock;
class QTextBlockFormat;
class QTextCharFormat;
class QTextDocument;

// One edit of the document, as the editor reports it: `removed` positions at
// `position` were replaced by `added` ones, whose text is `inserted`.
struct NoteChange {
    int position = 0;
    int removed = 0;
    int added = 0;
    QString inserted;
};

// The selection as two document positions; a caret when both are equal. -1
// when there is none.
struct NoteSelection {
    int base = -1;
    int extent = -1;
    int start() const { return std::min(base, extent); }
    int end() const { return std::max(base, extent); }
    bool isCollapsed() const { return base == extent; }
    bool isValid() const { return base >= 0 && extent >= 0; }
    bool operator==(const NoteSelection &) const = default;
};

// The rich-text document of one note (a section, or the general note) and
// everything done to it: loading and reading it as a NoteDelta, the caret and
// selection, the read-only switch, replacing text, the formats the toolbar
// applies, note photos, and the live "cita" marks of transcript references.
//
// The document is a QTextDocument so the editor widget can show it directly,
// but every text and offset handed out comes from the delta's rules: lines
// end in "\n", a photo counts one position (U+FFFC). Photos are image
// formats named by their source ("nota-imagen:<id>").
class APP_EXPORT NoteTextController : public QObject, public ui::CitaEditable
{
    Q_OBJECT

public:
    // Properties the document keeps beside Qt's own formats.
    static constexpr int kBlockKindProperty = QTextFormat::UserProperty + 1;
    static constexpr int kHeaderLevelProperty = QTextFormat::UserProperty + 2;
    static constexpr int kCodeLanguageProperty = QTextFormat::UserProperty + 3;
    static constexpr int kCitaProperty = QTextFormat::UserProperty + 4;
    static constexpr int kInlineCodeProperty = QTextFormat::UserProperty + 5;
    // The image name a divider is kept under: it takes one position like a photo.
    static QString dividerSource();
    // How live references are drawn: in this colour, underlined in it (the
    // theme's link colour, readable on the note's surfaces in either theme).
    static QColor citaColor();

    explicit NoteTextController(QObject *parent = nullptr);
    explicit NoteTextController(const ui::NoteDelta &delta, QObject *parent = nullptr);
    ~NoteTextController() override;

    QTextDocument *document() const { return _document; }

    // The document as plain values, and loading one (one change; the undo
    // history starts again).
    ui::NoteDelta delta() const;
    void setDelta(const ui::NoteDelta &delta);

    // The document's text as the delta counts it: every line followed by "\n",
    // a photo or divider as U+FFFC.
    QString plainText() const override;
    int length() const;

    NoteSelection selection() const;
    // Clamped to the document; the caret follows the edits made before it.
    void setSelection(int base, int extent);
    void setCaret(int position) { setSelection(position, position); }
    // The cursor the editor types with (its position is the selection).
    const QTextCursor &cursor() const { return _cursor; }
    // The editor reports the user's caret and selection here.
    void adoptCursor(const QTextCursor &cursor);

    bool isReadOnly() const { return _readOnly; }
    void setReadOnly(bool readOnly);

    // Replaces `removed` positions at `position` with `text` (a "\n" splits
    // the line). The caret goes after the new text when asked.
    void replaceText(int position, int removed, const QString &text, bool caretAfter = true);
    // Types `text` at the selection, as a keystroke would: the selection is
    // replaced and the caret's typing format applies.
    void typeText(const QString &text);
    // A photo at `position` (the caret goes after it).
    void insertImage(int position, const QString &source);
    // The sources of the document's photos, in order.
    QStringList imageSources() const;

    // The toolbar's formats. They only ever add: text that already has the
    // format keeps it. With a bare caret, bold and italic apply to the text
    // typed next.
    void applyBold();
    void applyItalic();
    void applyList(ui::NoteBlockKind kind);

    // Inline attributes of the character at `position` (none past the end).
    ui::NoteInline inlineAt(int position) const;

    // ui::CitaEditable
    QList<ui::CitaRun> citaRuns() const override;
    void formatCita(int inicio, int largo, const ui::CitaAttribute &attribute) override;

    // Conversions between the delta's attributes and Qt's formats.
    static QTextCharFormat charFormatFor(const ui::NoteInline &attrs);
    static ui::NoteInline inlineOf(const QTextCharFormat &format);
    static QTextBlockFormat blockFormatFor(const ui::NoteBlockFormat &block);
    static ui::NoteBlockFormat blockOf(const QTextBlock &block);

signals:
    void changed(const NoteChange &change);
    void selectionChanged();
    // The caret, the selection or the typing format was set from here (not
    // by the editor): the editor takes this cursor.
    void cursorReset();
    void readOnlyChanged(bool readOnly);

private:
    void onContentsChange(int position, int removed, int added);
    void emitSelectionIfChanged();
    void placeList(QTextCursor &cursor, ui::NoteBlockKind kind, int indent);

    QTextDocument *_document;
    QTextCursor _cursor;
    NoteSelection _lastSelection;
    bool _readOnly = false;
};

Q_DECLARE_METATYPE(NoteChange)
