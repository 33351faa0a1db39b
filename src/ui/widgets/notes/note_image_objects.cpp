/*
 * Lets a text document lay out and paint photos and divider lines where its image characters
 * stand. The layout first asks for a size and later for the drawing, and both calls look the photo
 * up by its source, so they share one state per key. The first lookup creates that state, which
 * begins loading the photo. When a state changes, the document is marked for a new layout and the
 * owner is signalled.
 */
#include "ui/widgets/notes/note_image_objects.h"

#include "text/note_markdown.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/notes/note_text_controller.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextImageFormat>

NoteImageObjects::NoteImageObjects(Mode mode, QObject *parent) : QObject(parent), _mode(mode) {}

void NoteImageObjects::install(QTextDocument *document)
{
    _document = document;
    // The handler is registered on the document's current layout object, so a document given a
    // different layout has to be installed again.
    document->documentLayout()->registerHandler(QTextFormat::ImageObject, this);
}

void NoteImageObjects::setImagenUrls(QHash<QString, QString> urls)
{
    if (urls == _urls)
        return;
    _urls = std::move(urls);
    // Read-only photos follow their id; editor photos are keyed by address too,
    // so a new address builds a new state.
    for (auto it = _states.begin(); it != _states.end(); ++it) {
        if (*it && _mode == Mode::lectura) {
            const auto url = _urls.constFind((*it)->imagenId());
            (*it)->setUrl(url == _urls.constEnd() ? std::nullopt : std::optional<QString>(*url));
        }
    }
    emit imageChanged();
}

void NoteImageObjects::setOnRefrescar(NoteImageState::Refresh onRefrescar)
{
    _onRefrescar = std::move(onRefrescar);
    for (const auto &state : std::as_const(_states))
        if (state)
            state->setOnRefrescar(_onRefrescar);
}

// In the editor the address is part of the key: photo 7 at address A is kept under
// "nota-edit-7-A", so after a change to B the next lookup misses and builds a new state. A photo
// with no known address gets an empty last part.
QString NoteImageObjects::keyFor(const QString &imagenId) const
{
    if (_mode == Mode::lectura)
        return QStringLiteral("nota-foto-") + imagenId;
    return QStringLiteral("nota-edit-") + imagenId + u'-' + _urls.value(imagenId);
}

NoteImageState *NoteImageObjects::stateFor(const QString &source)
{
    const std::optional<QString> id = ui::imagenIdDe(source);
    if (!id)
        return nullptr;
    const QString key = keyFor(*id);
    if (NoteImageState *state = _states.value(key))
        return state;
    const auto url = _urls.constFind(*id);
    auto *state = new NoteImageState(*id, url == _urls.constEnd() ? std::nullopt : std::optional<QString>(*url),
                                     _onRefrescar, _mode == Mode::editor, this);
    state->setObjectName(key);
    connect(state, &NoteImageState::changed, this, [this] {
        // A photo's height can change when it loads or fails, so the whole document is marked
        // dirty to make the layout ask for sizes again.
        if (_document)
            _document->markContentsDirty(0, _document->characterCount());
        emit imageChanged();
    });
    _states.insert(key, state);
    return state;
}

QList<NoteImageState *> NoteImageObjects::states() const
{
    QList<NoteImageState *> list;
    for (const auto &state : _states)
        if (state)
            list.append(state);
    return list;
}

QSizeF NoteImageObjects::intrinsicSize(QTextDocument *document, int, const QTextFormat &format)
{
    const QString source = format.toImageFormat().name();
    // The text width is negative while none is set; the page width, and failing that 400, then
    // stands in. A text width of 300 leaves 296 for the photo.
    double width = document->textWidth();
    if (width <= 0)
        width = document->pageSize().width() > 0 ? document->pageSize().width() : 400;
    // Room for the caret beside the photo.
    width = std::max(1.0, width - 4);
    if (source == NoteTextController::dividerSource())
        return {width, 17};
    if (NoteImageState *state = stateFor(source))
        return state->sizeFor(width);
    return {0, 0};
}

void NoteImageObjects::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format)
{
    const QString source = format.toImageFormat().name();
    if (source == NoteTextController::dividerSource()) {
        // Saving and restoring keeps the border pen from carrying over to whatever the layout
        // draws next with this painter.
        painter->save();
        painter->setPen(QPen(AppPalette::current().border, 1));
        painter->drawLine(QPointF(rect.left(), rect.center().y()), QPointF(rect.right(), rect.center().y()));
        painter->restore();
        return;
    }
    if (NoteImageState *state = stateFor(source))
        state->paint(*painter, rect);
}
