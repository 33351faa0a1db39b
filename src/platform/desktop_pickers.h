#pragma once

#include "app_export.h"
#include "platform/file_picker.h"
#include "platform/image_picker.h"

#include <QByteArray>
#include <QImage>

class QFileDialog;
class QWidget;

// The desktop's file dialog, opened without a nested event loop. Timers,
// replies and hub messages go on while it is open, so the caller may be gone
// when the answer comes: callers check after awaiting.
class APP_EXPORT DesktopFilePicker final : public FilePicker
{
public:
    core::Task<QList<PickedFile>> pickFiles(QString title, QStringList extensions, bool multiple) override;
    core::Task<std::optional<QString>> pickPath(QString title, QStringList extensions) override;
    core::Task<std::optional<QString>> pickSavePath(QString title, QString suggestedName,
                                                    QStringList extensions) override;

    // The type line of a dialog: the kind of file the extensions are, as the
    // person reads it, and their patterns ("Calendario (*.ics)", "Imágenes y
    // documentos PDF (*.jpg *.png *.pdf)").
    static QString filterFor(const QStringList &extensions);
    // Whether a typed file name can be a file of its own on every system the
    // program runs on: no wildcards ("*" would save a file literally named
    // "*.ics"), no characters Windows refuses, no folder separators.
    static bool isUsableFileName(const QString &name);
    // Where a dialog opens: the person's documents folder, else their home.
    static QString startFolder();
    // A file dialog that deletes itself when closed and, when it is Qt's own,
    // writes its dates in Spanish. It fits the window it opens over and its
    // screen: on a narrow window it drops the side panel and the size and date
    // columns, so the name and the type of each file read whole.
    static QFileDialog *newDialog(QWidget *parent, const QString &title, const QString &path, const QString &filter);
};

// Photos from disk; the desktop has no camera capture, so the camera fails at once.
class APP_EXPORT DesktopImagePicker final : public ImagePicker
{
public:
    core::Task<std::optional<PickedFile>> pickImage(ImageSource source, int maxWidth, int jpegQuality) override;

    // The photo as the picker hands it over: upright (EXIF orientation),
    // scaled down to `maxWidth` when wider, encoded as JPEG. Null bytes when
    // the data is not an image.
    static QByteArray prepareJpeg(const QByteArray &data, int maxWidth, int jpegQuality);
};

// The files chosen in an open dialog; empty when cancelled.
core::Task<QStringList> chooseFiles(QString title, QString filter, bool multiple);
