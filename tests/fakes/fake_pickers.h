#pragma once

#include "platform/clipboard.h"
#include "platform/file_picker.h"
#include "platform/image_picker.h"
#include "core/completion.h"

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
    // One path, or nothing (cancelled). With `holdPaths` set the answer waits
    // for `answerPath`, as the desktop's dialog waits for the therapist.
    core::Task<std::optional<QString>> pickPath(QString title, QStringList extensions) override
    {
        lastTitle = title;
        lastExtensions = extensions;
        ++pathCalls;
        if (fails)
            throw std::runtime_error("the dialog could not open");
        if (!holdPaths) {
            const std::optional<QString> answer = nextPath;
            co_return answer;
        }
        _pending = core::Completion<std::optional<QString>>();
        const core::Completion<std::optional<QString>> pending = _pending;
        const std::optional<QString> answer = co_await pending.result();
        co_return answer;
    }
    // The save dialog: answers `nextSavePath` and writes the request down.
    core::Task<std::optional<QString>> pickSavePath(QString title, QString suggestedName, QStringList extensions) override
    {
        lastTitle = title;
        lastExtensions = extensions;
        lastSuggestedName = suggestedName;
        ++saveCalls;
        const std::optional<QString> answer = nextSavePath;
        co_return answer;
    }
    // Answers the held dialog; false when none waits.
    bool answerPath(std::optional<QString> path) { return _pending.complete(std::move(path)); }
    bool pathWaiting() const { return pathCalls > 0 && holdPaths && !_pending.isCompleted(); }

    QList<PickedFile> next;
    std::optional<QString> nextPath;
    std::optional<QString> nextSavePath;
    QString lastSuggestedName;
    int saveCalls = 0;
    bool holdPaths = false;
    int pathCalls = 0;
    bool fails = false;
    QString lastTitle;
    QStringList lastExtensions;
    bool lastMultiple = false;
    int calls = 0;

private:
    core::Completion<std::optional<QString>> _pending;
};

class FakeClipboard final : public Clipboard
{
public:
    void setText(const QString &text) override { copied.append(text); }
    QStringList copied;
};
