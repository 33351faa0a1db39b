/*
 * Shows a single photo as a widget that leaves loading, failure, sizing and drawing to a child
 * state object, whose change signal makes the widget lay out and repaint again. Painting and tap
 * handling both work from the rectangle that state gives for the present width. A tap serves the
 * retry button first, and otherwise may open the picture in the window's overlay host.
 */
#include "ui/widgets/notes/note_image.h"

#include "core/overlay_host.h"
#include "ui/widgets/notes/image_zoom_view.h"

#include <QMouseEvent>
#include <QPainter>

NoteImage::NoteImage(QString imagenId, std::optional<QString> url, NoteImageState::Refresh onRefrescar, bool enEditor,
                     QWidget *parent)
    : QWidget(parent)
{
    _state = new NoteImageState(imagenId, std::move(url), std::move(onRefrescar), enEditor, this);
    setObjectName((enEditor ? QStringLiteral("nota-edit-") : QStringLiteral("nota-foto-")) + imagenId);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(_state, &NoteImageState::changed, this, [this] {
        updateGeometry();
        update();
    });
}

// Rounds up so no fraction of a pixel row is cut off: a 1000 x 667 picture at width 320 needs
// 213.44 and gets 214.
int NoteImage::heightForWidth(int width) const
{
    return int(std::ceil(_state->sizeFor(width).height()));
}

QSize NoteImage::sizeHint() const
{
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

QRectF NoteImage::pictureRect() const
{
    return QRectF(QPointF(0, 0), _state->sizeFor(width()));
}

void NoteImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _state->paint(painter, pictureRect());
}

void NoteImage::mouseReleaseEvent(QMouseEvent *event)
{
    const QRectF rect = pictureRect();
    const QRectF retry = _state->retryRect(rect);
    // Tested before the editor check below, so retrying also works in the editor, where zooming
    // does not.
    if (!retry.isEmpty() && retry.contains(event->position())) {
        _state->retry();
        return;
    }
    if (_state->enEditor() || !_state->showsImage())
        return;
    core::OverlayHost *host = window()->findChild<core::OverlayHost *>();
    if (!host)
        return;
    core::OverlayOptions options;
    options.frameName = QStringLiteral("nota-foto-zoom");
    options.dismissible = true;
    host->open(new ImageZoomView(_state->image()), options);
}
