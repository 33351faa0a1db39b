#include "ui/widgets/notes/note_text_view.h"

#include "core/overlay_host.h"
#include "ui/theme/app_palette.h"
#include "ui/widgets/notes/image_zoom_view.h"
#include "ui/widgets/notes/note_image_objects.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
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
    // Without the joiners that keep a citation's range on one line: they are
    // not read.
    QString text = _document->toPlainText();
    text.remove(QChar(0x2060));
    return text;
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
    // A page being arranged asks at widths it tries on the way (its default
    // size, before its scroll bar shows): those get an estimate, and the text
    // is laid out once, at the width it is placed at (checkHeight).
    if (estimates(width)) {
        _estimated = true;
        return estimatedHeight(width);
    }
    ensureLayout(width);
    const int height = int(std::ceil(_document->size().height()));
    if (_heights.size() >= 8)
        _heights.clear();
    _heights.insert(width, height);
    return height;
}

bool NoteTextView::estimates(int width) const
{
    // A short text is laid out at once at any width it is asked about.
    constexpr int kLongText = 4000;
    return parentWidget() && width != this->width() && _document->characterCount() > kLongText;
}

int NoteTextView::estimatedHeight(int width) const
{
    const QFontMetricsF metrics(_document->defaultFont());
    const double charWidth = std::max(1.0, metrics.averageCharWidth());
    const double lineHeight = metrics.lineSpacing();
    const int perLine = std::max(1, int(width / charWidth));
    double height = 0;
    for (QTextBlock block = _document->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const int lines = std::max(1, (block.length() - 1 + perLine - 1) / perLine);
        height += lines * lineHeight + format.topMargin() + format.bottomMargin();
    }
    return int(std::ceil(height));
}

namespace {

// The texts whose height is to be checked, in one batch per event-loop turn.
QList<QPointer<NoteTextView>> &pendingHeightChecks()
{
    static QList<QPointer<NoteTextView>> pending;
    return pending;
}

} // namespace

void NoteTextView::scheduleHeightCheck()
{
    if (!_estimated || _heightCheckPending || !parentWidget())
        return;
    _heightCheckPending = true;
    QList<QPointer<NoteTextView>> &pending = pendingHeightChecks();
    pending.append(this);
    // After the pass that placed it (and any the scroll bar causes), before
    // the frame is painted.
    if (pending.size() == 1)
        QMetaObject::invokeMethod(qApp, &NoteTextView::runHeightChecks, Qt::QueuedConnection);
}

void NoteTextView::runHeightChecks()
{
    const QList<QPointer<NoteTextView>> pending = std::exchange(pendingHeightChecks(), {});
    bool changed = false;
    for (const QPointer<NoteTextView> &view : pending) {
        if (!view)
            continue;
        view->_heightCheckPending = false;
        if (!view->_built || view->width() <= 0 || !view->isVisible())
            continue;
        if (view->heightForWidth(view->width()) != view->height()) {
            view->updateGeometry();
            changed = true;
        } else {
            view->_estimated = false;
        }
    }
    // The layouts around pass the new heights up one posted request at a
    // time (section, column, page, scroll area): all of them now, so the
    // frame already painted with the estimates is never shown.
    if (changed)
        for (int pass = 0; pass < 12; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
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
    // Laid out when painted, measured or checked at this width: a page being
    // arranged passes through widths nobody sees.
    if (event->size().width() != event->oldSize().width())
        scheduleHeightCheck();
}

void NoteTextView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Placed while hidden (or while the page around it was): its height may
    // still be the estimate.
    scheduleHeightCheck();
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
