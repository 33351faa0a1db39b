#pragma once

#include "app_export.h"
#include "ui/widgets/notes/note_image_state.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NoteImageObjects;
class NoteTextController;
class QTextEdit;

// The editor of one note section (or of the general note) over its
// controller: the body text style, photos drawn in place, live transcript
// references drawn as links, and a tap on a reference that opens it instead
// of moving the caret. Pasted text always arrives as plain text.
class APP_EXPORT NoteEditor : public QWidget
{
    Q_OBJECT

public:
    struct Params {
        NoteTextController *controller = nullptr; // owned by the caller
        QString placeholder;
        // What a screen reader calls the field; the placeholder when empty.
        QString label;
        std::function<void()> onFocus;
        std::function<void(const QList<qint64> &ordenes)> onCita;
        QHash<QString, QString> imagenUrls;
        NoteImageState::Refresh onRefrescarImagen;
    };

    explicit NoteEditor(Params params, QWidget *parent = nullptr);
    ~NoteEditor() override;

    void setParams(Params params);
    const Params &params() const { return _params; }

    // The editing surface ("note-editor").
    QTextEdit *textEdit() const;
    NoteImageObjects *images() const { return _images; }

    // The orders of the reference that covers the character at `position`.
    std::optional<QList<qint64>> citaAt(int position) const;
    // The character under a point of the editing surface's viewport; -1 when none.
    int characterAt(const QPoint &viewportPoint) const;

    // The editor never shrinks below this height.
    void setMinimumEditorHeight(int height);

    // Locked, the editor ignores typing, pasting and cutting whatever its
    // controller allows (a dictation being recorded or processed).
    void setLocked(bool locked);
    bool isLocked() const { return _locked; }

protected:
    // A click in the room below the text puts the cursor at its end.
    void mousePressEvent(QMouseEvent *event) override;

private:
    class Surface;
    void bindController();
    void syncFromController();
    void syncToController();
    void fitToContent();
    void applyReadOnly();

    Params _params;
    Surface *_surface;
    NoteImageObjects *_images;
    QPointer<NoteTextController> _bound;
    QList<QMetaObject::Connection> _connections;
    bool _syncing = false;
    // The controller's caret waits for the editor's first real width: placing
    // it (and bringing it into view) lays the note out up to it.
    bool _cursorPending = false;
    int _minimumHeight = 120;
    bool _locked = false;
};
