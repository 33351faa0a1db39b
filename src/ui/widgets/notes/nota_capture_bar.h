#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class NotaGeneralEditing;
class TapSurface;

// The three ways to bring handwritten or spoken notes into a note: a photo of
// paper notes, dictation, and files already scanned. Each is one tile that
// shows whether it runs or waits for another to finish.
class APP_EXPORT NotaCaptureBar : public QWidget
{
    Q_OBJECT

public:
    NotaCaptureBar(NotaGeneralEditing &editing, QString dictationKey, bool compact, QWidget *parent = nullptr);

    // Reads the editing state again (the host calls it on every change).
    void refresh();

    TapSurface *paperTile() const;
    TapSurface *dictationTile() const;
    TapSurface *filesTile() const;

private:
    class CaptureTile;
    QPointer<NotaGeneralEditing> _editing;
    bool _compact;
    CaptureTile *_paper;
    CaptureTile *_dictation;
    CaptureTile *_files;
};
