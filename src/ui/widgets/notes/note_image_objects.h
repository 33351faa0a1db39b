#pragma once

#include "app_export.h"
#include "ui/widgets/notes/note_image_state.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTextObjectInterface>

#include <functional>

class QTextDocument;

// Draws the photos (and dividers) of a note document in place of their
// characters: each image format names its source, and a source with a note
// image id gets a NoteImageState kept under the owner's key. Sources without
// one take no room. Owners: the editor (keys "nota-edit-<id>-<url>") and the
// read-only note (keys "nota-foto-<id>").
class APP_EXPORT NoteImageObjects : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    enum class Mode { editor, lectura };

    NoteImageObjects(Mode mode, QObject *parent = nullptr);

    // Draw the photos of this document from now on.
    void install(QTextDocument *document);

    void setImagenUrls(QHash<QString, QString> urls);
    const QHash<QString, QString> &imagenUrls() const { return _urls; }
    void setOnRefrescar(NoteImageState::Refresh onRefrescar);

    // The state shown for a source (null when the source names no note image).
    NoteImageState *stateFor(const QString &source);
    QList<NoteImageState *> states() const;

    // QTextObjectInterface
    QSizeF intrinsicSize(QTextDocument *document, int position, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *document, int position,
                    const QTextFormat &format) override;

signals:
    // A photo changed its look (downloaded, failed, renewed): relayout.
    void imageChanged();

private:
    QString keyFor(const QString &imagenId) const;

    Mode _mode;
    QPointer<QTextDocument> _document;
    QHash<QString, QString> _urls;
    NoteImageState::Refresh _onRefrescar;
    QHash<QString, QPointer<NoteImageState>> _states;
};
