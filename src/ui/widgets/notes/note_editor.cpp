/*
 * Edits one note section in a text field that grows with its text, over a document held by a
 * controller. The view takes its settings through setParams, which rebinds the document and its
 * signals when the controller changes. After that, caret and selection are copied both ways by
 * syncFromController and syncToController, with _syncing stopping one copy from setting off the
 * other. Until the field has a real width, the controller's caret is held back and height
 * measuring is skipped; the first resize catches up on both. Clicks are mapped to a character
 * first, so that a photo's retry area or a reference can take them before the caret moves.
 */
#include "ui/widgets/notes/note_editor.h"

#include "text/reference_grammar.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_text_styles.h"
#include "ui/widgets/notes/note_image_objects.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

// The text field itself. It reads the owner's private state directly, so it relies on the owner
// outliving it, which holds because it is the owner's child.
class NoteEditor::Surface final : public QTextEdit
{
public:
    explicit Surface(NoteEditor *owner) : QTextEdit(owner), _owner(owner)
    {
        setObjectName(QStringLiteral("note-editor"));
        setProperty("bare", true);
        setAcceptRichText(false);
        setFrameShape(QFrame::NoFrame);
        setTabChangesFocus(true);
        viewport()->setCursor(Qt::IBeamCursor);
        // The editor grows with its text; the page around it scrolls.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override { return source->hasText(); }

    void resizeEvent(QResizeEvent *event) override
    {
        QTextEdit::resizeEvent(event);
        // The base class has handled the new size by now, so a caret that was waiting for a real
        // width can be placed.
        if (_owner->_cursorPending)
            _owner->syncFromController();
    }

    // Only plain text comes in: no foreign formats, no remote pictures.
    void insertFromMimeData(const QMimeData *source) override
    {
        if (!source->hasText())
            return;
        QString text = source->text();
        // The pair goes first so that it counts as one break: "a\r\nb" becomes "a\nb" and gives
        // two lines, not three. Separators are turned into the same break, or they would stay
        // inside a block as soft breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QChar::LineSeparator, u'\n');
        text.replace(QChar::ParagraphSeparator, u'\n');
        QTextCursor cursor = textCursor();
        // One edit block makes the whole paste a single undo step, however many lines it has.
        cursor.beginEditBlock();
        const QStringList parts = text.split(u'\n');
        // A block is opened before each part but the first, so "a\n\nb" gives three parts, two new
        // blocks and an empty line between them. The first insertion also replaces the selected
        // text.
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(parts[i]);
        }
        cursor.endEditBlock();
        setTextCursor(cursor);
    }

    // Read-only fields fall through to the base class, because inserting through a cursor would
    // change the document in spite of the read-only flag.
    void keyPressEvent(QKeyEvent *event) override
    {
        // A soft line break would be a line of its own once saved: make it one now.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & Qt::ShiftModifier) && !isReadOnly()) {
            textCursor().insertBlock();
            return;
        }
        QTextEdit::keyPressEvent(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QTextEdit::focusInEvent(event);
        if (_owner->_params.onFocus)
            _owner->_params.onFocus();
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // A handled tap skips the base class, which would otherwise move the caret and start a
        // selection.
        if (event->button() == Qt::LeftButton && handleTap(event->position().toPoint()))
            return;
        QTextEdit::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        QTextEdit::mouseMoveEvent(event);
        // The pointer shape is left alone during a drag, so selecting text across a reference does
        // not make it flicker.
        if (event->buttons() != Qt::NoButton)
            return;
        const int index = _owner->characterAt(event->position().toPoint());
        const bool onCita = _owner->_params.onCita && index >= 0 && _owner->citaAt(index).has_value();
        viewport()->setCursor(onCita ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }

private:
    // Returns true when the click was used up. Photos are tested before references, and a click on
    // a photo outside its retry area returns false, so it moves the caret as usual.
    bool handleTap(const QPoint &point)
    {
        const int index = _owner->characterAt(point);
        if (index < 0)
            return false;
        // "Reintentar" on a photo that did not load.
        QTextCursor probe(document());
        // charFormat() describes the character before the cursor's position, so the cursor has to
        // end at index + 1 to read the one at index. characterAt never returns a block's closing
        // separator, so that position exists.
        probe.setPosition(index);
        probe.setPosition(index + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat format = probe.charFormat();
        if (format.isImageFormat()) {
            if (NoteImageState *state = _owner->_images->stateFor(format.toImageFormat().name())) {
                const QRectF rect = objectRect(index, state);
                const QRectF retry = state->retryRect(rect);
                if (!retry.isEmpty() && retry.contains(point)) {
                    state->retry();
                    return true;
                }
            }
            return false;
        }
        if (!_owner->_params.onCita)
            return false;
        if (const auto ordenes = _owner->citaAt(index)) {
            _owner->_params.onCita(*ordenes);
            return true;
        }
        return false;
    }

    // Rebuilds the rectangle a photo is drawn in from the caret in front of it, in viewport
    // coordinates like the click.
    QRectF objectRect(int index, NoteImageState *state) const
    {
        QTextCursor at(document());
        at.setPosition(index);
        const QRect caret = cursorRect(at);
        // The width is kept at 1 or more: a document not laid out yet reports -1, which would give
        // -5 here.
        const QSizeF size = state->sizeFor(std::max(1.0, document()->textWidth() - 4));
        // The photo stands on the bottom of its line. QRect::bottom() is the last pixel inside,
        // hence the + 1: a caret from 100 to 299 and a photo 200 high give a top of 299 - 200 + 1
        // = 100.
        return QRectF(QPointF(caret.left(), caret.bottom() - size.height() + 1), size);
    }

    NoteEditor *_owner;
};

NoteEditor::NoteEditor(Params params, QWidget *parent)
    : QWidget(parent), _surface(new Surface(this)), _images(new NoteImageObjects(NoteImageObjects::Mode::editor, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_surface);
    // Room left over stays below the text, which starts at the top.
    layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    const AppPalette &palette = AppPalette::current();
    QPalette colours = _surface->palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, palette.text);
    colours.setColor(QPalette::PlaceholderText, palette.textMuted);
    colours.setColor(QPalette::Highlight, palette.primarySoft);
    colours.setColor(QPalette::HighlightedText, palette.text);
    _surface->setPalette(colours);
    _surface->setFont(AppTextStyles::bodyLg().font());
    connect(_images, &NoteImageObjects::imageChanged, _surface->viewport(), qOverload<>(&QWidget::update));
    // Comes last because it uses both the surface and the images. Without a controller nothing is
    // bound, and the surface keeps the document it was created with.
    setParams(std::move(params));
}

NoteEditor::~NoteEditor()
{
    // The child widgets are deleted by the QWidget destructor, after this class's own members are
    // gone. Cutting the connections here keeps a late signal from running a slot on a
    // half-destroyed editor.
    for (const auto &connection : std::as_const(_connections))
        disconnect(connection);
}

void NoteEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || _surface->isReadOnly()) {
        QWidget::mousePressEvent(event);
        return;
    }
    _surface->setFocus(Qt::MouseFocusReason);
    // Moving the caret emits cursorPositionChanged, which passes the new position on to the
    // controller.
    _surface->moveCursor(QTextCursor::End);
    event->accept();
}

QTextEdit *NoteEditor::textEdit() const
{
    return _surface;
}

void NoteEditor::setMinimumEditorHeight(int height)
{
    _minimumHeight = height;
    // If measuring is skipped for now, the stored height is applied by the next measurement.
    fitToContent();
}

void NoteEditor::fitToContent()
{
    // Measuring lays the whole note out. Before the editor is given its width
    // that would be at a width never shown; the editor's own resize lays the
    // note out at its width and reports the new size, which brings us back.
    if (!_surface->testAttribute(Qt::WA_Resized) && !_surface->isVisible())
        return;
    // A layout made for another width has the wrong height, for example a document laid out at 400
    // in a viewport of 380. A width of 0 or less means none was set, and passes.
    if (_surface->document()->textWidth() > 0 && int(_surface->document()->textWidth()) != _surface->viewport()->width())
        return;
    const QMargins margins = _surface->contentsMargins();
    // Rounded up so the last line is not cut off, as there is no scroll bar to reach it. With no
    // margins, a document 130.2 high gives 131 + 4 = 135; one 40 high gives 44 and is raised to a
    // minimum of 120.
    const int content = int(std::ceil(_surface->document()->size().height())) + margins.top() + margins.bottom() + 4;
    _surface->setFixedHeight(std::max(_minimumHeight, content));
}

void NoteEditor::setParams(Params params)
{
    // Compared with what is really bound. The same controller keeps its document, connections and
    // caret, so new texts or callbacks can be set while someone is typing.
    const bool newController = params.controller != _bound;
    _params = std::move(params);
    _surface->setPlaceholderText(_params.placeholder);
    _surface->setAccessibleName(_params.label.isEmpty() ? _params.placeholder : _params.label);
    _images->setOnRefrescar(_params.onRefrescarImagen);
    // The image addresses and the refresh callback are set before binding, so they are in place
    // when the photo handler is installed on the document.
    _images->setImagenUrls(_params.imagenUrls);
    if (newController)
        bindController();
}

// Moves the surface to the current controller's document. Every connection made here depends on
// that controller, its document or the binding, so the old ones are dropped first and the list is
// rebuilt.
void NoteEditor::bindController()
{
    for (const auto &connection : std::as_const(_connections))
        disconnect(connection);
    _connections.clear();
    _bound = _params.controller;
    if (!_bound) {
        _surface->setDocument(new QTextDocument(_surface));
        return;
    }
    QTextDocument *document = _bound->document();
    // A new default font lays the whole note out again: only when it differs.
    const QFont font = AppTextStyles::bodyLg().font();
    if (document->defaultFont() != font)
        document->setDefaultFont(font);
    // The photo handler first, so the editor's first layout already sizes the photos.
    _images->install(document);
    _surface->setDocument(document);
    _connections.append(connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                                &NoteEditor::fitToContent));
    fitToContent();
    applyReadOnly();
    // The caret signals are connected only after setDocument, so a caret reset caused by the swap
    // cannot overwrite the position the controller remembers.
    _connections.append(connect(_bound, &NoteTextController::readOnlyChanged, this, &NoteEditor::applyReadOnly));
    _connections.append(connect(_bound, &NoteTextController::cursorReset, this, &NoteEditor::syncFromController));
    _connections.append(connect(_surface, &QTextEdit::cursorPositionChanged, this, &NoteEditor::syncToController));
    _connections.append(connect(_surface, &QTextEdit::selectionChanged, this, &NoteEditor::syncToController));
    // The text field keeps only a bare pointer to the document, which goes
    // with its controller (a cancelled section's text is replaced by a new
    // one): let go of it while it still stands, or the next paint of an
    // editor still on screen reads freed memory.
    _connections.append(connect(_bound, &QObject::destroyed, this, [this] {
        // bindController reads this field, so clearing it first makes it take the branch that
        // gives the surface an empty document.
        _params.controller = nullptr;
        bindController();
    }));
    syncFromController();
}

void NoteEditor::setLocked(bool locked)
{
    if (locked == _locked)
        return;
    _locked = locked;
    applyReadOnly();
}

void NoteEditor::applyReadOnly()
{
    // Either side alone is enough to block editing, so unlocking the editor does not make a
    // read-only controller writable.
    const bool readOnly = _locked || (_bound && _bound->isReadOnly());
    if (_surface->isReadOnly() != readOnly)
        _surface->setReadOnly(readOnly);
}

void NoteEditor::syncFromController()
{
    if (_syncing || !_bound)
        return;
    // Worked out again on each call, so the call from the first resize clears the flag and goes on
    // to place the caret.
    _cursorPending = !_surface->testAttribute(Qt::WA_Resized) && !_surface->isVisible();
    if (_cursorPending)
        return;
    // setTextCursor emits the signals that lead to syncToController; the flag makes that call
    // return at once.
    _syncing = true;
    _surface->setTextCursor(_bound->cursor());
    _syncing = false;
}

void NoteEditor::syncToController()
{
    // While the caret is pending, the surface still has its own starting position, which must not
    // replace the controller's.
    if (_syncing || !_bound || _cursorPending)
        return;
    _syncing = true;
    _bound->adoptCursor(_surface->textCursor());
    _syncing = false;
}

std::optional<QList<qint64>> NoteEditor::citaAt(int position) const
{
    if (!_bound)
        return std::nullopt;
    for (const ui::CitaEnTexto &cita : ui::citasEn(_bound->plainText())) {
        // The end is exclusive: a reference from 10 to 14 covers characters 10 to 13. This needs
        // plainText() to count one character for each document position.
        if (cita.inicio <= position && position < cita.fin)
            return cita.ordenes;
        // Stopping early relies on the references coming in text order.
        if (cita.inicio > position)
            break;
    }
    return std::nullopt;
}

int NoteEditor::characterAt(const QPoint &viewportPoint) const
{
    QTextDocument *document = _surface->document();
    const QPointF documentPoint(viewportPoint.x() + _surface->horizontalScrollBar()->value(),
                                viewportPoint.y() + _surface->verticalScrollBar()->value());
    // An exact hit gives -1 for a point with no text under it, such as the space after a short
    // line.
    const int position = document->documentLayout()->hitTest(documentPoint, Qt::ExactHit);
    if (position < 0)
        return -1;
    QTextCursor at(document);
    at.setPosition(position);
    const QRect caret = _surface->cursorRect(at);
    // The hit rounds to the nearest gap between characters: the character
    // under the point is the one before that gap when the point lies left of it.
    const int index = viewportPoint.x() < caret.left() ? position - 1 : position;
    const QTextBlock block = document->findBlock(position);
    // length() counts the block's closing separator, which is no character to click on. A block at
    // 20 holding "hola" has length 5, so 20 to 23 are accepted and 24 is not.
    if (index < block.position() || index >= block.position() + block.length() - 1)
        return -1;
    return index;
}
