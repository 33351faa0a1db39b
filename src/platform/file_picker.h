#pragma once

#include "app_export.h"
#include "core/async.h"
#include "platform/picked_file.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Lets the therapist choose files from disk and reads them. Cancelling gives
// no files; files that cannot be read are left out.
class APP_EXPORT FilePicker
{
public:
    virtual ~FilePicker() = default;
    // `extensions` without dots ("jpg", "pdf"); the content type follows them
    // (pdf, png, else jpeg).
    virtual core::Task<QList<PickedFile>> pickFiles(QString title, QStringList extensions, bool multiple) = 0;
    // One file's path, left unread (a recording may be hundreds of megabytes);
    // nothing when cancelled.
    virtual core::Task<std::optional<QString>> pickPath(QString title, QStringList extensions) = 0;
    // Where to save a new file: a path chosen in a save dialog that starts on
    // `suggestedName`; nothing when cancelled.
    virtual core::Task<std::optional<QString>> pickSavePath(QString title, QString suggestedName,
                                                            QStringList extensions) = 0;

    // "application/pdf", "image/png", else "image/jpeg", from the text after
    // the name's last ".", lower-cased.
    static QString contentTypeFor(const QString &fileName);
};
