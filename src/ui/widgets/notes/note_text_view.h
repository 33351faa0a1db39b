#pragma once

#include "app_export.h"
#include "ui/widgets/common/painted_text.h"
#include "ui/widgets/notes/note_inline_spans.h"

#include <QHash>
#include <QWidget>

#include <functional>

class NoteImageObjects;
class QTextDocument;

// A read-only rich text that grows to its content: the base of NoteRichText
// and NoteMarkdown. Anchors "cita:<n>" hand their orders to `onCita`; photos
// are drawn by its image objects and open a pan-and-zoom view when tapped.
// A screen reader reads the text it draws.
class APP_EXPORT NoteTextView : public QWidget, public PaintedText
{
    Q_OBJECT

public:
    using OnCita = std::function<void(const QList<qint64> &ordenes)>;

    explicit NoteTextView(QWidget *parent = nullptr);
    ~NoteTextView() override;

    QTextDocument *document() const { return _document; }
    NoteImageObjects *images() const { return _images; }
    const NoteCitaTargets &citaTargets() const { return _targets; }
    // The plain text shown (for tests and accessibility).
    QString shownText() const;
    QString paintedText() const override { return shownText(); }

    void setOnCita(OnCita onCita) { _onCita = std::move(onCita); }
    // Taps a citation by its index, as a click on it does.
    bool tapCita(int index);
    // The anchor under a point; empty when none.
    QString anchorAt(const QPoint &point) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Subclasses fill the document again (called by rebuild()).
    virtual void build(QTextDocument &document, NoteCitaTargets &targets) = 0;
    void rebuild();

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void openZoom(const QImage &image);
    // Lays the text out at `width`, making the document's layout on first use.
    void ensureLayout(int width) const;
    // A height for `width` from the text's length, without laying it out.
    int estimatedHeight(int width) const;
    // Whether a height for `width` may be an estimate: in a parent's layout,
    // at a width this view has not been given (yet).
    bool estimates(int width) const;
    // Once placed at a width, checks that the height it was given is the
    // laid-out one, and asks its layout again when not.
    void scheduleHeightCheck();
    // Runs the checks scheduled since the last run, and lets the layouts that
    // heard of a change place everything again before the next frame.
    static void runHeightChecks();

    QTextDocument *_document;
    NoteImageObjects *_images;
    NoteCitaTargets _targets;
    OnCita _onCita;
    bool _built = false;
    mutable bool _laidOut = false;
    // Height by width, for the widths laid out since the text last changed.
    mutable QHash<int, int> _heights;
    // An estimate was given since the text was last laid out at its width.
    mutable bool _estimated = false;
    bool _heightCheckPending = false;
};
