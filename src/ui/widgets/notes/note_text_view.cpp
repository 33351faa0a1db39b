#include "ui/widgets/notes/note_text_view.h"

#include "core/overlay_host.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/notes/image_zoom_view.h"
#include "ui/widgets/notes/note_image_objects.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>

NoteTextView::NoteTextView(QWidget *parent)
    : QWidget(parent), _document(new QTextDocument(this)),
      _images(new NoteImageObjects(NoteImageObjects::Mode::lectura, this))
{
    _document->setDocumentMargin(0);
    _document->setUndoRedoEnabled(false);
    connect(_images, &NoteImageObjects::imageChanged, this, [this] {
        _heights.clear();
        updateGeometry();
        update();
    });
    connect(_document, &QTextDocument::contentsChanged, this, [this] { _heights.clear(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
}

NoteTextView::~NoteTextView() = default;

void NoteTextView::rebuild()
{
    // The previous build's citation targets go with it.
    _targets.clear();
    _heights.clear();
    _document->clear();
    // One edit: the layout hears of the new text once, not once per piece
    // (and the cursor does not place itself after each piece).
    QTextCursor edit(_document);
    edit.beginEditBlock();
    build(*_document, _targets);
    edit.endEditBlock();
    _built = true;
    // A widget nobody has sized yet has only its default width: the first
    // layout waits for a real one (ensureLayout).
    if (width() > 0 && (testAttribute(Qt::WA_Resized) || isVisible()))
        ensureLayout(width());
    updateGeometry();
    update();
}

QString NoteTextView::shownText() const
{
    return _document->toPlainText();
}

void NoteTextView::ensureLayout(int width) const
{
    if (!_laidOut) {
        // The layout is made with no page (it lays nothing out), gets the
        // photo handler, and only then lays the whole text out once, at its
        // first width.
        _document->setPageSize(QSizeF(0, 0));
        _images->install(_document);
        _document->setTextWidth(std::max(1, width));
        _laidOut = true;
        return;
    }
    if (width > 0 && !qFuzzyCompare(_document->textWidth(), double(width)))
        _document->setTextWidth(width);
}

int NoteTextView::heightForWidth(int width) const
{
    if (width <= 0)
        return 0;
    // Layouts ask again and again at the few widths they weigh (side by side
    // or stacked, before and after a bar shows): a long note is laid out once
    // per width, not once per question.
    const auto known = _heights.constFind(width);
    if (known != _heights.cend())
        return *known;
    ensureLayout(width);
    const int height = int(std::ceil(_document->size().height()));
    if (_heights.size() >= 8)
        _heights.clear();
    _heights.insert(width, height);
    return height;
}

QSize NoteTextView::sizeHint() const
{
    // At the width the text is laid out at; before any, an estimate of one
    // line a block, since a layout at a width nobody shows costs a frame.
    if (_laidOut && _document->textWidth() > 0) {
        const int w = int(_document->textWidth());
        return {w, heightForWidth(w)};
    }
    const QFontMetricsF metrics(_document->defaultFont());
    return {360, int(std::ceil(_document->blockCount() * metrics.lineSpacing()))};
}

QSize NoteTextView::minimumSizeHint() const
{
    return {0, 0};
}

void NoteTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ensureLayout(width());
}

void NoteTextView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (_built && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        rebuild();
}

void NoteTextView::paintEvent(QPaintEvent *event)
{
    ensureLayout(width());
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = event->rect();
    context.palette = palette();
    context.palette.setColor(QPalette::Text, AppPalette::current().text);
    _document->documentLayout()->draw(&painter, context);
}

QString NoteTextView::anchorAt(const QPoint &point) const
{
    ensureLayout(width());
    return _document->documentLayout()->anchorAt(point);
}

bool NoteTextView::tapCita(int index)
{
    if (!_onCita || index < 0 || index >= _targets.size())
        return false;
    const QList<qint64> ordenes = _targets[index];
    _onCita(ordenes);
    return true;
}

void NoteTextView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const QString anchor = anchorAt(point);
    if (anchor.startsWith(QStringLiteral("cita:"))) {
        tapCita(anchor.mid(5).toInt());
        return;
    }
    // A photo: "Reintentar" when it failed, else the zoom view.
    ensureLayout(width());
    const int position = _document->documentLayout()->hitTest(point, Qt::ExactHit);
    for (int at : {position, position - 1}) {
        if (at < 0)
            continue;
        QTextCursor probe(_document);
        probe.setPosition(at);
        if (!probe.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor))
            continue;
        const QTextCharFormat format = probe.charFormat();
        if (!format.isImageFormat())
            continue;
        NoteImageState *state = _images->stateFor(format.toImageFormat().name());
        if (!state)
            continue;
        const QTextBlock block = _document->findBlock(at);
        const QRectF blockRect = _document->documentLayout()->blockBoundingRect(block);
        const QSizeF size = state->sizeFor(std::max(1.0, _document->textWidth() - 4));
        const QRectF rect(blockRect.topLeft(), size);
        if (!rect.contains(point))
            continue;
        const QRectF retry = state->retryRect(rect);
        if (!retry.isEmpty() && retry.contains(point))
            state->retry();
        else if (state->showsImage())
            openZoom(state->image());
        return;
    }
    QWidget::mousePressEvent(event);
}

void NoteTextView::mouseMoveEvent(QMouseEvent *event)
{
    const QString anchor = anchorAt(event->position().toPoint());
    setCursor(anchor.startsWith(QStringLiteral("cita:")) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void NoteTextView::openZoom(const QImage &image)
{
    core::OverlayHost *host = window()->findChild<core::OverlayHost *>();
    if (!host)
        return;
    core::OverlayOptions options;
    options.frameName = QStringLiteral("nota-foto-zoom");
    options.dismissible = true;
    auto *view = new ImageZoomView(image);
    host->open(view, options);
}
