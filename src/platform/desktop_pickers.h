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

    // "Title (*.a *.b)".
    static QString filterFor(const QString &title, const QStringList &extensions);
    // Where a dialog opens: the person's documents folder, else their home.
    static QString startFolder();
    // A file dialog that deletes itself when closed and, when it is Qt's own,
    // writes its dates in Spanish.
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
