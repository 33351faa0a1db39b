#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class NotaCaptureBar;
class NotaGeneralEditing;
class NoteEditor;
class NoteToolbar;
class TextLine;

// The editing block of a patient's general note: how to bring notes in
// without typing, the editor with its formatting strip and a hint of the
// usual headings while it is empty, the word count, and where the note is
// used. The general-note screen and the new-patient wizard show it.
class APP_EXPORT NotaGeneralEditor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinEditorHeight = 200;

    NotaGeneralEditor(NotaGeneralEditing &editing, QString nombrePaciente, QWidget *parent = nullptr);

    // Reads the editing state again (the host calls it on every change).
    void refresh();

    NoteEditor *editor() const { return _editor; }
    NotaCaptureBar *captureBar() const { return _capture; }
    // "O escribe aquí lo que sepas, por ejemplo:" and the suggested headings.
    static QString hint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class EditingBox;
    void placeHint();
    QPointer<NotaGeneralEditing> _editing;
    NotaCaptureBar *_capture;
    EditingBox *_box;
    QWidget *_toolbarStrip;
    NoteToolbar *_toolbar;
    NoteEditor *_editor;
    TextLine *_hint;
    TextLine *_words;
};
