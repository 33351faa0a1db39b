#pragma once

#include "app_export.h"
#include "ui/widgets/notes/note_image_state.h"

#include <QWidget>

// One note photo on its own (outside a note's text): the picture scaled to
// the width, a progress circle while it loads, "No se pudo cargar la imagen"
// with "Reintentar" when it failed, and, outside the editor, a tap that opens
// the pan-and-zoom view. The editor and the read-only note draw the same
// state in place through NoteImageObjects.
class APP_EXPORT NoteImage : public QWidget
{
    Q_OBJECT

public:
    NoteImage(QString imagenId, std::optional<QString> url, NoteImageState::Refresh onRefrescar, bool enEditor,
              QWidget *parent = nullptr);

    NoteImageState *state() const { return _state; }
    // The owner built it again with this address.
    void setUrl(std::optional<QString> url) { _state->setUrl(std::move(url)); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF pictureRect() const;

    NoteImageState *_state;
};
