#pragma once

#include "platform/clipboard.h"
#include "platform/file_picker.h"
#include "platform/image_picker.h"

#include <QList>
#include <QStringList>

#include <optional>

// Photos under the test's control: the next answer, or a failure (the
// desktop's camera fails at once).
class FakeImagePicker final : public ImagePicker
{
public:
    core::Task<std::optional<PickedFile>> pickImage(ImageSource source, int maxWidth, int jpegQuality) override
    {
        lastSource = source;
        lastMaxWidth = maxWidth;
        lastQuality = jpegQuality;
        ++calls;
        if (fails)
            throw ImagePickerError("No hay cámara.");
        co_return next;
    }
    std::optional<PickedFile> next;
    bool fails = false;
    ImageSource lastSource = ImageSource::gallery;
    int lastMaxWidth = 0;
    int lastQuality = 0;
    int calls = 0;
};

// Files chosen in memory; an empty list is a cancelled dialog.
class FakeFilePicker final : public FilePicker
{
public:
    core::Task<QList<PickedFile>> pickFiles(QString title, QStringList extensions, bool multiple) override
    {
        lastTitle = title;
        lastExtensions = extensions;
        lastMultiple = multiple;
        ++calls;
        if (fails)
            throw std::runtime_error("the dialog could not open");
        co_return next;
    }
    QList<PickedFile> next;
    bool fails = false;
    QString lastTitle;
    QStringList lastExtensions;
    bool lastMultiple = false;
    int calls = 0;
};

class FakeClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override { copied.append(text); }
    QStringList copied;
};
