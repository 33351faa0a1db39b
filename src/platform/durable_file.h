#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <stdexcept>

class QFile;

// A file-system failure, telling apart "a folder on the path does not exist"
// (callers retry or give up quietly on it) from every other failure.
class APP_EXPORT FileError : public std::runtime_error
{
public:
    enum class Kind {
        pathNotFound,
        other,
    };

    FileError(Kind kind, const QString &path, const QString &detail);

    Kind kind() const { return _kind; }
    bool isPathNotFound() const { return _kind == Kind::pathNotFound; }
    const QString &path() const { return _path; }

private:
    Kind _kind;
    QString _path;
};

// Writes that survive a crash or a power cut: data reaches the disk before a
// rename makes it visible, and a rename replaces its target in one step, so a
// reader sees either the old file or the new one, never half of either.
class APP_EXPORT DurableFile
{
public:
    // What the files and folders written here hold is the therapist's alone:
    // new files are readable and writable by the owner only (0600), folders
    // open to the owner only (0700). Other accounts of the computer see nothing.
    static constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr QFileDevice::Permissions kPrivateFolder =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

    // Creates (private, see above) or truncates `path` and writes `bytes`; with `sync` the data is
    // forced to the disk before returning.
    static void writeAll(const QString &path, const QByteArray &bytes, bool sync);
    // Moves `from` onto `to`, replacing an existing `to` atomically.
    static void replace(const QString &from, const QString &to);
    // Forces what was written through `file` to the disk.
    static void sync(QFile &file);
    // The failure of a QFile operation on `path`, as a FileError.
    [[noreturn]] static void fail(const QString &path, const QString &detail);

    // Throws the FileError a write to `path` would meet when the write fault
    // below is armed for it; nothing otherwise. Every write of the session
    // store passes here first.
    static void checkWritable(const QString &path);

    // Test hook: runs after the temporary file of an atomic write is complete
    // and before it replaces its target. Crash tests stop the process here.
    static std::function<void(const QString &from, const QString &to)> &beforeReplaceHook();
    // Test hook: a full or read-only disk. Given the path about to be written
    // (created, appended to, or replaced), it answers the system's words for
    // the failure, or an empty text to let the write through.
    static std::function<QString(const QString &path)> &writeFaultHook();
};
